/*
 * Writes a contract as JSON and counts its decided fields and the pending approvals, without
 * changing what it is given.
 */
#include "control/contract.hpp"

#include <algorithm>

#include "core/text.hpp"
#include "core/unicode.hpp"

namespace orv {

std::string write_contract_json(const Contract& contract) { return write_record_text(contract); }

json::Value contract_json(const Contract& c) {
  auto texts = [](const std::vector<std::string>& list) {
    json::Value out = json::Value::array();
    for (const auto& s : list) out.push_back(s);
    return out;
  };
  json::Value decisions = json::Value::array();
  for (const Decision& d : c.decisions) {
    json::Value one = {{"id", d.id}, {"question", d.question}, {"answer", d.answer}};
    // An `at` of 0 is left out, not sent as a time of 0.
    if (d.at != 0) one["at"] = d.at;
    decisions.push_back(std::move(one));
  }
  return json::Value{
      {"summary", c.summary},   {"frontend", c.frontend},   {"database", c.database},
      {"accounts", c.accounts}, {"billing", c.billing},     {"deployment", c.deployment},
      {"rules", texts(c.rules)}, {"decisions", std::move(decisions)},
      {"openQuestions", texts(c.openQuestions)}, {"updatedAt", c.updatedAt}, {"updatedBy", c.updatedBy},
  };
}

bool is_decided(std::string_view field_text) {
  const std::string_view t = unicode::trim(field_text);
  if (t.empty()) return false;
  // "not decided" is 11 bytes long, so shorter text such as "SQLite" cannot begin with it and
  // counts as a choice.
  if (t.size() < 11) return true;
  // Only the beginning is compared, in any letter case: "Not decided yet" is still undecided.
  return !eq_ignore_ascii_case(t.substr(0, 11), "not decided");
}

int contract_decided_count(const Contract& c) {
  int n = 0;
  // The summary, the rules and the open questions are left out of the count, which keeps it within
  // 0 to 5.
  for (const std::string* f : {&c.frontend, &c.database, &c.accounts, &c.billing, &c.deployment}) {
    if (is_decided(*f)) ++n;
  }
  return n;
}

std::size_t pending_approval_count(const std::vector<Approval>& approvals) {
  return static_cast<std::size_t>(std::count_if(approvals.begin(), approvals.end(), is_pending));
}

}  // namespace orv
