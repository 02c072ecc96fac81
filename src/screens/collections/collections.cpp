#include "screens/collections/collections.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "core/unicode.hpp"
#include "mcp/selection_tools.hpp"
#include "screens/collections/collections_model.hpp"
#include "screens/pieces/control_pieces.hpp"
#include "screens/pieces/pieces.hpp"
#include "screens/pieces/text_rules.hpp"
#include "shell/app_state.hpp"
#include "shell/save_all.hpp"
#include "shell/shell.hpp"
#include "shell/theme.hpp"
#include "shell/widgets.hpp"

namespace orv {

namespace {

using screens::PackCounts;

std::int64_t wall_now(Ui& ui) { return std::max<std::int64_t>(ui.shell().clock().wall_ms(), 0); }

constexpr std::string_view kInstallAll = "Install all";

// What the cards asked for in this pass; carried out after the last card.
struct PackRequests {
  std::optional<std::vector<std::string>> install;
  std::optional<std::string> remove;
};

void pack_card_title(const Pack& pack, const PackCounts& counts, AppState& state, Ui& row) {
  const std::string active = fmt::format("{}/{} active", counts.active, counts.total);
  // The name gives way to the count beside it, however long the user made it.
  const float count_w = row.painter().layout_text(active, FontId::mono(9)).size.x;
  row.label_fit(pack.name, FontId::prop(14.5f), pc(Slot::Text),
                std::max(1.0f, row.available_width() - count_w - 2 * kItemSpacingX));
  row.right_to_left([&](Ui& rest) {
    const bool full = counts.active == counts.total;
    rest.label(active, FontId::mono(9), full ? state.theme_state.palette.accent() : pc(Slot::Faint));
  });
}

void pack_cell_chips(const Pack& pack, AppState& state, std::size_t total, Ui& row) {
  for (std::size_t k = 0; k < total && k < screens::kPackChipsShown; ++k) {
    if (const auto at = state.catalogue.index.find(pack.skillIds[k])) chip(row, state.catalogue.cells.name(*at));
  }
  const std::string more = screens::more_cells_text(total);
  // One piece: where the row wraps, the whole count goes to the next line.
  if (!more.empty()) row.label_nowrap(more, FontId::mono(9), pc(Slot::Faint));
}

void pack_actions(const PackCounts& counts, AppState& state, PackRequests& requests, const Pack& pack, Ui& row) {
  if (counts.installed < counts.total &&
      action_button(row, state.theme_state, kInstallAll, false).clicked) {
    requests.install = pack.skillIds;
  }
  if (pack.custom && danger_button(row, "Delete pack").clicked) requests.remove = pack.id;
}

// Lays the card out and returns the rectangle it took.
Rect pack_card(const Pack& pack, const PackCounts& counts, AppState& state, PackRequests& requests, Ui& col) {
  constexpr float kMargin = 14;
  BackgroundSlot slot(col.painter());
  const float x0 = col.max_rect().x0, x1 = col.max_rect().x1, y0 = col.cursor().y;
  Ui c = col.child(Rect{x0 + kMargin, y0 + kMargin, x1 - kMargin, col.max_rect().y1});
  c.set_width(std::max(0.0f, x1 - x0 - 2 * kMargin));

  c.horizontal([&](Ui& row) { pack_card_title(pack, counts, state, row); });
  c.space(3);
  c.label_lines(pack.description, FontId::prop(12), pc(Slot::Dim), 3);
  c.space(8);
  const float fraction =
      static_cast<float>(counts.active) / static_cast<float>(std::max<std::size_t>(counts.total, 1));
  screens::progress_bar(c, state.theme_state.palette.accent(), fraction, 3);
  c.space(4);
  c.label(fmt::format("{} installed here \xC2\xB7 {}", counts.installed, screens::count_text(counts.total, "cell", "cells")), FontId::mono(9),
          pc(Slot::Faint));
  c.space(10);
  c.horizontal([&](Ui& row) { pack_actions(counts, state, requests, pack, row); });
  c.space(6);
  c.horizontal_wrapped([&](Ui& row) { pack_cell_chips(pack, state, counts.total, row); });

  const float bottom = std::max(c.min_rect().y1, c.cursor().y - kItemSpacingY) + kMargin;
  const Rect outer{x0, y0, x1, std::max(bottom, y0 + 2 * kMargin)};
  slot.fill([&](const Painter& p) {
    p.rect_filled(outer, Rounding::same(16), pc(Slot::Surface1));
    p.rect_stroke(outer, Rounding::same(16), 1, pc(Slot::Line));
  });
  col.claim(outer);
  return outer;
}

}  // namespace

// What a card's look was made from, beyond the pack itself: the figures, where it lies and how
// much it may show, the colours and the atlas its texts were fitted with.
struct PackCardKey {
  std::string name, description;
  std::vector<std::string> skill_ids;
  bool custom = false;
  screens::PackCounts counts;
  Rect max, clip;
  float top = 0;
  Palette palette, theme_palette;
  bool compact = false;
  std::uint64_t fonts = 0;
  const void* catalogue = nullptr;
};

// A card as last laid out: the rectangle it took and the shapes it recorded.
struct PackCard {
  PackCardKey key;
  Rect outer;
  std::vector<Shape> shapes;  // when the pass recorded them
  KeptStretch drawn;          // when the pass drew into a list
  bool laid_out = false;
  bool at_rest = false;  // laid out with nothing pointed at, pressed or fading
  bool recorded = false;
};

struct PackCards {
  std::vector<PackCard> cards;  // by the card's place in the list
};

namespace {

// What is the same for every card of a pass.
struct PackCardLook {
  Palette palette, theme_palette;
  bool compact = false;
  std::uint64_t fonts = 0;
  const void* catalogue = nullptr;
};

PackCardLook pack_card_look(const AppState& state, const Painter& p) {
  return PackCardLook{active_palette(), state.theme_state.palette, state.theme_state.compact,
                      p.fonts() ? p.fonts()->generation() : 0, &state.catalogue};
}

// Whether the card was laid out from exactly this; compared in place, so that a pass at rest
// copies nothing.
bool same_key(const PackCardKey& k, const Pack& pack, const PackCounts& counts, const PackCardLook& look,
              const Ui& col) {
  return k.counts == counts && k.max == col.max_rect() && k.clip == col.painter().clip() && k.top == col.cursor().y &&
         k.custom == pack.custom && k.name == pack.name && k.description == pack.description &&
         k.skill_ids == pack.skillIds && k.palette == look.palette && k.theme_palette == look.theme_palette &&
         k.compact == look.compact && k.fonts == look.fonts && k.catalogue == look.catalogue;
}

PackCardKey pack_card_key(const Pack& pack, const PackCounts& counts, const PackCardLook& look, const Ui& col) {
  PackCardKey k;
  k.name = pack.name;
  k.description = pack.description;
  k.skill_ids = pack.skillIds;
  k.custom = pack.custom;
  k.counts = counts;
  k.max = col.max_rect();
  k.clip = col.painter().clip();
  k.top = col.cursor().y;
  k.palette = look.palette;
  k.theme_palette = look.theme_palette;
  k.compact = look.compact;
  k.fonts = look.fonts;
  k.catalogue = look.catalogue;
  return k;
}

// Whether nothing of a card can show: its rectangle, with room for the edges' smoothing, lies
// outside the clip.
bool off_clip(const Rect& o, const Rect& clip) {
  constexpr float kFringe = 4;
  return o.y1 + kFringe <= clip.y0 || o.y0 - kFringe >= clip.y1 || o.x1 + kFringe <= clip.x0 || o.x0 - kFringe >= clip.x1;
}

// Whether nothing about the pointer can change how a card looks: it is not on the card and no
// button is held.
bool pointer_leaves_alone(const Rect& outer, const Ui& col) {
  if (ImGui::IsAnyMouseDown()) return false;
  const std::optional<Vec2> pointer = col.shell().input().pointer;
  return !pointer || !outer.contains(*pointer);
}

// A card laid out from what it was laid out from before, at rest then and now, would give what
// it gave then: it is taken as it was. One that cannot show needs only its shapes; one on screen
// needs its list standing where it stood, so that copying its commands paints the same bytes.
bool take_card_as_it_was(const PackCard& card, const PackCounts& counts, Ui& col, bool same) {
  if (!same || !card.at_rest || !pointer_leaves_alone(card.outer, col)) return false;
  ShapeRecorder* rec = col.painter().recorder();
  if (rec && !card.recorded) return false;
  if (!off_clip(card.outer, col.painter().clip()) && col.painter().draw_list() && !card.drawn.paint_again(col.painter())) {
    return false;
  }
  if (rec) rec->add_shown(card.shapes);
  col.claim(card.outer);
  // The button's hover fade goes on as the button keeps it at rest, so that it fades in from
  // there once the card is laid out under the pointer.
  if (counts.installed < counts.total) col.shell().animate_bool(col.make_id(kInstallAll), false);
  return true;
}

void pack_card_grid(const std::vector<const Pack*>& packs, std::size_t first, AppState& state, PackRequests& requests,
                    std::span<Ui> cols) {
  if (!state.collections.pack_cards) state.collections.pack_cards = std::make_shared<PackCards>();
  std::vector<PackCard>& cards = state.collections.pack_cards->cards;
  if (cards.size() < packs.size()) cards.resize(packs.size());
  const PackCardLook look = pack_card_look(state, cols.empty() ? Painter() : cols.front().painter());
  for (std::size_t i = 0; i < cols.size() && first + i < packs.size(); ++i) {
    // Cards may be identical (one id twice, equal names): each acts on its own pack.
    const IdScope id(static_cast<int>(first + i));
    const Pack& pack = *packs[first + i];
    Ui& col = cols[i];
    PackCard& card = cards[first + i];
    const PackCounts counts = screens::pack_counts(pack, state.catalogue.presets, state.workspace);
    const bool same = card.laid_out && same_key(card.key, pack, counts, look, col);
    if (take_card_as_it_was(card, counts, col, same)) continue;
    // The key is what the card is laid out from, taken before it moves the column's cursor.
    if (!same) card.key = pack_card_key(pack, counts, look, col);
    ShapeRecorder* rec = col.painter().recorder();
    const std::size_t from = rec ? rec->own_count() : 0;
    const KeptStretch::Place drawn_from = KeptStretch::place(col.painter());
    card.outer = pack_card(pack, counts, state, requests, col);
    card.laid_out = true;
    const bool faded = counts.installed >= counts.total || col.shell().animate_bool(col.make_id(kInstallAll), false) == 0;
    card.at_rest = faded && pointer_leaves_alone(card.outer, col);
    card.recorded = card.at_rest && rec && !rec->shown_since(from);
    if (card.recorded) {
      card.shapes = rec->own_since(from);
    } else {
      card.shapes.clear();
    }
    if (!card.at_rest || !card.drawn.keep(col.painter(), drawn_from)) card.drawn.forget();
  }
}

void create_pack_button(AppState& state, Ui& row) {
  search_field(row, state.collections.pack_name, "Pack name", 240);
  const std::size_t n = state.collections.pack_selection.size();
  const bool ready = n >= 1 && !unicode::trim(state.collections.pack_name).empty();
  if (!ready) {
    // A click that cannot make a pack says why, until the name and the selection allow one.
    if (action_button(row, state.theme_state, "Create pack", false).clicked)
      state.collections.pack_create_refused = true;
    return;
  }
  state.collections.pack_create_refused = false;
  if (!action_button(row, state.theme_state, fmt::format("Create pack ({})", n), true).clicked) return;
  const std::int64_t now = wall_now(row);
  std::optional<Pack> pack =
      screens::make_custom_pack(state.collections.pack_name, state.collections.pack_selection, now,
                                all_packs(state.catalogue.packs, state.workspace.customPacks));
  if (!pack) return;
  state.workspace.customPacks.push_back(std::move(*pack));
  state.collections.pack_name.clear();
  state.collections.pack_selection.clear();
  state.dirty = true;
  save_all(state);
}

void pack_builder_chips(const std::vector<screens::CellRow>& rows, AppState& state, Ui& row) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const IdScope id(static_cast<int>(i));  // two cells may share a name
    const auto& sel = state.collections.pack_selection;
    const bool selected = std::find(sel.begin(), sel.end(), rows[i].id) != sel.end();
    if (pill_choice(row, state.theme_state, rows[i].name, selected).clicked) {
      screens::toggle_pack_selection(state.collections.pack_selection, rows[i].id);
    }
  }
}

