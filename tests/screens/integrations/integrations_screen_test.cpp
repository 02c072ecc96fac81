/*
 * Runs the integrations screen against the in-process hosted workspace and checks the requests
 * sent, the state kept and the control file saved. A typical test links and syncs, opens the
 * review of a card, ticks scopes and clicks a button, then compares the request log. Connecting
 * takes up to two requests: a POST when the project has no record for the key, then a PATCH with
 * scopes and status. Changes to the hosted project or catalogue must be made before start_linked,
 * because its sync brings them to the screen. The last tests cover the card list itself and its
 * empty state.
 */
#include <gtest/gtest.h>

#include "../control_screen_driver.hpp"
#include "control/control_file.hpp"
#include "screens/integrations/integrations.hpp"
#include "shell/widgets.hpp"

namespace orv {
namespace {

using testing::DriverOptions;
using testing::request_lines;
using testing::start_linked;
using testing::UiDriver;

// The helpers below find cards and check boxes among the drawn shapes, so the window is made tall
// enough to hold the cards without scrolling.
DriverOptions all_cards() {
  DriverOptions o;
  o.size = {1440, 1600};
  return o;
}

// Clicks the "Review" of the card with this name.
void review(UiDriver& d, std::string_view card_name) {
  // Buttons carry no card name, so the match is by position: the topmost "Review" that lies lower
  // and further right than the name. With the name at height 100 and buttons at 180 and 420, the
  // one at 180 is clicked. Moving the button left of the name would break this.
  const Shape* name = d.find_text(card_name);
  ASSERT_NE(name, nullptr) << card_name;
  const Shape* best = nullptr;
  for (const Shape& s : d.shapes()) {
    if (s.kind != ShapeKind::Text || s.text != "Review") continue;
    if (s.rect.y0 > name->rect.y0 && s.rect.x0 > name->rect.x0 && (!best || s.rect.y0 < best->rect.y0)) best = &s;
  }
  ASSERT_NE(best, nullptr);
  d.click(best->rect.center());
}

// Ticks the check box in front of a scope id of the open review.
void tick(UiDriver& d, std::string_view scope_id) {
  // The same text can be drawn more than once, so the lowest match on the screen is taken as the
  // one in the open review.
  const Shape* id = nullptr;
  for (const Shape& s : d.shapes()) {
    if (s.kind == ShapeKind::Text && s.text == scope_id && (!id || s.rect.y0 > id->rect.y0)) id = &s;
  }
  ASSERT_NE(id, nullptr) << scope_id;
  // The click lands 17 points left of the id text, at its middle height. It must be changed
  // together with the layout of the check box row.
  d.click({id->rect.x0 - 8 - 9, id->rect.center().y});
}

// Returns a copy, so it stays valid when a later sync or request replaces the list. An unknown key
// gives a default record and not a failure.
Integration record(const AppState& s, std::string_view key) {
  for (const Integration& i : s.control.integrations) {
    if (i.key == key) return i;
  }
  return {};
}

TEST(IntegrationsReview, ANewKeyIsRequestedThenConnectedWithTheTickedScopes) {
  standin::SeededWorkspace hosted;
  UiDriver d(all_cards());
  start_linked(d, hosted, Screen::Integrations);
  review(d, "Code host");
  ASSERT_EQ(d.state().integrations.reviewing_integration, "repo");
  // The click has only set which integration is under review; the check boxes that tick looks for
  // are drawn by this next pass.
  d.pass();
  ASSERT_NE(d.find_text(letter_spaced("Code host \u00b7 scopes")), nullptr);
  // Ticked against catalogue order on purpose: the list and the request body must both keep the
  // order of ticking.
  tick(d, "write");
  tick(d, "read");
  EXPECT_EQ(d.state().integrations.review_scopes, (std::vector<std::string>{"write", "read"}));
  d.click_text("Connect with these scopes");
  const auto log = hosted.log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].method + " " + log[0].target, "POST /api/projects/p1/integrations");
  EXPECT_EQ(log[0].body, R"({"key":"repo"})");
  EXPECT_EQ(log[1].method + " " + log[1].target, "PATCH /api/projects/p1/integrations/repo");
  // Bodies are compared as text, so the order of the members counts as well as their values.
  EXPECT_EQ(log[1].body, R"({"scopes":["write","read"],"status":"connected"})");
  EXPECT_EQ(d.state().control_notice, "Code host connected with 2 scopes");
  // Read back from the folder, so the result was saved and not only held in memory. The two
  // records are the seeded payments one and the new one.
  EXPECT_EQ(load_control(d.folder()).control.integrations.size(), 2u);
  EXPECT_EQ(record(d.state(), "repo").status, "connected");
  d.pass();
  EXPECT_NE(d.find_text("Disconnect"), nullptr);  // the card stays open, now connected
  EXPECT_TRUE(d.font_misses().empty());
}

