#pragma once
// The two clocks the window reads: the wall clock (Unix milliseconds, stored in records) and a
// monotonic one (hover timing, the toolkit's frame time). The UI driver steps its own.
#include <cstdint>

namespace orv {

class ShellClock {
 public:
  virtual ~ShellClock() = default;
  virtual std::int64_t wall_ms() const = 0;
  virtual std::int64_t monotonic_ns() const = 0;
};

class SystemClock : public ShellClock {
 public:
  std::int64_t wall_ms() const override;
  std::int64_t monotonic_ns() const override;
};

class SteppedClock : public ShellClock {
 public:
  std::int64_t wall = 1'760'000'000'000;  // a fixed day in 2025
  std::int64_t mono = 1'000'000'000;
  std::int64_t wall_ms() const override { return wall; }
  std::int64_t monotonic_ns() const override { return mono; }
  void advance_ms(std::int64_t ms) {
    wall += ms;
    mono += ms * 1'000'000;
  }
};

}  // namespace orv
