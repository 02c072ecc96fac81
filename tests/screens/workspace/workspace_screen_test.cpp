#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../control_screen_driver.hpp"
#include "control/client.hpp"
#include "control/settings.hpp"
#include "screens/workspace/workspace.hpp"
#include "shell/save_all.hpp"
#include "shell/widgets.hpp"

namespace orv {
namespace {

using testing::request_lines;
using testing::start_linked;
using testing::type_into;
using testing::UiDriver;
namespace fs = std::filesystem;

// One row of form entries with the error they must give. The error is a view, so it has to refer
// to text that outlives the table, such as a literal or a constant.
struct BadLink {
  const char* name;
  std::string token;
  std::string url;  // "{base}" stands for the stand-in's address
  std::string_view error;
};

TEST(WorkspaceLinkForm, BadInputSendsNothingAndWritesNothing) {
  standin::SeededWorkspace hosted;
  const std::string_view kToken = "Paste the workspace token from the website first.";
  const BadLink cases[] = {
      {"blank token", "   ", "{base}", kToken},
      {"empty url", hosted.token(), "", kHttpsOnlyText},
      {"ftp url", hosted.token(), "ftp://127.0.0.1/", kHttpsOnlyText},
      {"remote http url", hosted.token(), "http://workspace.example", kHttpsOnlyText},
      {"line feed in token", "tok-0123\n456789abcdef", "{base}", kBadTokenText},
  };
  for (const BadLink& c : cases) {
    SCOPED_TRACE(c.name);
    UiDriver d;
    d.start();
    navigate(d.state(), Screen::Workspace);
    d.pass();
    d.state().workspace_screen.token_entry = c.token;
    d.state().workspace_screen.url_entry = c.url == "{base}" ? hosted.base_url() : c.url;
    d.pass();
    d.click_text("Link workspace");
    EXPECT_EQ(d.state().link_error, std::string(c.error));
    EXPECT_NE(d.find_text(c.error), nullptr);
    // The entries are refused before a request is made, so the token never leaves the app.
    EXPECT_TRUE(hosted.log().empty());
    EXPECT_FALSE(d.file_exists("credentials.json"));
    EXPECT_FALSE(d.file_exists("control.json"));
    EXPECT_EQ(d.state().workspace_screen.token_entry, c.token);  // nothing typed is lost
    EXPECT_FALSE(d.state().link.linked());
  }
}

TEST(WorkspaceLinkForm, TheUrlFieldStartsWithTheAddressALinkWouldUse) {
  struct Case {
    const char* name;
    const char* cloud;  // null: unset
    std::string want;
  };
  const Case cases[] = {
      {"unset", nullptr, std::string(kBuiltinWorkspaceBase)},
      {"a local worker", "http://127.0.0.1:8787/", "http://127.0.0.1:8787"},
      {"https", " https://team.example ", "https://team.example"},
      {"remote http is refused", "http://team.example", std::string(kBuiltinWorkspaceBase)},
      {"blank", "  ", std::string(kBuiltinWorkspaceBase)},
  };
  const char* old = std::getenv("ORVELANT_CLOUD");
  // Copied into a string, because the pointer from getenv may no longer be valid once setenv or
  // unsetenv has run.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the driver starts, so that the app sees this row's value from the beginning.
    if (c.cloud) ::setenv("ORVELANT_CLOUD", c.cloud, 1);
    else ::unsetenv("ORVELANT_CLOUD");
    UiDriver d;
    d.start();
    navigate(d.state(), Screen::Workspace);
    d.pass();
    EXPECT_EQ(d.state().workspace_screen.url_entry, c.want);
  }
  // The environment belongs to the whole process, so later tests would see the last row's value
  // without this. The loop uses EXPECT, which does not leave the function on failure, so a
  // mismatch still gets here.
  if (saved) ::setenv("ORVELANT_CLOUD", saved->c_str(), 1);
  else ::unsetenv("ORVELANT_CLOUD");
}

TEST(WorkspaceLinkForm, ARefusedTokenShowsTheAnswerAndKeepsThePreviousLink) {
  standin::SeededWorkspace hosted;
  UiDriver d;
  d.start();
  // Remembered so that the refused attempt can be shown to leave the address alone, although
  // another one was entered in the form.
  const std::string base_before = d.state().link.base;
  navigate(d.state(), Screen::Workspace);
  d.pass();
  d.state().workspace_screen.url_entry = hosted.base_url();
  type_into(d, "orv_ws_\u2026", "not-the-token");
  d.click_text("Link workspace");
  // The message joins the answer's error text with its HTTP status in brackets.
  EXPECT_EQ(d.state().link_error, "invalid token (401)");
  EXPECT_NE(d.find_text("invalid token (401)"), nullptr);
  EXPECT_EQ(d.state().link.base, base_before);
  EXPECT_FALSE(d.state().link.linked());
  // The token is tried with one request before anything is stored; its refusal ends the attempt,
  // so no catalogue or project is asked for.
  EXPECT_EQ(request_lines(hosted), std::vector<std::string>{"GET /api/me"});
  EXPECT_FALSE(d.file_exists("credentials.json"));
  d.pass();
  EXPECT_NE(d.find_text("Link workspace"), nullptr);  // still the form
}

TEST(WorkspaceLinkForm, AGoodLinkWritesBothFilesAndTurnsToTheAccount) {
  standin::SeededWorkspace hosted;
  UiDriver d;
  d.start();
  navigate(d.state(), Screen::Workspace);
  d.pass();
  // Two closing slashes test the clean-up: the link's base loses both, while the field keeps the
  // address as it was entered.
  d.state().workspace_screen.url_entry = hosted.base_url() + "//";
  type_into(d, "orv_ws_\u2026", hosted.token());
  d.click_text("Link workspace");
  // The first request checks the token, and the other three are the sync that follows a successful
  // link.
  EXPECT_EQ(request_lines(hosted),
            (std::vector<std::string>{"GET /api/me", "GET /api/me", "GET /api/catalog", "GET /api/projects/p1"}));
  ASSERT_TRUE(d.file_exists("credentials.json"));
  EXPECT_EQ(d.read_file("credentials.json").find(hosted.token()), std::string::npos);  // never in the clear
  ASSERT_TRUE(d.file_exists("control.json"));
  EXPECT_NE(d.read_file("control.json").find("\"projectId\": \"p1\""), std::string::npos);
  EXPECT_EQ(d.state().link.base, hosted.base_url());
  // The token is cleared from the form once it has been accepted, unlike after a refusal.
  EXPECT_EQ(d.state().workspace_screen.token_entry, "");
  EXPECT_EQ(d.state().workspace_screen.url_entry, hosted.base_url() + "//");
  d.pass();
  EXPECT_NE(d.find_text("synced Shop \u00b7 1 pipeline \u00b7 1 run"), nullptr);
  EXPECT_NE(d.find_text("Ada"), nullptr);
  // A quarter of the 20-byte token at most: five bytes of it.
  EXPECT_NE(d.find_text("tok-0\u2026"), nullptr);
  EXPECT_NE(d.find_text("Shop"), nullptr);
  EXPECT_NE(d.find_text("current"), nullptr);
  EXPECT_TRUE(d.font_misses().empty());
}

TEST(WorkspaceProjects, SwitchSyncsTheChosenProjectAndAFailedOneKeepsTheOld) {
  standin::SeededWorkspace hosted;
  hosted.add_project("p2", "Two");
  // The slash is part of the id. It has to be sent as %2F, or the server would read it as two path
  // segments.
  hosted.add_project("team/web", "Web");
  hosted.add_project("p3", "Gone");
  // The project is listed like the others, but fetching it fails, so the switch breaks off after
  // it has begun.
  hosted.answer("GET", "/api/projects/p3", standin::HostedWorkspace::json(404, R"({"error":"project not found"})"));
  UiDriver d;
  start_linked(d, hosted, Screen::Workspace);

  d.click_text("Two");
  EXPECT_EQ(request_lines(hosted),
            (std::vector<std::string>{"GET /api/me", "GET /api/catalog", "GET /api/projects/p2"}));
  EXPECT_EQ(d.state().control.account.projectId, "p2");
  d.pass();
  EXPECT_NE(d.find_text("switched to Two"), nullptr);
  EXPECT_NE(d.read_file("control.json").find("\"projectId\": \"p2\""), std::string::npos);

  hosted.clear_log();
  d.click_text("Web");
  EXPECT_EQ(request_lines(hosted).back(), "GET /api/projects/team%2Fweb");
  EXPECT_EQ(d.state().control.account.projectId, "team/web");

  hosted.clear_log();
  // The whole text is kept, so the comparison below catches any change to the file and not just a
  // changed project id.
  const std::string before = d.read_file("control.json");
  d.click_text("Gone");
  EXPECT_EQ(request_lines(hosted).back(), "GET /api/projects/p3");
  EXPECT_EQ(d.state().link_error, "project not found (404)");
  d.pass();  // the error shows on the projects card, drawn before the click was performed
  EXPECT_NE(d.find_text("project not found (404)"), nullptr);
  // The new id is taken over only when its project has arrived. Otherwise the account would name
  // one project while the records in memory belong to another.
  EXPECT_EQ(d.state().control.account.projectId, "team/web");
  EXPECT_EQ(d.state().control.account.projectName, "Web");
  EXPECT_EQ(d.read_file("control.json"), before);
  d.pass();
  // The extra pass gives a wrong success message the chance to be drawn before its absence is
  // checked.
  EXPECT_EQ(d.find_text("switched to Gone"), nullptr);
  // A later save of the window still names the project whose records it holds.
  save_all(d.state());
  EXPECT_NE(d.read_file("control.json").find("\"projectId\": \"team/web\""), std::string::npos);
}

TEST(WorkspaceProjects, CreateSendsTheNameThenSyncsAndBlankNamesSendNothing) {
  standin::SeededWorkspace hosted;
  UiDriver d;
  start_linked(d, hosted, Screen::Workspace);

  type_into(d, "Project name", "   ");
  d.click_text("Create project");
  EXPECT_TRUE(hosted.log().empty());
  EXPECT_EQ(d.state().workspace_screen.new_project_name, "   ");

  // The spaces are removed and the screen drawn again so that the field shows its hint, by which
  // type_into finds it.
  d.state().workspace_screen.new_project_name.clear();
  d.pass();
  type_into(d, "Project name", "Mobile");
  hosted.answer("POST", "/api/projects", standin::HostedWorkspace::json(403, R"({"error":"plan limit reached"})"));
  d.click_text("Create project");
  EXPECT_EQ(d.state().link_error, "plan limit reached (403)");
  // The name survives the refusal, and the retry below uses it without typing it again.
  EXPECT_EQ(d.state().workspace_screen.new_project_name, "Mobile");

  standin::SeededWorkspace fresh;  // answers without the refusal
  // Only the link is exchanged, so the same window and the same entered name now go to a server
  // that accepts the project.
  d.state().link = make_link(fresh.base_url(), fresh.token());
  d.pass();
  d.click_text("Create project");
  const auto log = fresh.log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].target, "/api/projects");
  // The empty description is sent as well, and the keys are in alphabetical order.
  EXPECT_EQ(log[0].body, R"({"description":"","name":"Mobile"})");
  EXPECT_EQ(log[0].status, 201);
  // The id is chosen by the server, so it is read from the state and then used to check the
  // requests and the file.
  const std::string id = d.state().control.account.projectId;
  EXPECT_NE(id, "p1");
  // Creating is followed by a full sync of the new project, not of p1, which was current before.
  EXPECT_EQ(request_lines(fresh),
            (std::vector<std::string>{"POST /api/projects", "GET /api/me", "GET /api/catalog", "GET /api/projects/" + id}));
  EXPECT_EQ(d.state().workspace_screen.new_project_name, "");
  EXPECT_FALSE(d.state().link_error);
  d.pass();
  EXPECT_NE(d.find_text("synced Mobile \u00b7 0 pipelines \u00b7 0 runs"), nullptr);
  EXPECT_NE(d.read_file("control.json").find("\"projectId\": \"" + id + "\""), std::string::npos);
}

