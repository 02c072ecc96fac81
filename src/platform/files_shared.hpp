#pragma once
// What both systems' file calls share, each system's own reads handed in (files_shared.cpp).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace orv::platform {

// Reads into a buffer from `got` on, until it is full or the file ends; moves `got` on.
using FillFn = std::function<Status(std::string& buffer, std::size_t& got)>;

// Whether what `fill` reads, to the end of the file, is exactly `expected`, compared chunk by
// chunk as it is read.
Result<bool> reads_as(std::string_view expected, const FillFn& fill);

}  // namespace orv::platform
