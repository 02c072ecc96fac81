#pragma once
#include <cstdint>
#include <string>

namespace orv {

// The one way a stored time (Unix milliseconds) is shown to people: the time at UTC+8,
// "2024-02-29 08:00 (GMT+8)"; zero or less means never set and shows as an em dash.
std::string format_timestamp(std::int64_t unix_ms);

}  // namespace orv
