/*
 * Converts between the system's wide text and UTF-8, describes error codes and turns file times
 * into Unix time. Text that fails to convert comes back as an error, except in error descriptions,
 * which fall back to a fixed text.
 */
#include "platform/windows_common.hpp"

namespace orv::platform::windows {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the system's wide text is UTF-16");

Result<std::string> to_utf8(std::wstring_view wide, unicode::IllFormed ill) {
  const std::u16string units(wide.begin(), wide.end());
  return unicode::to_utf8(units, ill);
}

Result<std::wstring> to_wide(std::string_view utf8) {
  auto units = unicode::to_utf16(utf8);
  if (!units) return std::move(units).take_error();
  return std::wstring(units->begin(), units->end());
}

std::string error_description(DWORD err) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system makes the buffer and writes its address through the pointer,
  // hence the odd cast and the LocalFree below.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (n > 0 && text) {
    if (auto described = to_utf8(std::wstring_view(text, n))) out = std::move(*described);
  }
  if (text) ::LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  if (out.empty()) out = "unknown error";
  return out;
}

std::int64_t unix_ns(const FILETIME& t) {
  const std::uint64_t ticks = (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  constexpr std::uint64_t kEpochTicks = 116444736000000000ULL;  // 1601-01-01 to 1970-01-01
  // Signed subtraction lets times before 1970 come out negative. 116444736010000000 ticks are
  // 10000000 past the epoch, giving 1000000000 ns, one second.
  return (static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(kEpochTicks)) * 100;
}

}  // namespace orv::platform::windows
