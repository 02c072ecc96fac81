#pragma once
// Stored records declared once and read and written from that one declaration.
//
// A record type R declares its fields in record order:
//
//   template <> struct RecordSpec<Install> {
//     static constexpr std::string_view name = "Install";
//     static constexpr auto fields = std::make_tuple(
//         field("skillId", &Install::skill_id, Need::Required),
//         field("installedAt", &Install::installed_at, Need::Required));
//   };
//
// and gets, with the same rules for every record:
// - `read_record_text`: strict reading from JSON text (an object in any key order, or an array of
//   the values by position; undeclared keys skipped; a declared key twice fails; required keys;
//   defaults from the default-constructed record), with positioned errors;
// - `read_record_value`: the same from an already parsed value (no positions; a parsed value
//   holds each key once);
// - `write_record`: the pretty object form in record order.
#include <array>
#include <bitset>
#include <limits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "core/cow_vector.hpp"
#include "core/json_cursor.hpp"
#include "core/json_write.hpp"
#include "core/result.hpp"

namespace orv {

enum class Need {
  Required,   // the key must be there
  Default,    // absent: the default-constructed record's value
  OmitFalse,  // absent: false; written only when true
  OmitZero,   // absent: 0; written only when not 0
  // Kept by this machine alone: a key of the object form only, written only when it holds
  // something. Such fields come last; the array form holds the fields before them.
  Local,
};

template <class R, class M>
struct FieldDecl {
  std::string_view key;
  M R::*member;
  Need need;
  using Member = M;
};

template <class R, class M>
constexpr FieldDecl<R, M> field(std::string_view key, M R::*member, Need need = Need::Default) {
  return {key, member, need};
}

template <class R>
struct RecordSpec;  // specialised by every record type

template <class T, class = void>
struct is_record : std::false_type {};
template <class T>
struct is_record<T, std::void_t<decltype(RecordSpec<T>::fields)>> : std::true_type {};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

template <class T>
struct is_cow_vector : std::false_type {};
template <class T>
struct is_cow_vector<CowVector<T>> : std::true_type {};

namespace record_detail {

template <class R>
constexpr std::size_t field_count = std::tuple_size_v<std::decay_t<decltype(RecordSpec<R>::fields)>>;

template <class R>
constexpr auto needs() {
  return std::apply([](const auto&... f) { return std::array<Need, sizeof...(f)>{f.need...}; },
                    RecordSpec<R>::fields);
}

template <class R>
constexpr auto keys() {
  return std::apply([](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
                    RecordSpec<R>::fields);
}

// Number of fields the array form can hold: those before the first local one.
template <class R>
constexpr std::size_t positional_count() {
  constexpr auto n = needs<R>();
  std::size_t p = 0;
  while (p < n.size() && n[p] != Need::Local) ++p;
  for (std::size_t i = p; i < n.size(); ++i) {
    if (n[i] != Need::Local) throw "a local field must come after every positional one";
  }
  return p;
}

// Number of leading fields an array form must hold: up to the last required one.
template <class R>
constexpr std::size_t min_array_length() {
  std::size_t n = 0;
  for (std::size_t i = 0; i < needs<R>().size(); ++i) {
    if (needs<R>()[i] == Need::Required) n = i + 1;
  }
  return n;
}

// A record before reading: every field at its default, optional ones absent.
template <class R>
void reset_record(R& out) {
  out = R{};
  std::apply([&](const auto&... f) {
    auto one = [&](const auto& fd) {
      if constexpr (is_optional<std::decay_t<decltype(out.*(fd.member))>>::value) (out.*(fd.member)).reset();
    };
    (one(f), ...);
  }, RecordSpec<R>::fields);
}

// Applies `fn` to the declaration of field `index`.
template <class R, class F>
void with_field(std::size_t index, F&& fn) {
  std::size_t i = 0;
  std::apply([&](const auto&... f) { ((i++ == index ? fn(f) : void()), ...); }, RecordSpec<R>::fields);
}

template <class T>
constexpr std::string_view int_name() {
  if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
  else return "i64";
}

// Whether a whole number fits T; fills `out`.
template <class T>
bool fit(const json::Number& n, T& out) {
  if (auto u = std::get_if<std::uint64_t>(&n.v)) {
    if (*u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
    out = static_cast<T>(*u);
    return true;
  }
  const std::int64_t i = std::get<std::int64_t>(n.v);
  if constexpr (std::is_unsigned_v<T>) {
    return false;
  } else {
    if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min())) return false;
    out = static_cast<T>(i);
    return true;
  }
}

template <class T>
std::string expectation() {
  if constexpr (std::is_same_v<T, std::string>) return "a string";
  else if constexpr (std::is_same_v<T, bool>) return "a boolean";
  else if constexpr (std::is_integral_v<T>) return std::string(int_name<T>());
  else if constexpr (is_optional<T>::value) return expectation<typename T::value_type>();
  else if constexpr (is_vector<T>::value || is_cow_vector<T>::value) return "a sequence";
  else if constexpr (is_record<T>::value) return fmt::format("struct {}", RecordSpec<T>::name);
  else return "any value";
}

// ---- text ----

template <class T>
Status read_text(json::Cursor& c, T& out);

template <class R>
Status read_record_fields(json::Cursor& c, R& out) {
  constexpr std::size_t n = field_count<R>;
  auto shape = c.open_record(expectation<R>());
  if (!shape) return std::move(shape).take_error();
  reset_record(out);
  if (*shape == json::Cursor::Shape::Array) {
    constexpr std::size_t need = min_array_length<R>();
    constexpr std::size_t positions = positional_count<R>();
    std::size_t i = 0;
    bool ended = false;
    for (; i < positions; ++i) {
      auto more = c.next_element(i == 0);
      if (!more) return std::move(more).take_error();
      if (!*more) {
        ended = true;
        break;
      }
      Status st;
      with_field<R>(i, [&](const auto& f) { st = read_text(c, out.*(f.member)); });
      ORV_TRY(st);
    }
    if (ended && i < need) {
      // The first required field at or after the end names the length.
      std::size_t missing = i;
      while (needs<R>()[missing] != Need::Required) ++missing;
      ORV_TRY(c.close_array());
      return c.error_here(fmt::format("invalid length {}, expected struct {} with {} elements", missing,
                                      RecordSpec<R>::name, positions));
    }
    return c.close_array();
  }
  std::bitset<n> seen;
  std::string key;
  for (bool first = true;; first = false) {
    auto more = c.next_key(key, first);
    if (!more) return std::move(more).take_error();
    if (!*more) break;
    std::size_t hit = 0;
    while (hit < n && keys<R>()[hit] != key) ++hit;
    if (hit == n) {
      ORV_TRY(c.colon());
      ORV_TRY(c.skip());
      continue;
    }
    if (seen[hit]) return c.error_here(fmt::format("duplicate field `{}`", key));
    seen[hit] = true;
    ORV_TRY(c.colon());
    Status st;
    with_field<R>(hit, [&](const auto& f) { st = read_text(c, out.*(f.member)); });
    ORV_TRY(st);
  }
  ORV_TRY(c.close_object());
  for (std::size_t i = 0; i < n; ++i) {
    if (needs<R>()[i] == Need::Required && !seen[i]) {
      return c.error_here(fmt::format("missing field `{}`", keys<R>()[i]));
    }
  }
  return {};
}

template <class T>
Status read_text(json::Cursor& c, T& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    return c.read_string(out);
  } else if constexpr (std::is_same_v<T, bool>) {
    return c.read_bool(out);
  } else if constexpr (std::is_integral_v<T>) {
    json::Number n;
    ORV_TRY(c.read_number(n, int_name<T>()));
    if (std::holds_alternative<double>(n.v)) {
      return c.error_here(fmt::format("invalid type: {}, expected {}", json::describe(n), int_name<T>()));
    }
    if (!fit(n, out)) {
      return c.error_here(fmt::format("invalid value: {}, expected {}", json::describe(n), int_name<T>()));
    }
    return {};
  } else if constexpr (is_optional<T>::value) {
    auto null = c.take_null();
    if (!null) return std::move(null).take_error();
    if (*null) {
      out.reset();
      return {};
    }
    typename T::value_type v{};
    ORV_TRY(read_text(c, v));
    out = std::move(v);
    return {};
  } else if constexpr (is_cow_vector<T>::value) {
    std::vector<typename T::value_type> items;
    ORV_TRY(read_text(c, items));
    out = std::move(items);
    return {};
  } else if constexpr (is_vector<T>::value) {
    ORV_TRY(c.open_array());
    out.clear();
    for (bool first = true;; first = false) {
      auto more = c.next_element(first);
      if (!more) return std::move(more).take_error();
      if (!*more) break;
      typename T::value_type v{};
      ORV_TRY(read_text(c, v));
      out.push_back(std::move(v));
    }
    return c.close_array();
  } else if constexpr (is_record<T>::value) {
    return read_record_fields(c, out);
  } else {
    static_assert(std::is_same_v<T, json::Value>, "unsupported field type");
    return c.read_any(&out);
  }
}

// ---- parsed values ----

std::string describe_value(const json::Value& v);

template <class T>
Status read_value(const json::Value& v, T& out);

template <class R>
Status read_record_from_value(const json::Value& v, R& out) {
  constexpr std::size_t n = field_count<R>;
  reset_record(out);
  if (v.is_array()) {
    constexpr std::size_t positions = positional_count<R>();
    if (v.size() > positions) {
      return fail(fmt::format("invalid length {}, expected fewer elements in array", v.size()));
    }
    constexpr std::size_t need = min_array_length<R>();
    if (v.size() < need) {
      return fail(fmt::format("invalid length {}, expected struct {} with {} elements", v.size(),
                              RecordSpec<R>::name, positions));
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
      Status st;
      with_field<R>(i, [&](const auto& f) { st = read_value(v[i], out.*(f.member)); });
      ORV_TRY(st);
    }
    return {};
  }
  if (!v.is_object()) return fail(fmt::format("invalid type: {}, expected struct {}", describe_value(v), RecordSpec<R>::name));
  // Members in key order, so the first failure is the first key in byte order.
  for (auto it = v.begin(); it != v.end(); ++it) {
    std::size_t hit = 0;
    while (hit < n && keys<R>()[hit] != it.key()) ++hit;
    if (hit == n) continue;
    Status st;
    with_field<R>(hit, [&](const auto& f) { st = read_value(it.value(), out.*(f.member)); });
    ORV_TRY(st);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (needs<R>()[i] == Need::Required && !v.contains(keys<R>()[i])) {
      return fail(fmt::format("missing field `{}`", keys<R>()[i]));
    }
  }
  return {};
}

template <class T>
Status read_value(const json::Value& v, T& out) {
  auto wrong = [&] { return fail(fmt::format("invalid type: {}, expected {}", describe_value(v), expectation<T>())); };
  if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) return wrong();
    out = v.get<std::string>();
    return {};
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) return wrong();
    out = v.get<bool>();
    return {};
  } else if constexpr (std::is_integral_v<T>) {
    if (!v.is_number_integer()) return wrong();
    json::Number num;
    if (v.is_number_unsigned()) num.v = v.get<std::uint64_t>();
    else num.v = v.get<std::int64_t>();
    if (!fit(num, out)) return fail(fmt::format("invalid value: {}, expected {}", json::describe(num), int_name<T>()));
    return {};
  } else if constexpr (is_optional<T>::value) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    typename T::value_type inner{};
    ORV_TRY(read_value(v, inner));
    out = std::move(inner);
    return {};
  } else if constexpr (is_cow_vector<T>::value) {
    std::vector<typename T::value_type> items;
    ORV_TRY(read_value(v, items));
    out = std::move(items);
    return {};
  } else if constexpr (is_vector<T>::value) {
    if (!v.is_array()) return wrong();
    out.clear();
    out.reserve(v.size());
    for (const auto& e : v) {
      typename T::value_type inner{};
      ORV_TRY(read_value(e, inner));
      out.push_back(std::move(inner));
    }
    return {};
  } else if constexpr (is_record<T>::value) {
    return read_record_from_value(v, out);
  } else {
    static_assert(std::is_same_v<T, json::Value>, "unsupported field type");
    out = v;
    return {};
  }
}

