#pragma once
// The pool of an http::Client as both systems keep it: one connection, opened by the system's
// half of `send` and closed by the deleter it gave.
#include <memory>
#include <mutex>
#include <string>

#include "platform/http.hpp"

namespace orv::http {

struct Client::Pool {
  std::mutex busy;
  std::shared_ptr<void> connection;
  std::string agent;  // the agent the connection was opened for, where the system fixes it then
};

}  // namespace orv::http
