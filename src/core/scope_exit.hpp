#pragma once
// Runs a function when the scope ends, however it ends: `ScopeExit undo([&] { ... });`. The
// guards of one scope run in the reverse order of their declaration, so a function that starts
// things in order and declares each one's undo right after it reads as its own start-up order.
#include <utility>

namespace orv {

template <typename F>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ~ScopeExit() { f_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F f_;
};

}  // namespace orv
