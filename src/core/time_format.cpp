#include "core/time_format.hpp"

#include <fmt/format.h>

namespace orv {

namespace {

struct CivilDate {
  std::int64_t year;
  unsigned month, day;
};

// Proleptic Gregorian date of a day count since 1970-01-01 (days >= 0 here), by eras of
// 146097 days.
CivilDate civil_from_days(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const unsigned day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

std::string format_timestamp(std::int64_t unix_ms) {
  if (unix_ms <= 0) return "\xE2\x80\x94";
  constexpr std::int64_t kOffset = 8LL * 3600 * 1000;
  constexpr std::int64_t kDay = 86400000;
  // Split before adding the offset so that values near the 64-bit limit cannot overflow.
  std::int64_t day = unix_ms / kDay;
  std::int64_t ms_of_day = unix_ms % kDay + kOffset;
  if (ms_of_day >= kDay) {
    ++day;
    ms_of_day -= kDay;
  }
  const CivilDate d = civil_from_days(day);
  const std::int64_t second = ms_of_day / 1000;
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02} (GMT+8)", d.year, d.month, d.day, second / 3600,
                     second % 3600 / 60);
}

}  // namespace orv
