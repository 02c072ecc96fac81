// A child for the child-process tests that runs on every system (no shell, no signals):
//   echo          copies standard input to standard output byte for byte, then says so on
//                 standard error and exits 0
//   exit N        exits with code N
//   args A...     writes each argument after the mode, each followed by a NUL byte
//   idle          writes "ready\n" and waits to be ended
//   crash         crashes (a write through a null pointer) with the crash hook installed
//   keep MODE...  starts this helper with MODE... as a child that ends with this process,
//                 writes its pid and a line feed, and waits to be ended
//   spawn MODE... starts this helper with MODE... as a child of its own (a wrapper's server),
//                 writes its pid and a line feed, and waits to be ended
//   leave MODE... the same, but exits at once after the line, leaving the child running
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"

namespace {

namespace platform = orv::platform;

[[noreturn]] void wait_forever() {
  while (true) std::this_thread::sleep_for(std::chrono::hours(1));
}

bool say(int fd, const std::string& text) { return platform::write_all(fd, text).ok(); }

}  // namespace

// The crash itself, kept from the undefined-behaviour checker, which would otherwise report
// the store and end the helper with an exit code instead of the crash the test looks for.
static __attribute__((no_sanitize("undefined"))) void write_through_null() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

int main(int argc, char** argv) {
  platform::attach_missing_std_streams();
  const std::vector<std::string> args = platform::program_arguments(argc, argv);
  if (args.empty()) return 2;
  const std::string& mode = args[0];
  if (mode == "echo") {
    char buf[4096];
    while (true) {
      auto n = platform::read_bytes(0, buf, sizeof buf);
      if (!n) return 3;
      if (*n == 0) break;
      if (!platform::write_all(1, std::string_view(buf, *n))) return 4;
    }
    return say(2, "standard input ended\n") ? 0 : 4;
  }
  if (mode == "exit" && args.size() == 2) return std::atoi(args[1].c_str());
  if (mode == "args") {
    std::string out;
    for (std::size_t i = 1; i < args.size(); ++i) out += args[i] + '\0';
    return say(1, out) ? 0 : 4;
  }
  if (mode == "idle") {
    if (!say(1, "ready\n")) return 4;
    wait_forever();
  }
  if (mode == "crash") {
    platform::install_crash_hook();
    write_through_null();
    return 0;
  }
  if (mode == "keep" && args.size() >= 2) {
    auto self = platform::executable_path();
    if (!self) return 5;
    platform::ChildOptions options;
    options.argv.push_back(self->string());
    options.argv.insert(options.argv.end(), args.begin() + 1, args.end());
    options.end_with_parent = true;
    auto child = platform::ChildProcess::start(options);
    if (!child) return 6;
    if (!say(1, std::to_string(child->pid()) + "\n")) return 4;
    wait_forever();
  }
  if ((mode == "spawn" || mode == "leave") && args.size() >= 2) {
    auto self = platform::executable_path();
    if (!self) return 5;
    platform::ChildOptions options;
    options.argv.push_back(self->string());
    options.argv.insert(options.argv.end(), args.begin() + 1, args.end());
    auto child = platform::ChildProcess::start(options);
    if (!child) return 6;
    if (!say(1, std::to_string(child->pid()) + "\n")) return 4;
    // Ends without ending the child, as a wrapper that leaves its server behind does.
    if (mode == "leave") std::_Exit(0);
    wait_forever();
  }
  return 2;
}
