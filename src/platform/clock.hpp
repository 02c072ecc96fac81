#pragma once
#include <cstdint>

namespace orv::platform {

// Wall clock as Unix milliseconds; 0 when the clock reads a time before 1970.
std::int64_t now_ms();
// Monotonic clock in nanoseconds, for measuring durations.
std::int64_t monotonic_ns();

}  // namespace orv::platform