TEST(IntegrationsReview, AnExistingRecordIsPatchedAlone) {
  standin::SeededWorkspace hosted;
  // Gives the project a record in status "requested" before the sync. Since the key already exists
  // there, connecting skips the POST.
  hosted.edit_project("p1", [](json::Value& p) {
    p["integrations"].push_back({{"key", "mail"}, {"name", "Mail"}, {"category", "messaging"}, {"status", "requested"},
                                 {"scopes", json::Value::array()}, {"updatedAt", 1}});
  });
  UiDriver d(all_cards());
  start_linked(d, hosted, Screen::Integrations);
  review(d, "Mail");
  d.pass();
  tick(d, "send");
  d.click_text("Connect with these scopes");
  EXPECT_EQ(request_lines(hosted), std::vector<std::string>{"PATCH /api/projects/p1/integrations/mail"});
  EXPECT_EQ(hosted.log()[0].body, R"({"scopes":["send"],"status":"connected"})");
}

TEST(IntegrationsReview, EveryRequestedScopeMustBeTickedAndOnlyThoseAreSent) {
  standin::SeededWorkspace hosted;
  // Adds a third scope to the first entry, the code host, so that ticking two of them is not
  // enough.
  hosted.edit_catalog([](json::Value& c) {
    c["integrations"][0]["scopes"].push_back({{"id", "admin"}, {"label", "Manage settings"}, {"risk", "high"}});
  });
  UiDriver d(all_cards());
  start_linked(d, hosted, Screen::Integrations);
  review(d, "Code host");
  d.pass();
  tick(d, "read");
  tick(d, "admin");
  d.click_text("Connect with these scopes");
  EXPECT_EQ(d.state().integrations.integration_error, "Confirm every requested scope before connecting.");
  EXPECT_TRUE(hosted.log().empty());
  d.pass();
  EXPECT_NE(d.find_text("Confirm every requested scope before connecting."), nullptr);

  // A tick left from elsewhere (an id this entry does not request) rides along in the list but is
  // never sent, and counts for nothing.
  d.state().integrations.review_scopes.insert(d.state().integrations.review_scopes.begin(), "charges");
  // Three ticks (charges, read, admin) now face three requested scopes (read, write, admin), so
  // comparing the counts alone would let this through.
  d.click_text("Connect with these scopes");
  EXPECT_TRUE(hosted.log().empty());
  tick(d, "write");
  d.click_text("Connect with these scopes");
  ASSERT_EQ(hosted.log().size(), 2u);
  // With write ticked, the list is charges, read, admin, write; the foreign id is dropped and the
  // others keep their order. The notice counts the 3 that were sent.
  EXPECT_EQ(hosted.log()[1].body, R"({"scopes":["read","admin","write"],"status":"connected"})");
  EXPECT_EQ(d.state().control_notice, "Code host connected with 3 scopes");
  EXPECT_FALSE(d.state().integrations.integration_error);
}

TEST(IntegrationsReview, AFailedPatchKeepsWhatThePostBrought) {
  standin::SeededWorkspace hosted;
  // Only the PATCH is made to fail. The POST before it succeeds, which leaves the record added but
  // not connected.
  hosted.answer("PATCH", "/api/projects/p1/integrations/mail",
                standin::HostedWorkspace::json(502, R"({"error":"provider is down"})"));
  UiDriver d(all_cards());
  start_linked(d, hosted, Screen::Integrations);
  review(d, "Mail");
  d.pass();
  tick(d, "send");
  d.click_text("Connect with these scopes");
  EXPECT_EQ(request_lines(hosted), (std::vector<std::string>{"POST /api/projects/p1/integrations",
                                                             "PATCH /api/projects/p1/integrations/mail"}));
  // The shown error is the message from the response body followed by the status code.
  EXPECT_EQ(d.state().integrations.integration_error, "provider is down (502)");
  // The new record must reach the file despite the failure. It follows the seeded one, hence index
  // 1, and keeps the status "requested" that the POST gave it.
  const Control saved = load_control(d.folder()).control;
  ASSERT_EQ(saved.integrations.size(), 2u);
  EXPECT_EQ(saved.integrations[1].key, "mail");
  EXPECT_EQ(saved.integrations[1].status, "requested");
  d.pass();
  EXPECT_NE(d.find_text("provider is down (502)"), nullptr);
}

