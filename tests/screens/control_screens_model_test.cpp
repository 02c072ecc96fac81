/*
 * Checks the small functions that turn contract, sync and integration data into the labels,
 * colours, counts and column choices of three screens. The tests call them directly with literal
 * values; no window is opened and no request is sent, so a failure points at the function and not
 * at the drawing. Tables of cases pin both sides of a boundary, and the tests share no state.
 */
#include <gtest/gtest.h>

#include "control/contract.hpp"
#include "screens/contract/contract.hpp"
#include "screens/integrations/integrations.hpp"
#include "screens/workspace/workspace.hpp"
#include "shell/theme.hpp"
#include "shell/widgets.hpp"

namespace orv {
namespace {

// Only the start of the text decides: leading blanks are skipped, case is ignored, and what
// follows the phrase does not matter. So "Not decidedly" is undecided, while "Undecided", which
// does not begin with the phrase, counts as decided.
TEST(ContractFigures, DecidedCountAndItsLine) {
  struct Case {
    const char* text;
    bool decided;
  } cases[] = {
      {"", false},           {"   ", false},          {"Not decided yet", false}, {"NOT DECIDED — ask", false},
      {"  not decided", false}, {"x", true},          {"Not decidedly", false},   {"Postgres", true},
      {"Undecided", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_decided(c.text), c.decided) << c.text;

  // The summary is outside the count and untouched fields add nothing. React and Postgres make 2;
  // accounts is filled but holds the undecided phrase, so it does not make 3.
  Contract k;
  k.summary = "counts for nothing";
  EXPECT_EQ(contract_decided_count(k), 0);
  k.frontend = "React";
  k.database = "Postgres";
  k.accounts = "Not decided yet";
  EXPECT_EQ(contract_decided_count(k), 2);
  for (int n = 0; n <= 5; ++n) {
    const DecidedLine line = decided_line(n);
    EXPECT_EQ(line.complete, n == 5);
    EXPECT_EQ(line.text, n == 5 ? "Every implementation field is decided."
                                : "A field still saying \u201cNot decided yet\u201d blocks the Release pipeline.");
  }
}

TEST(ContractFigures, DecisionIdsAndTheStatusText) {
  // The id joins time and index, so two decisions with the same time stay apart as long as their
  // indexes differ.
  EXPECT_EQ(decision_id(1700000000000, 0), "decision-1700000000000-0");
  EXPECT_EQ(decision_id(5, 12), "decision-5-12");
  Contract c;
  EXPECT_EQ(contract_status_text(false, 4, c), "not linked \u00b7 saves stay on this machine");
  EXPECT_EQ(contract_status_text(true, 4, c), "revision 4 \u00b7 updated never");
  c.updatedAt = 1700000000000;
  EXPECT_EQ(contract_status_text(true, 4, c), "revision 4 \u00b7 updated never");  // no author: never
  c.updatedBy = "this machine";
  // Times are milliseconds since 1970 in UTC: 1700000000000 is 22:13 on 14 November, shown eight
  // hours later as 06:13 on the 15th.
  EXPECT_EQ(contract_status_text(true, 7, c), "revision 7 \u00b7 updated 2023-11-15 06:13 (GMT+8) by this machine");
  c.updatedAt = 0;
  EXPECT_EQ(contract_status_text(true, 7, c), "revision 7 \u00b7 updated \u2014 by this machine");
}

// The limits are strict: 620, 760, 900 and 980 still give the narrower layout, and one point more
// switches.
TEST(ControlScreenLayouts, WidthThresholds) {
  struct Case {
    float width;
    bool workspace_side, contract_side, pairs;
    int integration_cols;
  } cases[] = {
      {620, false, false, false, 1}, {621, false, false, false, 2}, {760, false, false, false, 2},
      {761, false, false, true, 2},  {900, false, false, true, 2},  {901, true, true, true, 2},
      {980, true, true, true, 2},    {981, true, true, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(workspace_side_by_side(c.width), c.workspace_side);
    EXPECT_EQ(contract_cards_side_by_side(c.width), c.contract_side);
    EXPECT_EQ(contract_fields_in_pairs(c.width), c.pairs);
    EXPECT_EQ(integration_columns(c.width), c.integration_cols);
  }
}

TEST(WorkspaceSyncLabel, NeverOrTheShownTime) {
  EXPECT_EQ(last_sync_text(0), "never");
  EXPECT_EQ(last_sync_text(-5), "\u2014");
  EXPECT_EQ(last_sync_text(1700000000000), "2023-11-15 06:13 (GMT+8)");
}

// Status matching is exact, case included. A value outside the four known ones, such as
// "requested" or "Connected", looks the same as having no record.
TEST(IntegrationCards, StatusLabelsAndColours) {
  const Palette p = palette_from_theme(builtin_themes().front());
  struct Case {
    const char* status;  // nullptr: no project record
    std::string_view label;
    Rgba color;
  } cases[] = {
      {"connected", "connected", p.accent()},      {"proposed", "proposed", p.text()},
      {"disconnected", "disconnected", p.dim()},   {"blocked", "blocked", kDangerText},
      {"requested", "not proposed", p.faint()},    {"Connected", "not proposed", p.faint()},
      {nullptr, "not proposed", p.faint()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status ? c.status : "no record");
    Integration record;
    if (c.status) record.status = c.status;
    const StatusLabel l = integration_status_label(c.status ? &record : nullptr, p);
    EXPECT_EQ(l.text, c.label);
    EXPECT_EQ(l.color, c.color);
  }
}

TEST(IntegrationCards, CategoriesSortedOnceEach) {
  std::vector<CatalogIntegration> entries(3);
  entries[0].category = "b";
  entries[1].category = "a";
  entries[2].category = "b";
  EXPECT_EQ(integration_categories(entries), (std::vector<std::string>{"a", "b"}));
  // Sorting is by byte: "B" is 0x42 and "a" is 0x61, so the capital comes first and is not merged
  // with "b".
  entries.push_back({});
  entries.back().category = "B";
  EXPECT_EQ(integration_categories(entries), (std::vector<std::string>{"B", "a", "b"}));
}

// Completeness depends on which scopes are ticked, not on how many: "read" and "old" are two ticks
// for two requested scopes, yet "write" is missing, so the result is incomplete.
TEST(IntegrationConnect, SendsTheRequestedTicksInTickOrderOnce) {
  CatalogIntegration e;
  e.scopes = {{"read", "", "low"}, {"write", "", "high"}};
  struct Case {
    std::vector<std::string> ticked;
    bool complete;
    std::vector<std::string> sent;
  } cases[] = {
      {{}, false, {}},
      {{"read"}, false, {"read"}},
      {{"write", "read"}, true, {"write", "read"}},
      {{"old", "read", "write"}, true, {"read", "write"}},         // a tick this entry does not request
      {{"read", "read", "write"}, true, {"read", "write"}},        // each once
      {{"read", "old"}, false, {"read"}},                           // two ticks, one of them stale
  };
  for (const Case& c : cases) {
    const ConnectScopes s = connect_scopes(e, c.ticked);
    EXPECT_EQ(s.complete, c.complete);
    EXPECT_EQ(s.ids, c.sent);
  }
  const ConnectScopes none = connect_scopes(CatalogIntegration{}, {});
  EXPECT_TRUE(none.complete);  // a service that requests nothing connects with nothing
  EXPECT_TRUE(none.ids.empty());
}

}  // namespace
}  // namespace orv
