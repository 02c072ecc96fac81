#pragma once
// The catalogue's records: cells, where an imported cell came from, and the families.
//
// A cell's texts are views into the catalogue's storage (the image compiled into the program, or
// the one a run-time build made); they stay valid as long as the catalogue that holds the cell.
// Every text there is followed by a NUL byte, so `c_str()` is safe on them.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "core/record.hpp"

namespace orv {

// A read-only text of the catalogue: a string view that also converts to std::string where
// code needs its own copy.
struct Text : std::string_view {
  using std::string_view::string_view;
  constexpr Text() = default;
  constexpr Text(std::string_view s) : std::string_view(s) {}
  Text(const std::string& s) : std::string_view(s) {}
  operator std::string() const { return std::string(data(), size()); }
  std::string str() const { return std::string(data(), size()); }
  // Only for texts that are NUL-terminated: the catalogue's own, and literals.
  const char* c_str() const { return data(); }

  friend std::string operator+(const Text& a, const Text& b) { return a.str().append(b); }
  friend std::string operator+(const Text& a, const std::string& b) { return a.str().append(b); }
  friend std::string operator+(const Text& a, const char* b) { return a.str().append(b); }
  friend std::string operator+(const std::string& a, const Text& b) { return std::string(a).append(b); }
  friend std::string operator+(std::string&& a, const Text& b) { return std::move(a.append(b)); }
  friend std::string operator+(const char* a, const Text& b) { return std::string(a).append(b); }
};

// A read-only list of catalogue texts (tags, capabilities).
class TextList {
 public:
  using value_type = Text;
  using const_iterator = const Text*;
  using iterator = const Text*;
  using size_type = std::size_t;

  constexpr TextList() = default;
  constexpr TextList(std::span<const Text> items) : items_(items) {}

  const Text* begin() const { return items_.data(); }
  const Text* end() const { return items_.data() + items_.size(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const Text& operator[](std::size_t i) const { return items_[i]; }
  const Text& front() const { return items_.front(); }
  const Text& back() const { return items_.back(); }

  std::vector<std::string> to_vector() const { return std::vector<std::string>(begin(), end()); }
  operator std::vector<std::string>() const { return to_vector(); }

  friend bool operator==(const TextList& a, const TextList& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }
  friend bool operator==(const TextList& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](std::string_view x, std::string_view y) { return x == y; });
  }

 private:
  std::span<const Text> items_;
};

struct CellSource {
  Text repo;
  Text path;
  Text url;
  Text license;
  std::uint64_t stars = 0;
  Text commit;
  friend bool operator==(const CellSource&, const CellSource&) = default;
};

struct Cell {
  Text id;
  Text name;
  Text tagline;
  Text description;
  Text category;  // a family key; not checked against the families
  TextList tags;
  Text status;
  std::uint16_t hue = 0;
  TextList capabilities;
  Text example;
  Text model = "universal";
  std::int64_t updatedAt = 0;
  std::optional<CellSource> source;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Family {
  std::string key;
  std::string label;
  std::string blurb;
  std::uint16_t hue = 0;
  friend bool operator==(const Family&, const Family&) = default;
};

template <>
struct RecordSpec<Family> {
  static constexpr std::string_view name = "Family";
  static constexpr auto fields = std::make_tuple(
      field("key", &Family::key, Need::Required), field("label", &Family::label, Need::Required),
      field("blurb", &Family::blurb, Need::Required), field("hue", &Family::hue, Need::Required));
};

}  // namespace orv

template <>
struct fmt::formatter<orv::Text> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const orv::Text& t, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(std::string_view(t), ctx);
  }
};