TEST(IntegrationsReview, DisconnectSendsAnEmptyScopeList) {
  standin::SeededWorkspace hosted;
  UiDriver d(all_cards());
  start_linked(d, hosted, Screen::Integrations);
  review(d, "Payments");
  // Opening a review of an existing record fills the ticks from its granted scopes, so no pass or
  // click is needed first.
  EXPECT_EQ(d.state().integrations.review_scopes, std::vector<std::string>{"charges"});  // the granted ones
  d.pass();
  d.click_text("Disconnect");
  ASSERT_EQ(hosted.log().size(), 1u);
  EXPECT_EQ(hosted.log()[0].method + " " + hosted.log()[0].target, "PATCH /api/projects/p1/integrations/pay");
  EXPECT_EQ(hosted.log()[0].body, R"({"scopes":[],"status":"disconnected"})");
  EXPECT_EQ(d.state().control_notice, "Payments disconnected");
  EXPECT_EQ(record(d.state(), "pay").status, "disconnected");
  d.pass();
  // Disconnecting leaves the review open and offers to connect again; only Close ends it.
  EXPECT_NE(d.find_text("Connect with these scopes"), nullptr);
  d.click_text("Close");
  EXPECT_FALSE(d.state().integrations.reviewing_integration);
}

TEST(IntegrationsReview, CloseWinsOverConnectInOnePass) {
  standin::SeededWorkspace hosted;
  UiDriver d(all_cards());
  start_linked(d, hosted, Screen::Integrations);
  review(d, "Mail");
  // Mail's one scope is ticked, so the connect would be allowed. That leaves the close as the
  // reason nothing is sent, and not a missing scope.
  d.state().integrations.review_scopes = {"send"};
  const CatalogIntegration mail = d.state().control.catalog.integrations[2];
  ASSERT_EQ(mail.key, "mail");
  // Called directly because a single click cannot press both buttons in one pass.
  perform_review(d.state(), mail, ReviewRequests{.connect = true, .close = true});
  EXPECT_FALSE(d.state().integrations.reviewing_integration);
  EXPECT_TRUE(hosted.log().empty());
}

TEST(IntegrationsReview, ConnectWithoutALinkSendsNothing) {
  UiDriver d(all_cards());
  d.start();
  // The catalogue is filled by hand, as there is no link to sync from. The entry requests no
  // scopes, so the error can only be about the link.
  d.state().control.catalog.integrations = {CatalogIntegration{"mail", "Mail", "messaging", "Send receipts.", "low", {}}};
  navigate(d.state(), Screen::Integrations);
  d.pass();
  review(d, "Mail");
  d.pass();
  EXPECT_NE(d.find_text("link the workspace to change this"), nullptr);
  d.click_text("Connect with these scopes");
  EXPECT_EQ(d.state().integrations.integration_error, "Link the workspace first: Workspace \u2192 Link.");
}

TEST(IntegrationsScreen, CategoriesInByteOrderWithTheirStatusLabels) {
  standin::SeededWorkspace hosted;
  UiDriver d(all_cards());
  start_linked(d, hosted, Screen::Integrations);
  const Shape* billing = d.find_text(letter_spaced("billing"));
  const Shape* code = d.find_text(letter_spaced("code"));
  const Shape* messaging = d.find_text(letter_spaced("messaging"));
  ASSERT_TRUE(billing && code && messaging);
  // Order is judged by height on the screen, where a smaller y0 is higher up.
  EXPECT_LT(billing->rect.y0, code->rect.y0);
  EXPECT_LT(code->rect.y0, messaging->rect.y0);
  const Shape* connected = d.find_text("connected");
  ASSERT_NE(connected, nullptr);
  EXPECT_EQ(connected->color, d.state().theme_state.palette.accent());
  // Of the three catalogue entries only payments has a record, so the code host and mail show this
  // label.
  EXPECT_EQ(d.texts_containing("not proposed").size(), 2u);
  EXPECT_NE(d.find_text("2 scopes \u00b7 medium risk"), nullptr);
}

TEST(IntegrationsScreen, AnEmptyCatalogueAsksForALinkOrASync) {
  UiDriver d;
  d.start();
  navigate(d.state(), Screen::Integrations);
  d.pass();
  EXPECT_NE(d.find_text("The catalogue is not here yet"), nullptr);
  d.click_text("Open Workspace");
  EXPECT_EQ(d.state().screen, Screen::Workspace);

  standin::SeededWorkspace hosted;
  UiDriver linked;
  // The credentials are written here without start_linked, which would also sync and so fill the
  // catalogue that must still be empty.
  ASSERT_TRUE(write_credentials(linked.folder(), hosted.token(), hosted.base_url()));
  linked.start();
  navigate(linked.state(), Screen::Integrations);
  linked.pass();
  linked.click_text("Sync catalogue");
  // The log was not cleared, so the exact list also shows that starting and navigating sent
  // nothing before the click.
  EXPECT_EQ(request_lines(hosted),
            (std::vector<std::string>{"GET /api/me", "GET /api/catalog", "GET /api/projects/p1"}));
  linked.pass();
  EXPECT_NE(linked.find_text("Payments"), nullptr);
}

}  // namespace
}  // namespace orv
