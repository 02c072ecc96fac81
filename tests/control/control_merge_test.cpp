// Two writers of control.json that changed their own copies of one record: both changes kept.
#include "control/control_merge.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "control/control_file.hpp"

namespace orv {
namespace {

// Exercises merge_controls, a three-way merge: from the record both writers started with, the one
// now on disk and this writer's own, it returns one record holding both sets of changes. Each case
// edits two copies of the same base record, merges them, and compares the questions, the approvals
// as id and status, and the summary, list order included. Where both sides changed one value, this
// writer's wins unless the disk copy carries a newer sync.
Decision decision(const std::string& id, const std::string& question, std::int64_t at = 1) {
  return Decision{id, question, "yes", at};
}

// The action text is built from the id, so two approvals with one id differ only in status, which
// is what the cases change.
Approval approval(const std::string& id, const std::string& status = "pending") {
  Approval a;
  a.id = id;
  a.action = "Deploy " + id;
  a.status = status;
  return a;
}

std::vector<std::string> questions(const Control& c) {
  std::vector<std::string> out;
  for (const Decision& d : c.contract.decisions) out.push_back(d.question);
  return out;
}

std::vector<std::string> approvals_of(const Control& c) {
  std::vector<std::string> out;
  for (const Approval& a : c.approvals) out.push_back(a.id + ":" + a.status);
  return out;
}

Control base_record() {
  Control c = default_control();
  c.contract.summary = "shop";
  c.contract.decisions = {decision("d1", "Auth?"), decision("d2", "Billing?")};
  c.approvals = {approval("a1"), approval("a2")};
  c.account.lastSync = 100;
  return c;
}

TEST(ControlMerge, WhatEachSideChangedIsKept) {
  using Change = std::function<void(Control&)>;
  struct Case {
    const char* what;
    Change disk;
    Change mine;
    std::vector<std::string> questions;
    std::vector<std::string> approvals;
    std::string summary;
  };
  // An entry that one side removed and the other left alone goes away; one that the other side
  // changed stays. So when the disk copy clears both approvals and this side rejects a1, the
  // result holds a1:rejected and no a2.
  const Case cases[] = {
      {"decisions added on both sides, one id used by both with other content",
       [](Control& c) { c.contract.decisions.push_back(decision("decision-7", "Theirs?", 7)); },
       [](Control& c) {
         // Same id and same time as the entry on disk but another question: both must come out, so
         // the id alone cannot decide that two entries are one.
         c.contract.decisions.push_back(decision("decision-7", "Mine?", 7));
         c.contract.decisions.push_back(decision("decision-8", "Mine too?", 8));
       },
       {"Auth?", "Billing?", "Theirs?", "Mine?", "Mine too?"}, {"a1:pending", "a2:pending"}, "shop"},
      {"the same decision added on both sides is kept once",
       [](Control& c) { c.contract.decisions.push_back(decision("decision-7", "Same?", 7)); },
       [](Control& c) { c.contract.decisions.push_back(decision("decision-7", "Same?", 7)); },
       {"Auth?", "Billing?", "Same?"}, {"a1:pending", "a2:pending"}, "shop"},
      {"an approval decided here while the other side requested one",
       [](Control& c) { c.approvals.insert(c.approvals.begin(), approval("a3")); },
       [](Control& c) { c.approvals[1].status = "approved"; },
       {"Auth?", "Billing?"}, {"a3:pending", "a1:pending", "a2:approved"}, "shop"},
      {"a removal on one side, no change on the other: removed",
       [](Control& c) { c.contract.decisions.erase(c.contract.decisions.begin()); },
       [](Control& c) { c.approvals.pop_back(); },
       {"Billing?"}, {"a1:pending"}, "shop"},
      {"removed there, changed here: the change stays",
       [](Control& c) { c.approvals.clear(); },
       [](Control& c) { c.approvals[0].status = "rejected"; },
       {"Auth?", "Billing?"}, {"a1:rejected"}, "shop"},
      {"one field changed on both sides, no newer sync: this writer's",
       [](Control& c) { c.contract.summary = "theirs"; },
       [](Control& c) { c.contract.summary = "mine"; },
       {"Auth?", "Billing?"}, {"a1:pending", "a2:pending"}, "mine"},
      {"a newer sync there: its snapshot wins where both changed, this side's additions stay",
       [](Control& c) {
         // 200 against the base record's 100 makes the disk copy the newer sync; this side still
         // has 100.
         c.account.lastSync = 200;
         c.contract.summary = "hosted";
         // a1 is decided on both sides and the hosted decision wins, a2 goes because this side
         // left it unchanged, and h9 is new.
         c.approvals = {approval("a1", "approved"), approval("h9")};
       },
       [](Control& c) {
         c.contract.summary = "local";
         c.approvals[0].status = "rejected";
         c.approvals.insert(c.approvals.begin(), approval("local-1"));
         c.contract.decisions.push_back(decision("d3", "Local?"));
       },
       {"Auth?", "Billing?", "Local?"}, {"local-1:pending", "a1:approved", "h9:pending"}, "hosted"},
  };
  for (const Case& c : cases) {
    const Control base = base_record();
    Control disk = base, mine = base;
    c.disk(disk);
    c.mine(mine);
    const Control merged = merge_controls(base, disk, mine);
    EXPECT_EQ(questions(merged), c.questions) << c.what;
    EXPECT_EQ(approvals_of(merged), c.approvals) << c.what;
    EXPECT_EQ(merged.contract.summary, c.summary) << c.what;
    // Either side untouched gives the other back whole.
    EXPECT_EQ(merge_controls(base, disk, base), disk) << c.what;
    // Whole records are compared here, so fields that the three expected columns do not show are
    // covered too.
    EXPECT_EQ(merge_controls(base, base, mine), mine) << c.what;
  }
}

}  // namespace
}  // namespace orv
