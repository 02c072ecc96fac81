/*
 * Carries either a success or an error text through return values. A function returns its value or
 * `fail(...)`, both of which convert implicitly to Result, and ORV_TRY hands an error on to the
 * caller, whose own Result may hold a different type. Callers test `ok()` before they read either
 * side.
 */
#pragma once
// A value or one English error text. Failures are values: nothing throws across a library
// boundary.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace orv {

struct Error {
  std::string text;
};

inline Error fail(std::string text) { return Error{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Needs `ok()`: on a failed result std::get throws std::bad_variant_access.
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { return std::get<1>(v_).text; }
  // Callable only on an rvalue, as in `std::move(r).take_error()`, because it moves the text out;
  // `ok()` stays false afterwards.
  Error take_error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  // Default construction is success, which lets a Status function end with `return {};`.
  Result() = default;
  Result(Error error) : err_(std::move(error.text)) {}

  bool ok() const { return !err_; }
  explicit operator bool() const { return ok(); }
  // Call only after a failure: dereferencing the empty optional of a success is undefined
  // behaviour.
  const std::string& error() const { return *err_; }
  Error take_error() && { return Error{std::move(*err_)}; }

 private:
  // Presence alone marks failure, so an error with an empty text still counts as one.
  std::optional<std::string> err_;
};

using Status = Result<void>;

}  // namespace orv

// Propagates a failed Result (or Status) out of the enclosing function.
#define ORV_TRY(expr)                                   \
  do {                                                  \
    auto&& orv_try_r_ = (expr);                         \
    if (!orv_try_r_.ok()) return std::move(orv_try_r_).take_error(); \
  } while (0)
