#pragma once
// What the Windows files of this layer share: UTF-8 <-> UTF-16, the system's error texts and an
// owned handle. Included only by those files.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.hpp"
#include "core/unicode.hpp"

namespace orv::platform::windows {

// The system's UTF-16 and back. Text that has no form in the other (a lone surrogate, bytes
// that are not UTF-8) is an error that says where.
Result<std::string> to_utf8(std::wstring_view wide, unicode::IllFormed ill = unicode::IllFormed::Fail);
Result<std::wstring> to_wide(std::string_view utf8);

// The system's own description of a Win32 error code, in UTF-8, without its line end.
std::string error_description(DWORD err);

// FILETIME (100 ns since 1601) as nanoseconds since 1970.
std::int64_t unix_ns(const FILETIME& t);

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, nullptr));
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset(HANDLE h = nullptr) {
    if (h_) ::CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace orv::platform::windows
