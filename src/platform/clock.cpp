/*
 * Each call reads a standard clock afresh and returns a plain integer count.
 */
#include "platform/clock.hpp"

#include <chrono>

namespace orv::platform {

std::int64_t now_ms() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

std::int64_t monotonic_ns() {
  // The steady clock's starting point is unspecified, so only the difference between two readings
  // means anything.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace orv::platform