// ---- writing ----

template <class T>
void write_value(json::RecordWriter& w, const T& v);

// Writes no field itself: every field takes the ordinary form.
struct NoFieldWriter {};

// `custom` writes the value of each field whose type it can be called with, as
// custom(w, value); every other field takes the ordinary form.
template <class R, class Custom = NoFieldWriter>
void write_fields(json::RecordWriter& w, const R& r, Custom&& custom = {}) {
  w.begin_object();
  std::apply([&](const auto&... f) {
    auto one = [&](const auto& fd) {
      const auto& v = r.*(fd.member);
      using V = std::decay_t<decltype(v)>;
      if (fd.need == Need::OmitFalse || fd.need == Need::OmitZero) {
        if constexpr (std::is_arithmetic_v<V>) {
          if (!v) return;
        }
      }
      if (fd.need == Need::Local && v == V{}) return;
      w.key(fd.key);
      if constexpr (std::is_invocable_v<Custom&, json::RecordWriter&, const V&>) custom(w, v);
      else write_value(w, v);
    };
    (one(f), ...);
  }, RecordSpec<R>::fields);
  w.end_object();
}

template <class T>
void write_value(json::RecordWriter& w, const T& v) {
  if constexpr (std::is_same_v<T, std::string>) w.string(v);
  else if constexpr (std::is_same_v<T, bool>) w.boolean(v);
  else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) w.unsigned_integer(v);
  else if constexpr (std::is_integral_v<T>) w.integer(v);
  else if constexpr (is_optional<T>::value) {
    if (v) write_value(w, *v);
    else w.null();
  } else if constexpr (is_cow_vector<T>::value) {
    write_value(w, v.get());
  } else if constexpr (is_vector<T>::value) {
    w.begin_array();
    for (const auto& e : v) write_value(w, e);
    w.end_array();
  } else if constexpr (is_record<T>::value) {
    write_fields(w, v);
  } else {
    w.value(v);
  }
}

}  // namespace record_detail

// Reads one record from the whole of `text` (white space around it allowed, nothing else).
template <class R>
Result<R> read_record_text(std::string_view text) {
  json::Cursor c(text);
  R out{};
  ORV_TRY(record_detail::read_record_fields(c, out));
  ORV_TRY(c.finish());
  return out;
}

// Reads a record (or any field type) from a parsed value.
template <class T>
Result<T> read_record_value(const json::Value& v) {
  T out{};
  ORV_TRY(record_detail::read_value(v, out));
  return out;
}

template <class T>
Status read_text_value(json::Cursor& c, T& out) {
  return record_detail::read_text(c, out);
}

template <class R>
void write_record(json::RecordWriter& w, const R& r) {
  record_detail::write_value(w, r);
}

// The same, with `custom` writing the fields whose type it takes (see write_fields).
template <class R, class Custom>
void write_record_with(json::RecordWriter& w, const R& r, Custom&& custom) {
  record_detail::write_fields(w, r, custom);
}

template <class R>
std::string write_record_text(const R& r) {
  json::RecordWriter w;
  record_detail::write_value(w, r);
  return w.take();
}

}  // namespace orv
