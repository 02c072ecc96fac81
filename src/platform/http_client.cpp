// The system-free half of http::Client: its copies, its moves and the head of `send`; the
// system's half (http.cpp, http_windows.cpp) sends through the pool.
#include "platform/http_pool.hpp"
#include "platform/http_rules.hpp"

namespace orv::http {

Client::Client(Options settings) : options(std::move(settings)), pool_(std::make_unique<Pool>()) {}
Client::Client(const Client& other) : options(other.options), pool_(std::make_unique<Pool>()) {}
Client& Client::operator=(const Client& other) {
  if (this != &other) {
    options = other.options;
    pool_ = std::make_unique<Pool>();
  }
  return *this;
}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

Result<Response> Client::send(const Request& request) const {
  ORV_TRY(rules::check_request(request));
  if (!pool_) pool_ = std::make_unique<Pool>();  // moved from
  std::lock_guard lock(pool_->busy);
  return send_pooled(*pool_, request, options);
}

}  // namespace orv::http
