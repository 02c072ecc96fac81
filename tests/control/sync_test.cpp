// Sync against the stand-in: what reaches the cache and control.json, and where each failure
// stops.
#include "support/file_size_limit.hpp"
#include "control/sync.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "control/control_file.hpp"
#include "control/link.hpp"
#include "control/window_state.hpp"
#include "fixtures.hpp"
#include "standin/hosted_workspace.hpp"

namespace orv {
namespace {

constexpr const char* kTwoProjects =
    R"({"user": {"sub": "u1", "name": "Ada", "email": "ada@example.test"}, "plan": "team",
        "projects": [{"id": "p/1", "name": "First", "pipelines": 2}, {"id": "p2", "name": "Second"}],
        "usage": {"runsToday": 1, "pendingApprovals": 0}})";

// The revision 12 appears here and not in the account's project list, so finding it in the account
// shows that the project's answer was applied. Two pipelines and one run supply the counts for the
// notice.
constexpr const char* kFirstProject =
    R"({"project": {"id": "p/1", "name": "First", "revision": 12},
        "contract": {"summary": "shop", "frontend": "React"},
        "pipelines": [{"id": "pl1", "name": "Release", "trigger": "manual", "steps": []},
                      {"id": "pl2", "name": "Nightly"}],
        "runs": [{"id": "r1", "pipelineId": "pl1", "status": "waiting_approval"}],
        "approvals": [{"id": "a1", "status": "pending"}]})";

class SyncTest : public testing::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    state.store.folder = data();
    state.control = default_control();
    state.link = make_link(hosted.base_url(), hosted.token());
    hosted.set_me(kTwoProjects);
    hosted.set_catalog(R"({"skills": [{"id": "security-review", "name": "Security review"}]})");
    // Registered under the encoded id, as it appears in the request path.
    hosted.set_project("p%2F1", kFirstProject);
  }
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : hosted.requests()) out.push_back(r.method + " " + r.target);
    return out;
  }

  standin::HostedWorkspace hosted;
  ControlWindowState state;
};

TEST_F(SyncTest, PullsAccountCatalogueAndTheFirstProject) {
  // A success must clear the error left by an earlier attempt.
  state.link_error = "old failure";
  ASSERT_TRUE(sync_control(state));
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /api/me", "GET /api/catalog", "GET /api/projects/p%2F1"}));

  const Control& c = state.control;
  EXPECT_EQ(c.account.name, "Ada");
  EXPECT_EQ(c.account.plan, "team");
  EXPECT_EQ(c.account.projectId, "p/1");
  EXPECT_EQ(c.account.projectName, "First");
  EXPECT_EQ(c.account.revision, 12u);
  EXPECT_TRUE(c.account.linked);
  EXPECT_EQ(c.account.base, hosted.base_url());
  EXPECT_EQ(c.account.tokenPreview, token_preview(hosted.token()));
  // The preview ends in an ellipsis, three bytes in UTF-8. With those cut off, the rest must be
  // the start of the token.
  EXPECT_EQ(hosted.token().rfind(c.account.tokenPreview.substr(0, c.account.tokenPreview.size() - 3), 0), 0u);
  EXPECT_LT(c.account.tokenPreview.size(), hosted.token().size());
  EXPECT_GT(c.account.lastSync, 0);
  EXPECT_GE(c.updated_at, c.account.lastSync);
  EXPECT_EQ(c.projects.size(), 2u);
  EXPECT_EQ(c.catalog.skills.at(0).id, "security-review");
  EXPECT_EQ(c.contract.frontend, "React");
  EXPECT_EQ(c.runs.at(0).status, "waiting_approval");
  EXPECT_FALSE(state.link_error);
  EXPECT_EQ(state.control_notice, "synced First \u00b7 2 pipelines \u00b7 1 run");

  // Equality with the state in memory means the save came after the last change to the control
  // data, updated_at included.
  LoadedControl saved = load_control(data());
  ASSERT_FALSE(saved.notice);
  EXPECT_EQ(saved.control, c);
}

