#include "shell/texts_arrived.hpp"

#include <cstring>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "control/records.hpp"
#include "shell/app_state.hpp"
#include "shell/fonts.hpp"
#include "store/records.hpp"

namespace orv {

namespace {

// Every text a record holds, handed to `fn` in the order its stored form writes them. The walk
// follows the record declarations the writer follows, so a field a record gains is met here
// as well, and the stored form writes each text as UTF-8 as it stands: the code points outside
// ASCII are those of the written text, without writing it.
template <class F>
void each_value_text(const json::Value& v, F& fn) {
  if (v.is_string()) {
    fn(std::string_view(v.get_ref<const std::string&>()));
  } else if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      fn(std::string_view(it.key()));
      each_value_text(it.value(), fn);
    }
  } else if (v.is_array()) {
    for (const auto& e : v) each_value_text(e, fn);
  }
}

template <class T, class F>
void each_text(const T& v, F& fn) {
  if constexpr (std::is_same_v<T, std::string>) {
    fn(std::string_view(v));
  } else if constexpr (std::is_arithmetic_v<T>) {
  } else if constexpr (is_optional<T>::value) {
    if (v) each_text(*v, fn);
  } else if constexpr (is_cow_vector<T>::value) {
    each_text(v.get(), fn);
  } else if constexpr (is_vector<T>::value) {
    for (const auto& e : v) each_text(e, fn);
  } else if constexpr (is_record<T>::value) {
    std::apply([&](const auto&... f) { (each_text(v.*(f.member), fn), ...); }, RecordSpec<T>::fields);
  } else {
    static_assert(std::is_same_v<T, json::Value>, "a stored field of a type the walk does not know");
    each_value_text(v, fn);
  }
}

template <class F>
void each_stored_text(const AppState& state, F&& fn) {
  each_text(state.workspace, fn);
  each_text(state.control, fn);
}

// Where the first byte outside ASCII of `s` lies, or its size: eight bytes at a time, as
// nearly every stored text is ASCII throughout.
std::size_t ascii_prefix(std::string_view s) {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t block;
    std::memcpy(&block, s.data() + i, 8);
    if (block & 0x8080808080808080ull) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

}  // namespace

std::vector<char32_t> stored_code_points(const AppState& state) {
  std::vector<char32_t> out;
  std::unordered_set<char32_t> seen;
  each_stored_text(state, [&](std::string_view s) { add_code_points(s.substr(ascii_prefix(s)), seen, out); });
  return out;
}

void texts_arrived(const AppState& state, FontRegistry& fonts) {
  each_stored_text(state, [&](std::string_view s) {
    const std::size_t plain = ascii_prefix(s);
    if (plain < s.size()) fonts.want(s.substr(plain));
  });
}

}  // namespace orv
