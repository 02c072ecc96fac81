#include <fmt/format.h>

#include "platform/child_process.hpp"

// Starting programs is not built here yet: every start fails with a clear error, so the MCP
// self-test and the sidecar say so instead of hanging.
namespace orv::platform {

namespace {
constexpr std::string_view kNotBuilt = "starting other programs is not built for this system yet";
}

Result<ChildProcess> ChildProcess::start(const ChildOptions& options) {
  if (options.argv.empty() || options.argv.front().empty()) return fail("no program to start");
  return fail(fmt::format("could not start {}: {}", options.argv.front(), kNotBuilt));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      status_(std::move(other.status_)),
      in_(std::move(other.in_)),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    pid_ = std::exchange(other.pid_, -1);
    status_ = std::move(other.status_);
    in_ = std::move(other.in_);
    out_ = std::move(other.out_);
    err_ = std::move(other.err_);
  }
  return *this;
}

ChildProcess::~ChildProcess() = default;

std::optional<ExitStatus> ChildProcess::try_wait() { return status_.value_or(ExitStatus{}); }
ExitStatus ChildProcess::wait() { return status_.value_or(ExitStatus{}); }
ExitStatus ChildProcess::terminate(std::chrono::milliseconds) { return status_.value_or(ExitStatus{}); }

Result<ReadEnd> read_some(int, std::string&, Deadline, std::size_t) { return fail(std::string(kNotBuilt)); }
Result<ReadEnd> read_until(int, std::string&, char, Deadline) { return fail(std::string(kNotBuilt)); }
Status write_within(int, std::string_view, Deadline) { return fail(std::string(kNotBuilt)); }

}  // namespace orv::platform