// The three requests of a sync, and the next sync, travel over the one connection the window's
// link keeps; connecting for each would take three handshakes per sync.
TEST_F(SyncTest, RequestsOfSyncsShareTheLinksConnection) {
  ASSERT_TRUE(sync_control(state));
  ASSERT_TRUE(sync_control(state));
  const auto log = hosted.requests();
  ASSERT_EQ(log.size(), 6u);
  for (const auto& r : log) EXPECT_EQ(r.connection, 1u) << r.target;
  EXPECT_EQ(hosted.connections(), 1u);
}

TEST_F(SyncTest, WithoutProjectsNothingIsPulledButTheSyncSucceeds) {
  hosted.set_me(R"({"plan": "free"})");
  // With no project to pull, the pipeline already in memory stays and is the "1 pipeline" of the
  // notice. The project name is empty, which explains the two spaces after "synced".
  state.control.pipelines.push_back(Pipeline{"kept", "", "", {}, 0});
  state.control.account.tokenPreview = "before";
  ASSERT_TRUE(sync_control(state));
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /api/me", "GET /api/catalog"}));
  EXPECT_TRUE(state.control.account.linked);
  EXPECT_EQ(state.control.account.tokenPreview, "before");
  EXPECT_EQ(state.control_notice, "synced  \u00b7 1 pipeline \u00b7 0 runs");
  EXPECT_TRUE(std::filesystem::exists(data() / "control.json"));
}

TEST_F(SyncTest, StopsAtTheFirstFailureAndSavesNothing) {
  // The request count shows how far a sync got: 0 without a token, 1 for a bad account, 2 for a
  // bad catalogue, 3 when the project fails. The "gone" case gets to its third request because the
  // account step keeps a project id that is already set.
  struct {
    const char* what;
    std::function<void()> arrange;
    std::string error;
    std::size_t requests;
  } cases[] = {
      {"not linked", [&] { state.link.token.clear(); }, std::string(kNotLinkedText), 0},
      {"bad account", [&] { hosted.set_me("[1]"); },
       "Could not read the account: invalid type: integer `1`, expected struct MeUser", 1},
      {"bad catalogue", [&] { hosted.set_catalog(R"({"skills": null})"); },
       "Could not read the catalogue: invalid type: null, expected a sequence", 2},
      {"project gone", [&] { state.control.account.projectId = "gone"; }, "project not found (404)", 3},
      {"bad project", [&] { hosted.set_project("p%2F1", R"({"runs": null})"); },
       "Could not read the project: invalid type: null, expected a sequence", 3},
  };
  for (const auto& c : cases) {
    // The reset must come before arrange(), or it would undo the case's setup. link_error survives
    // from the case before, but the expected texts differ, so a stale one doesn't pass.
    SetUp();
    hosted.clear_requests();
    std::filesystem::remove(data() / "control.json");
    state.control_notice = "untouched";
    c.arrange();
    EXPECT_FALSE(sync_control(state)) << c.what;
    EXPECT_EQ(state.link_error, c.error) << c.what;
    EXPECT_EQ(state.control_notice, "untouched") << c.what;
    EXPECT_EQ(hosted.requests().size(), c.requests) << c.what;
    EXPECT_FALSE(std::filesystem::exists(data() / "control.json")) << c.what;
    EXPECT_FALSE(state.control.account.linked) << c.what;
  }
  // A failure after the account step leaves the new account data in memory, unsaved.
  EXPECT_EQ(state.control.account.name, "Ada");
}

TEST_F(SyncTest, FailingSaveStillSucceeds) {
  // Limits file size to 64 bytes for as long as this object lives, which is too small for
  // control.json. The failed save becomes a notice, and the sync still counts as done.
  orv::testing::FileSizeLimit full_disk(64);
  EXPECT_TRUE(sync_control(state));
  EXPECT_FALSE(state.link_error);
  ASSERT_EQ(state.notices.size(), 1u);
  EXPECT_EQ(state.notices[0].rfind("could not save the control plane: ", 0), 0u);
  EXPECT_EQ(state.control_notice.value_or("").rfind("synced First", 0), 0u);
}