// A failed action's error shows under that action's button, on screen, and the action's next
// success takes it away.
TEST(WorkspaceErrors, ShowBesideTheirActionUntilItsNextSuccess) {
  struct Case {
    const char* button;
    const char* method;
    const char* target;
    int status;
    std::string_view error;
  };
  const Case cases[] = {
      {"Sync", "GET", "/api/projects/p1", 503, "hosted side down (503)"},
      {"Sync workspace", "GET", "/api/projects/p1", 503, "hosted side down (503)"},
      {"Create project", "POST", "/api/projects", 403, "plan limit reached (403)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    standin::SeededWorkspace hosted;
    UiDriver d;
    start_linked(d, hosted, Screen::Workspace);
    // Cuts the status off the expected message to get the server's text: "hosted side down (503)"
    // gives a body with the error "hosted side down". The doubled braces are how fmt writes single
    // ones.
    const std::string body = fmt::format(R"({{"error":"{}"}})", c.error.substr(0, c.error.find(" (")));
    hosted.answer(c.method, c.target, standin::HostedWorkspace::json(c.status, body));
    // Creating needs a name that is not blank. It is set for the sync rows too, where it plays no
    // part.
    d.state().workspace_screen.new_project_name = "Mobile";
    d.pass();
    // The rectangle is copied, so it still tells where the button was after the passes that
    // follow.
    const Rect button = d.find_text(c.button)->rect;
    d.click_text(c.button);
    d.pass();
    ASSERT_EQ(d.state().link_error, std::string(c.error));
    const Shape* error = d.find_text(c.error);
    ASSERT_NE(error, nullptr);
    // The error has to start below the button's lower edge and less than 40 units from it, which
    // ties it to this button and not to another card.
    EXPECT_GT(error->rect.y0, button.y1);
    EXPECT_LT(error->rect.y0 - button.y1, 40.0f);
    EXPECT_LT(error->rect.y1, testing::DriverOptions{}.size.y);  // in the window, not below the fold

    standin::SeededWorkspace fresh;  // answers without the refusal
    d.state().link = make_link(fresh.base_url(), fresh.token());
    // The same action is repeated, since its own success is what clears the error. For a new
    // project the name is still there from the failed attempt.
    d.click_text(c.button);
    d.pass();
    EXPECT_FALSE(d.state().link_error);
    EXPECT_EQ(d.find_text(c.error), nullptr);
  }
}

TEST(WorkspaceUnlink, RemovesTheCredentialsAndKeepsTheCache) {
  standin::SeededWorkspace hosted;
  UiDriver d;
  start_linked(d, hosted, Screen::Workspace);
  d.click_text("Unlink");
  // Unlinking is a local matter: the server is not told.
  EXPECT_TRUE(hosted.log().empty());
  EXPECT_FALSE(d.file_exists("credentials.json"));
  const std::string saved = d.read_file("control.json");
  // The file is kept and marked as unlinked, with the project id and the synced records still in
  // it.
  EXPECT_NE(saved.find("\"linked\": false"), std::string::npos);
  EXPECT_NE(saved.find("\"projectId\": \"p1\""), std::string::npos);
  EXPECT_NE(saved.find("Postgres"), std::string::npos);
  EXPECT_FALSE(d.state().link_error);
  d.pass();
  EXPECT_NE(d.find_text("workspace unlinked; local cache kept"), nullptr);
  EXPECT_NE(d.find_text("Link workspace"), nullptr);
  EXPECT_EQ(d.state().link.base, hosted.base_url());
}

TEST(WorkspaceUnlink, ACredentialsFileThatCannotBeRemovedIsReported) {
  standin::SeededWorkspace hosted;
  UiDriver d;
  start_linked(d, hosted, Screen::Workspace);
  const fs::path folder = d.folder();
  // Removing a file needs write permission on its folder. Mode 0500 takes that away from an
  // ordinary user but not from root, so each gets its own way to make the removal fail.
  const bool root = ::geteuid() == 0;
  if (root) {
    // The folder's permissions do not hold back the super-user: a file that is a non-empty
    // folder cannot be removed either.
    fs::remove(folder / "credentials.json");
    fs::create_directories(folder / "credentials.json" / "kept");
  } else {
    ::chmod(folder.c_str(), 0500);
  }
  d.click_text("Unlink");
  // Restored before the first ASSERT, which would leave the function on failure and keep the
  // folder locked against its own clean-up.
  if (!root) ::chmod(folder.c_str(), 0700);
  ASSERT_TRUE(d.state().link_error);
  // rfind with position 0 tests for a prefix. What follows it is the system's reason, which
  // differs between the two setups.
  EXPECT_EQ(d.state().link_error->rfind("could not remove credentials.json: ", 0), 0u) << *d.state().link_error;
  d.pass();
  EXPECT_NE(d.find_text(*d.state().link_error), nullptr);
  EXPECT_FALSE(d.state().link.linked());  // the rest of the unlink stands
  EXPECT_TRUE(fs::exists(folder / "credentials.json"));
}

TEST(WorkspaceSyncCard, SaysThatASyncReplacesUnsentEdits) {
  standin::SeededWorkspace hosted;
  UiDriver d;
  start_linked(d, hosted, Screen::Workspace);
  EXPECT_NE(d.find_text(kSyncExplanation), nullptr);
  // The card must not promise a push, and the requests below bear that out: they are three GETs,
  // so local edits are not sent before they are replaced.
  EXPECT_EQ(d.texts_containing("pushed before the pull").size(), 0u);
  d.click_text("Pull project");
  EXPECT_EQ(request_lines(hosted),
            (std::vector<std::string>{"GET /api/me", "GET /api/catalog", "GET /api/projects/p1"}));
}

// The account card and the project list at exact region widths.
TEST(WorkspaceLayout, CardsStandSideBySideOnlyAbove900) {
  for (float width : {900.0f, 901.0f}) {
    SCOPED_TRACE(width);
    UiDriver d(testing::DriverOptions::drawing([width](AppState& s, Ui& ui) {
      // A child region sets the width exactly, whatever the window's size, so both sides of the
      // limit can be tested. The height of 3000 leaves room for stacked cards.
      Ui region = ui.child(Rect::from_min_size(ui.cursor(), {width, 3000}));
      workspace_screen(s, region);
    }));
    d.start();
    // Having a token is enough to count as linked, which brings up the account and project cards
    // in place of the link form.
    d.state().link.token = "not-sent";
    d.pass(2);
    const Shape* account = d.find_text(letter_spaced("account"));
    const Shape* projects = d.find_text(letter_spaced("projects"));
    ASSERT_TRUE(account && projects);
    // The limit itself still stacks: at 900 the projects card sits below the account card with the
    // same left edge, and at 901 the two share a top edge.
    if (width > 900) {
      EXPECT_FLOAT_EQ(account->rect.y0, projects->rect.y0);
    } else {
      EXPECT_LT(account->rect.y0, projects->rect.y0);
      EXPECT_FLOAT_EQ(account->rect.x0, projects->rect.x0);
    }
  }
  // The link form keeps its two columns however narrow the screen is.
  UiDriver narrow(testing::DriverOptions::drawing([](AppState& s, Ui& ui) {
    Ui region = ui.child(Rect::from_min_size(ui.cursor(), {500, 3000}));
    workspace_screen(s, region);
  }));
  // No token is set here, so the screen draws the link form.
  narrow.start().pass(2);
  const Shape* link = narrow.find_text(letter_spaced("link this app"));
  const Shape* password = narrow.find_text(letter_spaced("the token is a password"));
  ASSERT_TRUE(link && password);
  EXPECT_FLOAT_EQ(link->rect.y0, password->rect.y0);
}

TEST(WorkspaceAccount, EmptyFieldsShowTheirPlaceholders) {
  UiDriver d(testing::DriverOptions::drawing([](AppState& s, Ui& ui) { workspace_screen(s, ui); }));
  d.start();
  d.state().link.token = "not-sent";
  // An account with its default, empty fields, so each label has to fall back to its placeholder.
  d.state().control.account = Account{};
  d.pass(2);
  for (const char* placeholder : {"workspace owner", "not shared", "free", "not linked", "none selected"}) {
    EXPECT_NE(d.find_text(placeholder), nullptr) << placeholder;
  }
  EXPECT_NE(d.find_text("No project yet. Create the first one here."), nullptr);
  EXPECT_NE(d.find_text("last sync never"), nullptr);
  // Without a project there is nothing to mark as the current one.
  EXPECT_EQ(d.find_text("current"), nullptr);
}

}  // namespace
}  // namespace orv
