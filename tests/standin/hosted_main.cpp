// The stand-in hosted workspace as a process of its own, for clients in other languages.
//
//   orv_standin_hosted_server --log FILE [--token TOKEN] [--lifetime SECONDS]
//
// Listens on a random port of 127.0.0.1, prints its base URL as the first line of stdout, and
// serves the seeded workspace (see seeded_workspace.hpp). Every request is written to FILE as one
// JSON line {method, target, status, body, connection} before it is answered; `connection`
// numbers the connections the server accepted, from 1.
//
// Commands on stdin, one per line, each acknowledged with one line on stdout:
//   bump   someone else edits the contract: the revision goes up by one ("ok <revision>")
//   quit   stop ("bye")
// The process also stops when stdin closes or when the lifetime (default 60 s) runs out.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>

#include "core/json_write.hpp"
#include "standin/seeded_workspace.hpp"

namespace {

using orv::json::Value;
using orv::standin::Reply;
using orv::standin::Request;
using orv::standin::SeededWorkspace;

void say(const std::string& line) { std::cout << line << '\n' << std::flush; }

// Ends the process without unwinding: the server thread may still be answering, with objects of
// main. Every log line and every stdout line is already flushed.
[[noreturn]] void finish(int code) { std::_Exit(code); }

}  // namespace

int main(int argc, char** argv) {
  std::string log_path;
  std::string token = "tok-0123456789abcdef";
  long lifetime_s = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--log") log_path = argv[i + 1];
    else if (flag == "--token") token = argv[i + 1];
    else if (flag == "--lifetime") lifetime_s = std::strtol(argv[i + 1], nullptr, 10);
  }
  if (log_path.empty() || lifetime_s <= 0) {
    std::cerr << "usage: orv_standin_hosted_server --log FILE [--token TOKEN] [--lifetime SECONDS]\n";
    return 2;
  }
  std::ofstream log(log_path, std::ios::trunc);
  if (!log) {
    std::cerr << "cannot write " << log_path << "\n";
    return 2;
  }

  // The server takes connections for as long as the process lives.
  SeededWorkspace hosted(token, std::chrono::seconds(lifetime_s));
  if (!hosted.running()) {
    std::cerr << "no loopback socket\n";
    return 1;
  }
  std::mutex log_mu;
  hosted.set_observer([&](const Request& r, const Reply& reply) {
    Value body = r.body.empty() ? Value(nullptr) : Value::parse(r.body, nullptr, /*allow_exceptions=*/false);
    if (body.is_discarded()) body = r.body;
    std::lock_guard<std::mutex> lock(log_mu);
    log << orv::json::compact(Value{{"method", r.method}, {"target", r.target}, {"status", reply.status},
                                    {"body", std::move(body)}, {"connection", r.connection}})
        << '\n'
        << std::flush;
  });
  say(hosted.base_url());

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime_s);
  std::string pending;
  while (std::chrono::steady_clock::now() < end) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, 100) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;  // stdin closed
    pending.append(buf, static_cast<std::size_t>(n));
    for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
      const std::string command = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      if (command == "bump") {
        say("ok " + std::to_string(hosted.bump()));
      } else if (command == "quit") {
        say("bye");
        finish(0);
      } else {
        say("unknown command: " + command);
      }
    }
  }
  finish(0);
}
