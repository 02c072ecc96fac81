/*
 * Builds canned replies and serves the one currently set on a single POST route. Server threads
 * read answer_ through answer_for while a test may replace it through set_answer, so both hold
 * mu_. A change applies from the next matching request on.
 */
#include "standin/classifier.hpp"

#include <utility>

namespace orv::standin {

Reply json_answer(std::string body) {
  Reply r;
  r.headers.push_back({"Content-Type", "application/json"});
  r.body = std::move(body);
  return r;
}

Reply strict_answer() {
  return json_answer(
      R"({"answers":{"taskFamily":"engineering","complexity":"medium","modelTier":"local",)"
      R"("needsTools":true,"securitySensitive":false,"confidence":0.9}})");
}

Reply lenient_answer() {
  return json_answer(R"({"result":{"Task Family":{"label":"data"},"needs-tools":"Yes","security":true}})");
}

Reply server_error_answer() {
  Reply r = json_answer(R"({"error":"model not loaded"})");
  r.status = 500;
  return r;
}

Reply invalid_json_answer() { return json_answer("{\"answers\": {\"taskFamily\": "); }

Reply slow_answer() {
  Reply r = strict_answer();
  r.delay = std::chrono::seconds(3);
  return r;
}

// The server's thread may call answer_for as soon as server_ is constructed, so mu_ and answer_
// must exist before it.
Classifier::Classifier(Reply answer)
    : answer_(std::move(answer)), server_([this](const Request& r) { return answer_for(r); }) {}

void Classifier::set_answer(Reply answer) {
  std::lock_guard lock(mu_);
  answer_ = std::move(answer);
}

Reply Classifier::answer_for(const Request& r) {
  // The target is compared whole, so "/v1/systemone?x=1" gets the 404 too.
  if (r.method != "POST" || r.target != "/v1/systemone") return Reply{404, {}, "not found\n"};
  std::lock_guard lock(mu_);
  return answer_;
}

}  // namespace orv::standin
