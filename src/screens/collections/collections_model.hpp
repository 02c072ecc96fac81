#pragma once
// What the Collections screen counts and changes: pack figures, installing a pack, the user's
// own packs and the cells offered for a new one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalogue.hpp"
#include "screens/pieces/text_rules.hpp"
#include "store/records.hpp"

namespace orv::screens {

inline constexpr std::size_t kPackChipsShown = 6;

// 3 above 1180 points, 2 above 760, else 1.
int collections_columns(float width);

// Every entry of skillIds counts, duplicates included.
struct PackCounts {
  std::size_t total = 0;
  std::size_t installed = 0;
  std::size_t active = 0;  // installed, or a preset that is not muted
  friend bool operator==(const PackCounts&, const PackCounts&) = default;
};

PackCounts pack_counts(const Pack& pack, const std::vector<std::string>& presets, const Workspace& workspace);

// Installs each id the catalogue holds that is not a preset, reading the clock afresh for each;
// returns how many rows were added.
std::size_t install_pack_cells(Workspace& workspace, const CellCatalogue& catalogue,
                               const std::vector<std::string>& ids, const std::function<std::int64_t()>& now);

// Removes every custom pack with this id; catalogue collections are not in this list.
std::size_t delete_custom_packs(Workspace& workspace, std::string_view id);

// The installed cells the catalogue holds, by name.
std::vector<CellRow> installed_cell_rows(const CellCatalogue& catalogue, const Workspace& workspace);

// A click on a builder chip: appends an id that is not chosen, else takes out every copy.
void toggle_pack_selection(std::vector<std::string>& selection, std::string_view id);

// "pack-{now}", with "-2", "-3", … appended until no pack in `taken` has the id: two packs made in
// one millisecond, or on a clock before 1970, must not share an id, since deleting a pack removes
// every pack with its id.
std::string free_pack_id(std::int64_t now, const std::vector<Pack>& taken);

// The pack the builder creates from the typed name (trimmed) and the chosen ids, or none when
// either is empty.
std::optional<Pack> make_custom_pack(std::string_view typed_name, const std::vector<std::string>& selection,
                                     std::int64_t now, const std::vector<Pack>& taken);

// Why "Create pack" made nothing from this name and selection, or none when it can make a pack.
std::optional<std::string> create_pack_refusal(std::string_view typed_name, std::size_t selected);

// "+{}" for the cells beyond the six chips a card shows, or empty.
std::string more_cells_text(std::size_t total);

}  // namespace orv::screens
