/*
 * Fills C++ values from parsed JSON by mutual recursion: `read` picks a conversion from the
 * target's static type and hands records to `read_record`, which calls `read` again for each
 * member. Errors travel back as a `Status`, and the first one ends the whole read, so a failed
 * target may be partly filled. The `as` helpers drop simdjson's error code, which is why the
 * element type is tested before them.
 */
#pragma once
// Reads declared records (core/record.hpp) from an element of a parsed simdjson document, with
// the rules and error texts of the record reader: keys matched exactly, undeclared keys skipped,
// a declared key given twice refused, required keys, defaults, and the array form by position.
// Included by the catalogue build only: the parser header is heavy.
#include <simdjson.h>

#include <bitset>
#include <string>

#include <fmt/format.h>

#include "core/record.hpp"

namespace orv::dom_record {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Typed views of an element whose type the caller has checked.
inline simdjson::dom::array as_array(element e) {
  simdjson::dom::array a;
  [[maybe_unused]] const auto err = e.get(a);
  return a;
}
inline simdjson::dom::object as_object(element e) {
  simdjson::dom::object o;
  [[maybe_unused]] const auto err = e.get(o);
  return o;
}
template <class T>
T as(element e) {
  T v{};
  [[maybe_unused]] const auto err = e.get(v);
  return v;
}

inline std::string describe(element e) {
  switch (e.type()) {
    case element_type::NULL_VALUE: return "null";
    case element_type::BOOL: return as<bool>(e) ? "boolean `true`" : "boolean `false`";
    case element_type::INT64: {
      const std::int64_t i = as<std::int64_t>(e);
      // simdjson reports 5 as INT64, so it is described as unsigned here to match the form `read`
      // gives it.
      if (i >= 0) return json::describe(json::Number{static_cast<std::uint64_t>(i)});
      return json::describe(json::Number{i});
    }
    case element_type::UINT64: return json::describe(json::Number{as<std::uint64_t>(e)});
    case element_type::DOUBLE: return json::describe(json::Number{as<double>(e)});
    case element_type::STRING: {
      std::string out = "string ";
      json::append_quoted(out, as<std::string_view>(e));
      return out;
    }
    case element_type::ARRAY: return "sequence";
    case element_type::OBJECT: return "map";
  }
  return "value";
}

// Declared ahead because `read_record` and `read` call each other.
template <class T>
Status read(element e, T& out);

template <class R>
Status read_record(element e, R& out) {
  namespace rd = record_detail;
  constexpr std::size_t n = rd::field_count<R>;
  // Fields that the input leaves out keep what this reset gave them.
  rd::reset_record(out);
  if (e.type() == element_type::ARRAY) {
    simdjson::dom::array arr = as_array(e);
    std::size_t i = 0;
    for (element v : arr) {
      // An element beyond the last field. The count restarts from the front to report the full
      // length: with 3 fields and 5 elements, the fourth stops the loop and the message says 5.
      if (i == n) {
        std::size_t total = 0;
        for ([[maybe_unused]] element w : arr) ++total;
        return fail(fmt::format("invalid length {}, expected fewer elements in array", total));
      }
      Status st;
      // Members differ in type, so the generic lambda picks the matching `read`, and the result
      // comes out through `st`.
      rd::with_field<R>(i, [&](const auto& f) { st = read(v, out.*(f.member)); });
      ORV_TRY(st);
      ++i;
    }
    // Here `i` is the number of elements read; a shorter array passes as long as it reaches the
    // minimum.
    if (i < rd::min_array_length<R>()) {
      return fail(fmt::format("invalid length {}, expected struct {} with {} elements", i, RecordSpec<R>::name, n));
    }
    return {};
  }
  if (e.type() != element_type::OBJECT) {
    return fail(fmt::format("invalid type: {}, expected struct {}", describe(e), RecordSpec<R>::name));
  }
  // One bit per declared field, serving both the duplicate check and the missing-field check.
  std::bitset<n> seen;
  for (simdjson::dom::key_value_pair kv : as_object(e)) {
    std::size_t hit = 0;
    while (hit < n && rd::keys<R>()[hit] != kv.key) ++hit;
    // Undeclared keys leave before the duplicate check, so repeating one is no error.
    if (hit == n) continue;
    if (seen[hit]) return fail(fmt::format("duplicate field `{}`", kv.key));
    seen[hit] = true;
    Status st;
    rd::with_field<R>(hit, [&](const auto& f) { st = read(kv.value, out.*(f.member)); });
    ORV_TRY(st);
  }
  for (std::size_t i = 0; i < n; ++i) {
    // A key given as null counts as seen; whether null is accepted is up to the member's type.
    if (rd::needs<R>()[i] == Need::Required && !seen[i]) return fail(fmt::format("missing field `{}`", rd::keys<R>()[i]));
  }
  return {};
}

template <class T>
Status read(element e, T& out) {
  namespace rd = record_detail;
  auto wrong = [&] { return fail(fmt::format("invalid type: {}, expected {}", describe(e), rd::expectation<T>())); };
  if constexpr (std::is_same_v<T, std::string>) {
    if (e.type() != element_type::STRING) return wrong();
    // Copied, since the view points into the parser's own storage.
    out.assign(as<std::string_view>(e));
    return {};
  } else if constexpr (std::is_same_v<T, bool>) {
    // Must come before the integral branch, because `std::is_integral_v<bool>` is true.
    if (e.type() != element_type::BOOL) return wrong();
    out = as<bool>(e);
    return {};
  } else if constexpr (std::is_integral_v<T>) {
    json::Number num;
    if (e.type() == element_type::UINT64) num.v = as<std::uint64_t>(e);
    else if (e.type() == element_type::INT64) {
      // Whole numbers from 0 up are unsigned, as the text reader gives them.
      const std::int64_t i = as<std::int64_t>(e);
      if (i >= 0) num.v = static_cast<std::uint64_t>(i);
      else num.v = i;
    } else {
      // Doubles end here too, so 3.0 is an invalid type for an integer, not an invalid value.
      return wrong();
    }
    if (!rd::fit(num, out)) return fail(fmt::format("invalid value: {}, expected {}", json::describe(num), rd::int_name<T>()));
    return {};
  } else if constexpr (is_optional<T>::value) {
    if (e.type() == element_type::NULL_VALUE) {
      out.reset();
      return {};
    }
    // Read into a temporary, so a failed read leaves `out` as it was.
    typename T::value_type inner{};
    ORV_TRY(read(e, inner));
    out = std::move(inner);
    return {};
  } else if constexpr (is_vector<T>::value) {
    if (e.type() != element_type::ARRAY) return wrong();
    out.clear();
    for (element v : as_array(e)) {
      typename T::value_type inner{};
      ORV_TRY(read(v, inner));
      out.push_back(std::move(inner));
    }
    return {};
  } else {
    static_assert(is_record<T>::value, "unsupported field type");
    return read_record(e, out);
  }
}

}  // namespace orv::dom_record
