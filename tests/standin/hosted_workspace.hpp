#pragma once
// A stand-in for the hosted workspace on a random port of 127.0.0.1. It checks the bearer token,
// answers the account, catalogue and project endpoints from the JSON texts it holds, answers every
// project change with that project's snapshot, and records every request. A route can be given a
// fixed answer (an error, a redirect, a bad body).
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standin/http_server.hpp"

namespace orv::standin {

class HostedWorkspace {
 public:
  // The server stops taking connections after `lifetime`, so that a stand-in a test leaves behind
  // ends by itself.
  explicit HostedWorkspace(std::string token = "tok-0123456789abcdef",
                           std::chrono::seconds lifetime = std::chrono::seconds(120));

  bool running() const { return server_.running(); }
  std::string base_url() const { return server_.base_url(); }
  const std::string& token() const { return token_; }

  // JSON texts of the answers.
  void set_me(std::string json);
  void set_catalog(std::string json);
  // `segment` as it stands in the path (percent-encoded).
  void set_project(std::string segment, std::string snapshot_json);
  // The answer of a run start.
  void set_run_answer(std::string json);
  // This answer for "METHOD target", after the token check.
  void answer(std::string method, std::string target, Reply reply);
  // Drops the fixed answer for "METHOD target": the route answers as it would without it.
  void forget_answer(const std::string& method, const std::string& target);

  // Asked first for every request that passed the token check and has no fixed answer; an
  // answer it gives is sent instead of the built-in one. Called without the lock held, so it may
  // call the setters above.
  using Hook = std::function<std::optional<Reply>(const Request&)>;
  void set_hook(Hook hook);
  // Told of every request with the answer it gets, before that answer is sent.
  using Observer = std::function<void(const Request&, const Reply&)>;
  void set_observer(Observer observer);

  std::vector<Request> requests() const { return server_.requests(); }
  void clear_requests() { server_.clear_requests(); }
  std::size_t connections() const { return server_.connections(); }

  static Reply json(int status, std::string body);

 private:
  Reply answer_for(const Request& r);
  Reply route(const Request& r);

  std::mutex mu_;
  std::string token_;
  std::string me_;
  std::string catalog_;
  std::string run_answer_;
  std::map<std::string, std::string> projects_;
  std::map<std::pair<std::string, std::string>, Reply> fixed_;
  Hook hook_;
  Observer observer_;
  HttpServer server_;  // last: it calls back into the members above until it stops
};

}  // namespace orv::standin
