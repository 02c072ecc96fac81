#pragma once
// Fatal internal errors. `panic` reports through the process-wide hook and aborts; an uncaught
// exception is reported the same way. Without a hook of its own the report goes to standard error.
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace orv {

struct PanicReport {
  std::string file;
  unsigned line = 0;
  unsigned column = 0;
  std::optional<std::string> message;
};

// "panicked at file:line:column" and, when there is a message, ":" and a line break and the
// message.
std::string format_panic(const PanicReport& report);

using PanicHook = std::function<void(const PanicReport&)>;
// Replaces the hook for the rest of the process; also routes uncaught exceptions to it.
void set_panic_hook(PanicHook hook);
void install_terminate_handler();

// Reports a crash that the system caught, with no source location to tell, the way a panic is
// reported. The caller ends the process.
void report_crash(std::string_view message);

[[noreturn]] void panic(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace orv
