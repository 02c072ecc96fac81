#pragma once
// The window state the Contract screen owns. Never stored.
#include <cstdint>
#include <optional>
#include <string>

#include "control/records.hpp"

namespace orv {

struct ContractFields {
  std::optional<std::string> contract_error;
  std::string new_rule;
  std::string new_question;
  std::string new_decision_question;
  std::string new_decision_answer;
  // The working copy, the cached contract and the revision it was taken from, and whether the
  // user has edited it since. An unedited copy follows the cache (a sync made on another screen);
  // an edited one keeps its revision so a push of stale edits meets the hosted conflict instead
  // of overwriting newer work.
  std::optional<Contract> contract_draft;
  Contract contract_draft_source;
  std::uint64_t contract_draft_revision = 0;
  bool contract_draft_edited = false;
  // The footer's messages as last seen, and when each arose (`message_seq`): it shows the newest.
  std::optional<std::string> contract_error_seen;
  std::uint64_t contract_error_seq = 0;
  bool contract_warning_seen = false;
  std::uint64_t contract_warning_seq = 0;
};

}  // namespace orv
