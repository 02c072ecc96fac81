#pragma once
// The catalogue's records: cells, where an imported cell came from, and the families.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/record.hpp"

namespace orv {

struct CellSource {
  std::string repo;
  std::string path;
  std::string url;
  std::string license;
  std::uint64_t stars = 0;
  std::string commit;
  friend bool operator==(const CellSource&, const CellSource&) = default;
};

struct Cell {
  std::string id;
  std::string name;
  std::string tagline;
  std::string description;
  std::string category;  // a family key; not checked against the families
  std::vector<std::string> tags;
  std::string status;
  std::uint16_t hue = 0;
  std::vector<std::string> capabilities;
  std::string example;
  std::string model = "universal";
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
struct RecordSpec<CellSource> {
  static constexpr std::string_view name = "CellSource";
  static constexpr auto fields = std::make_tuple(
      field("repo", &CellSource::repo, Need::Required), field("path", &CellSource::path),
      field("url", &CellSource::url), field("license", &CellSource::license), field("stars", &CellSource::stars),
      field("commit", &CellSource::commit));
};

template <>
struct RecordSpec<Cell> {
  static constexpr std::string_view name = "Cell";
  static constexpr auto fields = std::make_tuple(
      field("id", &Cell::id, Need::Required), field("name", &Cell::name, Need::Required),
      field("tagline", &Cell::tagline, Need::Required), field("description", &Cell::description, Need::Required),
      field("category", &Cell::category, Need::Required), field("tags", &Cell::tags, Need::Required),
      field("status", &Cell::status, Need::Required), field("hue", &Cell::hue, Need::Required),
      field("capabilities", &Cell::capabilities), field("example", &Cell::example), field("model", &Cell::model),
      field("updatedAt", &Cell::updatedAt), field("source", &Cell::source));
};

template <>
struct RecordSpec<Family> {
  static constexpr std::string_view name = "Family";
  static constexpr auto fields = std::make_tuple(
      field("key", &Family::key, Need::Required), field("label", &Family::label, Need::Required),
      field("blurb", &Family::blurb, Need::Required), field("hue", &Family::hue, Need::Required));
};

}  // namespace orv
