/*
 * Defines plain structs that own their strings, and gives each a RecordSpec that ties document
 * keys to members and marks which keys are required. The structs hold the values and the specs
 * describe them, so a new document field needs both a member and an entry in the matching spec.
 */
#pragma once
// The cell records as the catalogue documents hold them, with texts of their own: what the
// document reader fills before the image is laid out. Not part of the catalogue's interface.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/record.hpp"

namespace orv::catalog_detail {

struct CellSourceRecord {
  std::string repo;
  std::string path;
  std::string url;
  std::string license;
  std::uint64_t stars = 0;
  std::string commit;
};

// Has the same fields as Cell, with owning strings and vectors in place of views.
struct CellRecord {
  std::string id;
  std::string name;
  std::string tagline;
  std::string description;
  std::string category;
  std::vector<std::string> tags;
  std::string status;
  std::uint16_t hue = 0;
  std::vector<std::string> capabilities;
  std::string example;
  std::string model = "universal";
  std::int64_t updatedAt = 0;
  // Empty means the cell names no source, which differs from a source with blank fields.
  std::optional<CellSourceRecord> source;
};

}  // namespace orv::catalog_detail

namespace orv {

// Only repo is required once a source is given.
template <>
struct RecordSpec<catalog_detail::CellSourceRecord> {
  using R = catalog_detail::CellSourceRecord;
  static constexpr std::string_view name = "CellSource";
  static constexpr auto fields = std::make_tuple(
      field("repo", &R::repo, Need::Required), field("path", &R::path), field("url", &R::url),
      field("license", &R::license), field("stars", &R::stars), field("commit", &R::commit));
};

template <>
struct RecordSpec<catalog_detail::CellRecord> {
  using R = catalog_detail::CellRecord;
  static constexpr std::string_view name = "Cell";
  // The keys from id to hue are required. Those from capabilities on are optional, and their
  // members have usable defaults above, such as "universal" for model.
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id, Need::Required), field("name", &R::name, Need::Required),
      field("tagline", &R::tagline, Need::Required), field("description", &R::description, Need::Required),
      field("category", &R::category, Need::Required), field("tags", &R::tags, Need::Required),
      field("status", &R::status, Need::Required), field("hue", &R::hue, Need::Required),
      field("capabilities", &R::capabilities), field("example", &R::example), field("model", &R::model),
      field("updatedAt", &R::updatedAt), field("source", &R::source));
};

}  // namespace orv
