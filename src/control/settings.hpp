#pragma once
// Fixed settings of the hosted workspace connection.
#include <cstddef>
#include <string_view>

namespace orv {

// The hosted workspace used when neither credentials.json nor ORVELANT_CLOUD names one; also the
// address of a fresh account record.
inline constexpr std::string_view kBuiltinWorkspaceBase = "https://workspace.orvelant.example";
inline constexpr const char* kWorkspaceBaseVariable = "ORVELANT_CLOUD";

inline constexpr std::string_view kWorkspaceUserAgent = "Orvelant-desktop/0.1";
// A success answer longer than this fails, with a text that names the limit, instead of filling
// memory.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{64} << 20;
// An error answer longer than this counts as empty.
inline constexpr std::size_t kMaxErrorTextBytes = std::size_t{10} << 20;

}  // namespace orv
