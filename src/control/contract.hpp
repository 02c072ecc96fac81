#pragma once
// The project contract in its two outward forms, and the counts the screens and tools show.
#include <string>
#include <vector>

#include "control/records.hpp"

namespace orv {

// Pretty JSON of the contract, keys in record order; a decision's `at` only when not 0.
std::string write_contract_json(const Contract& contract);
// The contract as a JSON value (keys in byte order), the form the contract push sends.
json::Value contract_json(const Contract& contract);

// How many of frontend, database, accounts, billing and deployment hold a real choice (0 to 5).
int contract_decided_count(const Contract& contract);
bool is_decided(std::string_view field_text);

// An approval waits for a person only when its status is exactly "pending".
inline bool is_pending(const Approval& a) { return a.status == "pending"; }
std::size_t pending_approval_count(const std::vector<Approval>& approvals);

}  // namespace orv
