/*
 * Turns a fatal error into one report and delivers it either to the installed hook or to standard
 * error. Explicit panics, crash reports and the terminate handler all build a PanicReport and pass
 * it to `report`. Panics and termination then abort, while `report_crash` returns to its caller.
 * The hook is shared by the whole process, so its slot is touched only under the mutex.
 */
#include "core/panic.hpp"

#include <cstdio>


#include <cstdlib>
#include <exception>
#include <mutex>

#include <fmt/format.h>

namespace orv {

namespace {

std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}

PanicHook& hook_slot() {
  static PanicHook hook;
  return hook;
}

void report(const PanicReport& r) {
  PanicHook hook;
  {
    std::lock_guard lock(hook_mutex());
    // Copied under the lock but called after its release, so a hook that itself calls
    // `set_panic_hook` does not deadlock on this non-recursive mutex.
    hook = hook_slot();
  }
  if (hook) {
    hook(r);
    return;
  }
  const std::string text = format_panic(r) + "\n";
  // Flushed at once: the process may end without the C library's own flush at exit.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

[[noreturn]] void on_terminate() {
  PanicReport r{"<unknown>", 0, 0, std::nullopt};
  // Null when terminate was called with no exception in flight; the message then stays absent and
  // the text is just "panicked at <unknown>:0:0".
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      r.message = ex.what();
    } catch (...) {
      r.message = "unknown exception";
    }
  }
  report(r);
  std::abort();
}

}  // namespace

std::string format_panic(const PanicReport& r) {
  std::string out = fmt::format("panicked at {}:{}:{}", r.file, r.line, r.column);
  if (r.message) {
    out += ":\n";
    out += *r.message;
  }
  return out;
}

void set_panic_hook(PanicHook hook) {
  {
    std::lock_guard lock(hook_mutex());
    hook_slot() = std::move(hook);
  }
  install_terminate_handler();
}

void install_terminate_handler() { std::set_terminate(on_terminate); }

void report_crash(std::string_view message) { report(PanicReport{"<unknown>", 0, 0, std::string(message)}); }

void panic(std::string_view message, std::source_location where) {
  report(PanicReport{where.file_name(), where.line(), where.column(), std::string(message)});
  std::abort();
}

}  // namespace orv
