/*
 * Checks format_timestamp, which turns milliseconds since 1970 UTC into text at a fixed UTC+8, cut
 * to the minute.
 */
#include "core/time_format.hpp"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace orv {
namespace {

// 57'600'000 ms is 16:00 UTC, midnight at UTC+8; one millisecond less must still show 23:59 of the
// day before, not round up.
TEST(FormatTimestamp, ShowsTimesAtUtcPlusEight) {
  const struct {
    std::int64_t ms;
    const char* text;
  } cases[] = {
      {1, "1970-01-01 08:00 (GMT+8)"},
      {57'599'999, "1970-01-01 23:59 (GMT+8)"},
      {57'600'000, "1970-01-02 00:00 (GMT+8)"},
      {1'709'164'800'000, "2024-02-29 08:00 (GMT+8)"},
      {951'782'400'000 - 28'800'000, "2000-02-29 00:00 (GMT+8)"},  // a century leap year
      {4'107'542'400'000 - 28'800'000, "2100-03-01 00:00 (GMT+8)"},  // 2100 is not one
      {253'402'271'999'999, "9999-12-31 23:59 (GMT+8)"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_timestamp(c.ms), c.text) << c.ms;
}

TEST(FormatTimestamp, NeverSetShowsAnEmDash) {
  // Zero counts as unset, so the epoch itself has no text of its own.
  for (std::int64_t ms : {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()}) {
    EXPECT_EQ(format_timestamp(ms), "\xE2\x80\x94") << ms;
  }
}

// Adding the eight hours directly to this millisecond count would overflow a signed 64-bit
// integer.
TEST(FormatTimestamp, LargestTimeDoesNotOverflow) {
  // 292278994-08-17 07:12:55.807 UTC, shown eight hours later.
  EXPECT_EQ(format_timestamp(std::numeric_limits<std::int64_t>::max()), "292278994-08-17 15:12 (GMT+8)");
}

}  // namespace
}  // namespace orv