void builder_card(AppState& state, Ui& ui) {
  card(ui, state.theme_state, "build your own pack", [&](Ui& c) {
    c.label("Select cells below, give the list a name, and it joins the catalogue of this workspace.",
            FontId::prop(12), pc(Slot::Dim));
    c.space(8);
    c.horizontal([&](Ui& row) { create_pack_button(state, row); });
    if (state.collections.pack_create_refused) {
      if (auto why =
              screens::create_pack_refusal(state.collections.pack_name, state.collections.pack_selection.size())) {
        screens::action_error_line(c, *why, kWarning);
      }
    }
    c.space(10);
    const std::vector<screens::CellRow> rows = screens::installed_cell_rows(state.catalogue, state.workspace);
    if (rows.empty()) {
      c.label("Install a few cells and they become selectable here.", FontId::prop(12), pc(Slot::Faint));
    } else {
      c.horizontal_wrapped([&](Ui& row) { pack_builder_chips(rows, state, row); });
    }
  });
}

}  // namespace

void collections_page(AppState& state, Ui& ui) {
  const ThemeState& theme = state.theme_state;
  screen_header(ui, theme.palette.accent(), "packs", "Collections",
                "A pack is a shortlist, not an install. The figures beside each pack are counted from this workspace.");
  // The catalogue's packs, then the workspace's own, as `all_packs` lists them; the cards only
  // ask, and what they ask for is done after the last of them.
  std::vector<const Pack*> packs;
  packs.reserve(state.catalogue.packs.size() + state.workspace.customPacks.size());
  for (const Pack& p : state.catalogue.packs) packs.push_back(&p);
  for (const Pack& p : state.workspace.customPacks) packs.push_back(&p);
  const int columns = screens::collections_columns(ui.available_width());
  PackRequests requests;
  for (std::size_t first = 0; first < packs.size(); first += static_cast<std::size_t>(columns)) {
    ui.columns(columns, [&](std::span<Ui> cols) { pack_card_grid(packs, first, state, requests, cols); });
    ui.space(16);
  }
  if (requests.install) {
    screens::install_pack_cells(state.workspace, state.catalogue, *requests.install, [&] { return wall_now(ui); });
    state.dirty = true;
    save_all(state);
  }
  if (requests.remove) {
    screens::delete_custom_packs(state.workspace, *requests.remove);
    state.dirty = true;
    save_all(state);
  }
  builder_card(state, ui);
}

}  // namespace orv
