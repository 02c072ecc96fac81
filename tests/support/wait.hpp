#pragma once
// Waiting for a condition in a test: polls it until it holds or a generous bound passes, so a
// loaded machine only makes a passing test slower, never a failing one.
#include <chrono>
#include <thread>

namespace orv::testing {

template <class Condition>
bool wait_until(Condition&& condition, std::chrono::milliseconds bound = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace orv::testing