TEST_F(SyncTest, LinkingFromTheWindowFillsTheAccountAndSyncs) {
  state.link = load_workspace_link(data());
  hosted.set_me(R"({"user": {"name": "Ada"}, "plan": "team"})");
  ASSERT_TRUE(link_and_sync(state, hosted.token(), hosted.base_url() + "/"));
  // The account is asked for twice: once to check the token while linking, and once as the first
  // step of the sync that follows.
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /api/me", "GET /api/me", "GET /api/catalog"}));
  EXPECT_TRUE(state.control.account.linked);
  // The base was passed with a trailing slash and is stored without it.
  EXPECT_EQ(state.control.account.base, hosted.base_url());
  EXPECT_EQ(state.control.account.tokenPreview, token_preview(hosted.token()));
  EXPECT_EQ(state.control_notice, "workspace linked \u00b7 create or select a project");
  EXPECT_FALSE(state.link_error);

  EXPECT_FALSE(link_and_sync(state, "wrong", hosted.base_url()));
  EXPECT_EQ(state.link_error, "invalid token (401)");
  // A refused token doesn't replace the working one.
  EXPECT_EQ(state.link.token, hosted.token());
}

TEST(AccountAnswers, ApplyKeepsAChosenProject) {
  // The chosen project is not in the new list, and still its id stays. After the id is cleared,
  // the list's first project is taken, with its name.
  Control c = default_control();
  c.account.projectId = "chosen";
  c.account.projectName = "Chosen";
  Me me;
  me.projects = {{"p1", "One", "", "", 0, 0, 0}};
  apply_me_to_account(c, me);
  EXPECT_EQ(c.account.projectId, "chosen");
  EXPECT_EQ(c.account.plan, "");  // a missing plan empties it
  EXPECT_EQ(c.projects, me.projects);

  c.account.projectId.clear();
  apply_me_to_account(c, me);
  EXPECT_EQ(c.account.projectId, "p1");
  EXPECT_EQ(c.account.projectName, "One");
}

// At most 12 bytes and at most a quarter of the token, cut back to a whole character.
TEST(AccountAnswers, TokenPreview) {
  const std::string digits = "0123456789";
  auto ascii = [&](std::size_t n) {
    std::string s;
    while (s.size() < n) s += digits;
    return s.substr(0, n);
  };
  const std::string e_acute = "\xC3\xA9", euro = "\xE2\x82\xAC";
  // Tokens of 12 bytes or fewer show the ellipsis alone, even though a quarter of 12 would be 3.
  // At 48 bytes the quarter reaches 12, and from there the cap holds: a quarter of 200 is 50, yet
  // 12 are shown. With an é after 11 digits the cut at 12 would split it, so it moves back to 11.
  const struct {
    std::string token;
    std::string preview;
  } cases[] = {
      {"", "\u2026"},
      {ascii(3), "\u2026"},
      {ascii(12), "\u2026"},
      {ascii(13), "012\u2026"},                              // a quarter: 3 bytes, not 12
      {ascii(48), "012345678901\u2026"},
      {ascii(49), "012345678901\u2026"},
      {ascii(200), "012345678901\u2026"},
      {ascii(11) + e_acute + ascii(40), "01234567890\u2026"},  // byte 12 is the é's second byte
      {ascii(3) + euro + ascii(14), "012\u2026"},               // a quarter of 20 is 5: inside the €
      {euro + euro + euro + euro + euro + euro, euro + "\u2026"},  // 18 bytes, 4 falls in the second €
      {ascii(10) + euro + ascii(40), "0123456789\u2026"},     // 53 bytes: 12 falls inside the €
  };
  // Reports the token's length, since several of the tokens are long runs of the same digits.
  for (const auto& c : cases) EXPECT_EQ(token_preview(c.token), c.preview) << c.token.size() << " bytes";
}

}  // namespace
}  // namespace orv
