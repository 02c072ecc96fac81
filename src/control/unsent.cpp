/*
 * Tracks by id which locally recorded decisions and approval requests still wait to be sent. The
 * marks live in `control.unsent`, the entries themselves in the ordinary contract and approval
 * lists. Each hosted answer passes through `keep_unsent`, which carries waiting entries over and
 * prunes the marks. Sending relies on that: it applies a snapshot after every accepted request, so
 * lists, marks and revision change while it runs.
 */
#include "control/unsent.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "control/actions.hpp"
#include "control/sync.hpp"

namespace orv {

namespace {

bool holds(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Marking an id twice leaves one mark, so the counts in `unsent_text` stay right.
void mark(std::vector<std::string>& ids, std::string_view id) {
  if (!holds(ids, id)) ids.emplace_back(id);
}

template <class T>
bool holds_entry(const std::vector<T>& list, std::string_view id) {
  return std::any_of(list.begin(), list.end(), [&](const T& item) { return item.id == id; });
}

// The marked entries of `cached` that `hosted` lacks, in cached order; the marks become theirs
// (a mark whose entry the hosted side holds now, or that names no entry, is dropped).
template <class T>
std::vector<T> waiting(const std::vector<T>& cached, const std::vector<T>& hosted, std::vector<std::string>& marks) {
  std::vector<T> out;
  std::vector<std::string> still;
  for (const T& item : cached) {
    // With a, b, c cached, b and c marked, and a, b hosted, only c is returned and only c stays
    // marked.
    if (!holds(marks, item.id) || holds_entry(hosted, item.id)) continue;
    out.push_back(item);
    mark(still, item.id);
  }
  marks = std::move(still);
  return out;
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

}  // namespace

void mark_unsent_decision(Control& control, std::string_view id) { mark(control.unsent.decisions, id); }
void mark_unsent_approval(Control& control, std::string_view id) { mark(control.unsent.approvals, id); }
bool is_unsent_approval(const Control& control, std::string_view id) { return holds(control.unsent.approvals, id); }

// Compares ids only: a decision whose text changed under the same id gets no mark here.
void mark_new_decisions(Control& control, const Contract& before, const Contract& edited) {
  for (const Decision& d : edited.decisions) {
    if (!holds_entry(before.decisions, d.id)) mark_unsent_decision(control, d.id);
  }
}

void mark_contract_sent(Control& control, const Contract& pushed) {
  std::erase_if(control.unsent.decisions, [&](const std::string& id) { return holds_entry(pushed.decisions, id); });
}

// Both hosted lists are changed in place. `control` must still hold the old cache, and of it only
// the marks change.
void keep_unsent(Control& control, Contract& hosted_contract, std::vector<Approval>& hosted_approvals) {
  std::vector<Decision> decisions =
      waiting(control.contract.decisions, hosted_contract.decisions, control.unsent.decisions);
  hosted_contract.decisions.insert(hosted_contract.decisions.end(), decisions.begin(), decisions.end());
  std::vector<Approval> approvals = waiting(control.approvals, hosted_approvals, control.unsent.approvals);
  // In front, because the list runs newest first.
  hosted_approvals.insert(hosted_approvals.begin(), approvals.begin(), approvals.end());
}

UnsentSent send_unsent(const WorkspaceLink& link, Control& control, bool push_decisions) {
  UnsentSent out;
  const auto refused = [&](const std::string& error) {
    if (!out.error) out.error = error;
  };
  // Newest first in the list: the oldest goes first.
  std::vector<Approval> requests;
  for (auto it = control.approvals.rbegin(); it != control.approvals.rend(); ++it) {
    if (is_unsent_approval(control, it->id)) requests.push_back(*it);
  }
  // Works on copies, since applying a snapshot replaces `control.approvals` during the loop. A
  // refusal does not stop the later requests.
  for (const Approval& a : requests) {
    auto answer = post_approval_request(link, control.account.projectId, a.target, a.action, a.risk, a.note);
    if (!answer) {
      refused(answer.error());
      continue;
    }
    // The hosted side keeps the request under an id of its own: the one recorded here gives way.
    std::erase(control.unsent.approvals, a.id);
    // The mark has to be gone by now: the hosted id differs, so a marked local copy would be kept
    // beside the hosted one.
    apply_snapshot(control, *answer);
    ++out.approvals;
  }
  // Checked after the approvals, whose snapshots may have cleared decision marks and have brought
  // a newer revision for the push.
  if (push_decisions && !control.unsent.decisions.empty()) {
    const Contract pushed = control.contract;
    auto answer = push_contract(link, control.account.projectId, pushed, control.account.revision);
    if (answer) {
      // Cleared before the snapshot is applied, so that the pushed decisions are not folded in
      // again as waiting.
      mark_contract_sent(control, pushed);
      apply_snapshot(control, *answer);
      out.contract = true;
    } else {
      refused(answer.error());
    }
  }
  return out;
}

std::string unsent_text(const Control& control) {
  const std::size_t d = control.unsent.decisions.size(), a = control.unsent.approvals.size();
  if (d == 0 && a == 0) return "";
  std::string what = d && a ? counted(d, "decision", "decisions") + " and " + counted(a, "approval request", "approval requests")
                     : d    ? counted(d, "decision", "decisions")
                            : counted(a, "approval request", "approval requests");
  // The verb follows the sum: one decision alone "is", one decision and one request "are".
  return fmt::format("{} recorded here {} not on the hosted workspace yet; {} sent with the next request", what,
                     d + a == 1 ? "is" : "are", d + a == 1 ? "it is" : "they are");
}

}  // namespace orv
