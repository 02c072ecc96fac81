#pragma once
// What this machine recorded that the hosted workspace has not taken yet (decisions, approval
// requests): kept across every hosted answer, and sent with the next request.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "control/client.hpp"
#include "control/records.hpp"

namespace orv {

// Marks a decision or an approval request recorded here as not yet sent.
void mark_unsent_decision(Control& control, std::string_view id);
void mark_unsent_approval(Control& control, std::string_view id);
bool is_unsent_approval(const Control& control, std::string_view id);
// The decisions of `edited` that `before` did not hold: recorded here, not yet sent.
void mark_new_decisions(Control& control, const Contract& before, const Contract& edited);
// The hosted workspace accepted a push of `pushed`: its decisions are no longer waiting.
void mark_contract_sent(Control& control, const Contract& pushed);

// Folds the entries of `cached` that wait to be sent and that the hosted answer does not hold
// into `hosted` (decisions after the hosted ones, approval requests in front), keeping their
// marks; an entry the hosted answer holds now is no longer waiting. Used by `apply_snapshot`.
void keep_unsent(Control& control, Contract& hosted_contract, std::vector<Approval>& hosted_approvals);

struct UnsentSent {
  std::size_t approvals = 0;
  bool contract = false;
  // The first refusal, when something could not be sent.
  std::optional<std::string> error;
};
// Sends each approval request that waits (oldest first) and, with `push_decisions` and decisions
// waiting, the whole contract (which carries them), to the linked project; every accepted one is
// applied and loses its mark. A refused one keeps its mark for the next request.
UnsentSent send_unsent(const WorkspaceLink& link, Control& control, bool push_decisions);

// "" when nothing waits; else what waits, for an answer: "2 decisions and 1 approval request
// recorded here are not on the hosted workspace yet; they are sent with the next request".
std::string unsent_text(const Control& control);

}  // namespace orv
