/*
 * Drives the Contract screen in a headless window and checks where an edit ends up: in the working
 * copy, in control.json or in a hosted workspace. Typing and adding change only the working copy.
 * Save contract writes the file directly when no workspace is linked; when one is, it first sends
 * the copy with the last synced revision, and a refusal or a failed connection leaves both file
 * and copy as they were. The tests change the hosted project or the file behind the window's back
 * to make the two sides differ. After navigating they run a pass, so that the new screen is drawn
 * before it is searched.
 */
#include <gtest/gtest.h>

#include "../control_screen_driver.hpp"
#include "control/client.hpp"
#include "control/control_file.hpp"
#include "mcp/server.hpp"
#include "mcp/tool_frame.hpp"
#include "platform/files.hpp"
#include "screens/contract/contract.hpp"
#include "shell/save_all.hpp"

namespace orv {
namespace {

using testing::DriverOptions;
using testing::request_lines;
using testing::start_linked;
using testing::type_into;
using testing::UiDriver;

// Tall enough that the whole screen, its action row included, is on screen.
DriverOptions tall() {
  DriverOptions o;
  o.size = {1440, 2200};
  return o;
}

TEST(ContractScreen, ALocalSaveStampsThisMachineAndSaysSo) {
  UiDriver d(tall());
  d.start();
  navigate(d.state(), Screen::Contract);
  d.pass();
  EXPECT_NE(d.find_text("not linked \u00b7 saves stay on this machine"), nullptr);
  type_into(d, "Not decided yet", "Svelte");  // the first of the five: frontend
  EXPECT_EQ(d.state().control.contract.frontend, "");  // only the working copy so far
  d.click_text("Save contract");
  // Reads the file back from the folder, so the checks below hold for what was written and not
  // just for the window's state.
  const LoadedControl saved = load_control(d.folder());
  EXPECT_EQ(saved.control.contract.frontend, "Svelte");
  EXPECT_EQ(saved.control.contract.updatedBy, "this machine");
  EXPECT_GT(saved.control.contract.updatedAt, 0);
  d.pass();
  EXPECT_NE(d.find_text("contract saved locally; link a workspace to share it"), nullptr);
  EXPECT_NE(d.find_text("Svelte"), nullptr);
  EXPECT_NE(d.find_text("not linked \u00b7 saves stay on this machine"), nullptr);
  // The frontend is the only one of the five choices filled in.
  EXPECT_NE(d.find_text("1/5"), nullptr);
  EXPECT_TRUE(d.font_misses().empty());
}

TEST(ContractScreen, APushSendsTheContractInKeyOrderWithTheRevisionAsANumber) {
  standin::SeededWorkspace hosted;
  // A second decision with time 0 goes in, to show how a missing time is sent. The edit leaves the
  // hosted revision at 4.
  hosted.edit_project("p1", [](json::Value& p) {
    p["contract"]["decisions"].push_back({{"id", "d0"}, {"question", "Dark mode?"}, {"answer", "Later"}, {"at", 0}});
  });
  UiDriver d(tall());
  start_linked(d, hosted, Screen::Contract);
  // The contract's updatedAt is 1700000000000 ms, which is 2023-11-14 22:13:20 UTC; eight hours
  // on, that is 06:13 the next day.
  EXPECT_NE(d.find_text("revision 4 \u00b7 updated 2023-11-15 06:13 (GMT+8) by owner"), nullptr);
  d.click_text("Save contract");
  const auto log = hosted.log();
  // The save makes a single request: it neither fetches the contract first nor syncs again
  // afterwards.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "PUT");
  EXPECT_EQ(log[0].target, "/api/projects/p1/contract");
  // Keys are in alphabetical order at every level, empty strings are kept, and d0 goes out without
  // "at" because its time is 0. The revision is a bare 4, not a string. updatedAt and updatedBy
  // are still the synced ones, unlike in a local save, which stamps its own.
  EXPECT_EQ(log[0].body,
            R"({"contract":{"accounts":"Not decided yet","billing":"","database":"Postgres","decisions":[)"
            R"({"answer":"EU","at":1700000000000,"id":"d1","question":"Which region?"},)"
            R"({"answer":"Later","id":"d0","question":"Dark mode?"}],"deployment":"","frontend":"React",)"
            R"("openQuestions":["Which payment provider?"],"rules":["No secrets in the repository"],)"
            R"("summary":"An online shop","updatedAt":1700000000000,"updatedBy":"owner"},"revision":4})");
  EXPECT_EQ(log[0].status, 200);
  d.pass();
  EXPECT_NE(d.find_text("contract saved to the workspace"), nullptr);
  EXPECT_NE(d.texts_containing("revision 5 ").size(), 0u);
  // The accepted save moved the hosted revision from 4 to 5. The file has to follow, as a next
  // save sent with 4 would be refused.
  EXPECT_EQ(load_control(d.folder()).control.account.revision, 5u);
}

TEST(ContractScreen, StaleEditsMeetTheHostedConflictAndNeverReachTheFile) {
  standin::SeededWorkspace hosted;
  UiDriver d(tall());
  start_linked(d, hosted, Screen::Contract);
  type_into(d, "Add a permanent rule", "Keep it small");
  d.click_text("Add");
  ASSERT_NE(d.find_text("Keep it small"), nullptr);

  EXPECT_EQ(hosted.bump(), 5u);  // someone else saves first; the window has not synced since
  d.pass();  // the added row moved the bar down
  // Taken before the refused save, so that the file can be compared byte for byte afterwards.
  const std::string before = d.read_file("control.json");
  hosted.clear_log();
  d.click_text("Save contract");
  const auto log = hosted.log();
  ASSERT_EQ(log.size(), 1u);
  // The window still sends the 4 it last synced while the workspace is at 5. That mismatch is what
  // the 409 reports.
  EXPECT_NE(log[0].body.find(R"("revision":4})"), std::string::npos);
  EXPECT_EQ(log[0].status, 409);
  EXPECT_EQ(d.state().contract.contract_error, "revision conflict: the contract is at revision 5 (409)");
  d.pass();
  EXPECT_NE(d.find_text("revision conflict: the contract is at revision 5 (409)"), nullptr);
  EXPECT_NE(d.find_text("Keep it small"), nullptr);
  EXPECT_EQ(d.read_file("control.json"), before);
  // Marks the workspace as changed so that save_all has something to write. The file stays the
  // same only if the refused copy was kept out of d.state().control.
  d.state().dirty = true;
  save_all(d.state());  // a later workspace save writes control.json too
  EXPECT_EQ(d.read_file("control.json"), before);
  d.click_text("Save contract");  // nothing new was learnt: still refused
  EXPECT_EQ(hosted.log().back().status, 409);
}

// A sync under the edits: a newer revision with the same contract leaves nothing to overwrite; a
// changed contract is said first, and saving after that puts the copy in its place.
TEST(ContractScreen, EditsGoOutAgainstTheSyncedRevisionOnceNothingOrTheWarningStandsBetween) {
  const std::string warning =
      "The stored contract changed since you began editing; saving puts this copy in its place.";
  // Both cases end with the hosted revision at 5 and the same unsent rule in the window. They
  // differ only in whether the stored contract changed too.
  for (const bool contract_changed : {false, true}) {
    SCOPED_TRACE(contract_changed ? "the contract changed" : "only the revision moved");
    standin::SeededWorkspace hosted;
    UiDriver d(tall());
    start_linked(d, hosted, Screen::Contract);
    type_into(d, "Add a permanent rule", "Keep it small");
    d.click_text("Add");
    if (contract_changed) {
      hosted.edit_project("p1", [](json::Value& p) {
        p["contract"]["summary"] = "Written by the agent";
        // Set by hand, because edit_project does not move the revision itself; bump does so in the
        // other case.
        p["project"]["revision"] = 5;
      });
    } else {
      EXPECT_EQ(hosted.bump(), 5u);
    }
    // The sync is made from another screen, so Contract meets the newer state only on coming back,
    // with the unsent rule still in its copy.
    navigate(d.state(), Screen::Workspace);
    d.pass();
    d.click_text("Sync workspace");
    navigate(d.state(), Screen::Contract);
    d.pass();
    // The warning depends on the contract's content: a higher revision alone must not raise it.
    EXPECT_EQ(d.find_text(warning) != nullptr, contract_changed);
    hosted.clear_log();
    d.click_text("Save contract");
    const auto log = hosted.log();
    ASSERT_EQ(log.size(), 1u);
    // The sync taught the window revision 5, so the save is accepted and the workspace goes on to
    // 6. In the changed case this puts the window's copy over the agent's summary, as the warning
    // said.
    EXPECT_NE(log[0].body.find(R"("revision":5})"), std::string::npos) << log[0].body;
    EXPECT_NE(log[0].body.find("Keep it small"), std::string::npos);
    EXPECT_EQ(log[0].status, 200);
    EXPECT_FALSE(d.state().contract.contract_error);
    EXPECT_EQ(load_control(d.folder()).control.account.revision, 6u);
  }
}

TEST(ContractScreen, AnUneditedCopyFollowsASyncMadeElsewhere) {
  standin::SeededWorkspace hosted;
  UiDriver d(tall());
  start_linked(d, hosted, Screen::Contract);
  ASSERT_NE(d.find_text("An online shop"), nullptr);
  // Only the text changes and the revision stays where it was, so the copy has to follow the
  // contract's content and not wait for a higher number.
  hosted.edit_project("p1", [](json::Value& p) { p["contract"]["summary"] = "A shop and a blog"; });
  navigate(d.state(), Screen::Workspace);
  d.pass();
  d.click_text("Sync workspace");
  navigate(d.state(), Screen::Contract);
  d.pass();
  EXPECT_NE(d.find_text("A shop and a blog"), nullptr);
  EXPECT_EQ(d.find_text("An online shop"), nullptr);
}

// An agent's tools write control.json while the window is open on Contract, then on Approvals.
TEST(ContractScreen, AnAgentsControlChangesShowAfterTheCheckAndUnsentEditsStay) {
  UiDriver d(tall());
  d.start();
  navigate(d.state(), Screen::Contract);
  d.pass();
  // The agent's server is a separate object on the same data folder. The window can learn of its
  // work only through control.json.
  McpServer agent;
  agent.store = WorkspaceStore{d.folder(), {}};
  agent.catalogue = testing::shared_catalogue();
  // A failed ASSERT leaves only this lambda, not the test around it; the failure is still
  // recorded.
  const auto call = [&](const std::string& name, json::Value args) {
    const json::Value r = call_tool(agent, 1, name, args);
    ASSERT_FALSE(r.at("result").at("isError").get<bool>()) << r.dump();
  };
  // Moves the driver's clock by a second instead of waiting, which makes the window's next look at
  // the file due.
  const auto next_check = [&] {
    d.clock().advance_ms(1000);
    d.pass(2);
  };

  call("record_decision", {{"question", "Which cache?"}, {"answer", "Redis in front of Postgres"}});
  // Taken after the agent's write and before the window's check. An equal identity afterwards
  // shows that the window read the file without saving it again.
  const auto theirs = platform::file_identity(d.folder() / "control.json");
  next_check();
  EXPECT_NE(d.find_text("Redis in front of Postgres"), nullptr);
  EXPECT_EQ(platform::file_identity(d.folder() / "control.json"), theirs);  // nothing written back

  type_into(d, "Add a permanent rule", "Keep it small");
  d.click_text("Add");
  call("project_contract", {{"updates", {{"summary", "Written by the agent"}}}});
  next_check();
  // The two copies part here: the stored contract takes the agent's summary at once, while the
  // edited copy keeps its rule and its old summary. That difference is what brings up the warning.
  EXPECT_EQ(d.state().control.contract.summary, "Written by the agent");
  EXPECT_NE(d.find_text("Keep it small"), nullptr);  // the unsent copy stays as edited
  EXPECT_EQ(d.find_text("Written by the agent"), nullptr);
  EXPECT_NE(d.find_text("The stored contract changed since you began editing; saving puts this copy in its place."),
            nullptr);

  navigate(d.state(), Screen::Approvals);
  d.pass();
  // Starts from the file as it stands, because write_control_file is given a whole Control: one
  // built from nothing would drop the agent's decision and summary.
  Control c = load_control(d.folder()).control;
  c.approvals.push_back(Approval{"ap1", "p1", "", "production database", "drop a table", "high", "pending", "", 1, {}, ""});
  ASSERT_TRUE(write_control_file(d.folder(), c));
  next_check();
  EXPECT_NE(d.find_text("1 waiting"), nullptr);
  EXPECT_NE(d.find_text("production database"), nullptr);
}

// Without a link the click leaves no trace: no file is created, and neither an error nor a notice
// is set.
TEST(ContractScreen, SyncWhileUnlinkedDoesNothing) {
  UiDriver d(tall());
  d.start();
  navigate(d.state(), Screen::Contract);
  d.pass();
  d.click_text("Sync from workspace");
  EXPECT_FALSE(d.file_exists("control.json"));
  EXPECT_FALSE(d.state().link_error);
  EXPECT_FALSE(d.state().control_notice);
}

TEST(ContractScreen, AFailedSyncShowsUnderTheBarUntilASyncGoesThrough) {
  standin::SeededWorkspace hosted;
  UiDriver d(tall());
  start_linked(d, hosted, Screen::Contract);
  // Kept so that the same window can be linked again after the failure.
  const WorkspaceLink good = d.state().link;
  // The test counts on nothing listening on port 1 of this machine, so that the connection fails
  // without any outside network.
  d.state().link = make_link("http://127.0.0.1:1", hosted.token());
  d.pass();
  // Copies the rectangle instead of keeping a pointer to the shape, because more passes run before
  // it is used.
  const Rect bar = d.find_text("Sync from workspace")->rect;
  d.click_text("Sync from workspace");
  d.pass();
  ASSERT_TRUE(d.state().contract.contract_error);
  const Shape* error = d.find_text(*d.state().contract.contract_error);
  ASSERT_NE(error, nullptr);
  // The error has to start below the bar's lower edge, and less than 40 units from it.
  EXPECT_GT(error->rect.y0, bar.y1);
  EXPECT_LT(error->rect.y0 - bar.y1, 40.0f);

  d.state().link = good;
  d.click_text("Sync from workspace");
  d.pass();
  EXPECT_FALSE(d.state().contract.contract_error);
  EXPECT_TRUE(d.texts_containing("Could not reach").empty());
}

TEST(ContractScreen, AnUnreachableWorkspaceKeepsTheEdits) {
  standin::SeededWorkspace hosted;
  UiDriver d(tall());
  start_linked(d, hosted, Screen::Contract);
  d.state().link = make_link("http://127.0.0.1:1", hosted.token());
  d.pass();
  type_into(d, "Add an open question", "Who hosts it?");
  d.click_text("Add");
  const std::string before = d.read_file("control.json");
  d.click_text("Save contract");
  ASSERT_TRUE(d.state().contract.contract_error);
  // Only the start is compared, since the reason after the colon depends on the system.
  EXPECT_EQ(d.state().contract.contract_error->rfind("Could not reach http://127.0.0.1:1: ", 0), 0u)
      << *d.state().contract.contract_error;
  d.pass();
  EXPECT_NE(d.find_text("Who hosts it?"), nullptr);
  EXPECT_EQ(d.read_file("control.json"), before);
  EXPECT_EQ(d.state().control_notice, "synced Shop \u00b7 1 pipeline \u00b7 1 run");  // the notice is untouched
  // The footer shows the newest message, the failure; the sync's notice was not Contract's.
  EXPECT_EQ(d.find_text("synced Shop \u00b7 1 pipeline \u00b7 1 run"), nullptr);
  EXPECT_FALSE(d.texts_containing("Could not reach http://127.0.0.1:1: ").empty());
}

TEST(ContractEditor, BlankInputAddsNothingAndKeepsTheFields) {
  UiDriver d(tall());
  d.start();
  navigate(d.state(), Screen::Contract);
  d.pass();
  type_into(d, "Add a permanent rule", "   ");
  d.click_text("Add");
  // Blanks alone count as no input: nothing joins the list, and the field keeps what was typed
  // instead of being cleared.
  EXPECT_TRUE(d.state().contract.contract_draft->rules.empty());
  EXPECT_EQ(d.state().contract.new_rule, "   ");
  EXPECT_NE(d.find_text("No rule yet. A release pipeline can require at least one."), nullptr);

  d.state().contract.new_rule = "  No secrets  ";
  d.pass();
  d.click_text("Add");
  // The blanks around the text are cut off when the rule is added, and only then is the field
  // emptied.
  EXPECT_EQ(d.state().contract.contract_draft->rules, std::vector<std::string>{"No secrets"});
  EXPECT_EQ(d.state().contract.new_rule, "");

  type_into(d, "New question", "Which region?");
  d.click_text("Record");  // no answer yet
  // A decision needs both its question and its answer. With one missing the list stays empty and
  // the question stays in its field, ready for the answer.
  EXPECT_TRUE(d.state().contract.contract_draft->decisions.empty());
  EXPECT_EQ(d.state().contract.new_decision_question, "Which region?");
  type_into(d, "Answer", "EU");
  d.click_text("Record");
  ASSERT_EQ(d.state().contract.contract_draft->decisions.size(), 1u);
  const Decision& first = d.state().contract.contract_draft->decisions[0];
  // The time of recording can't be known beforehand, so the expected id is worked out from the
  // time the decision itself holds.
  EXPECT_EQ(first.id, decision_id(first.at, 0));
  EXPECT_EQ(first.question, "Which region?");
  EXPECT_EQ(d.state().contract.new_decision_question, "");
  EXPECT_EQ(d.state().contract.new_decision_answer, "");
  d.pass();
  EXPECT_NE(d.find_text("01"), nullptr);

  d.click_text("\u00d7");  // the rule's own remove button
  EXPECT_TRUE(d.state().contract.contract_draft->rules.empty());
  d.pass();
  EXPECT_NE(d.find_text("No rule yet. A release pipeline can require at least one."), nullptr);
  EXPECT_FALSE(d.file_exists("control.json"));  // nothing saved without "Save contract"
}

}  // namespace
}  // namespace orv
