#include "screens/brain/brain.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/find_by_id.hpp"
#include "core/unicode.hpp"
#include "mcp/brain_tools.hpp"
#include "platform/env.hpp"
#include "screens/brain/idea_graph_layout.hpp"
#include "screens/brain/note_rows.hpp"
#include "screens/pieces/text_rules.hpp"
#include "shell/app_state.hpp"
#include "shell/note_draft.hpp"
#include "shell/prompt_keys.hpp"
#include "shell/save_all.hpp"
#include "shell/shell.hpp"
#include "shell/widgets.hpp"
#include "store/brain.hpp"

namespace orv {

namespace {

constexpr float kColumnMinHeight = 452.0f;
constexpr float kColumnGap = 16.0f;
constexpr int kBacklinkLines = 3;
// Columns reach down as far as their cards need; the row claims what they used.
constexpr float kOpenHeight = 1.0e6f;

constexpr std::string_view kUnsavedText = "The editor holds text that is not saved.";
constexpr std::string_view kConflict =
    "Another writer changed this note since you opened it. Keep their text, or save yours in its place?";
constexpr std::string_view kSaveReplaces =
    "Another writer changed this note since you opened it; saving puts your text in its place.";
constexpr std::string_view kNeedsTitle = "Give the note a title to save it.";
// Said after the graph's statistics while its worker still moves the nodes.
constexpr std::string_view kStillComputing = " \xC2\xB7 positions still being computed\xE2\x80\xA6";

std::int64_t now_ms(Ui& ui) { return std::max<std::int64_t>(ui.shell().clock().wall_ms(), 0); }

// A column of the row: its own region from the row's cursor, claimed at least 452 high.
template <class F>
void column(Ui& row, float width, F&& draw) {
  const Vec2 at = row.cursor();
  Ui col = row.child(Rect{at.x, at.y, at.x + width, at.y + kOpenHeight});
  draw(col);
  const float bottom = std::max(col.min_rect().y1, at.y + kColumnMinHeight);
  row.claim(Rect{at.x, at.y, at.x + width, bottom});
}

void note_list_row(AppState& state, Ui& ui, const Note& note) {
  const Response r = ui.allocate({ui.available_width(), 24}, Sense::Click, ui.make_id("row"));
  const Painter& p = ui.painter();
  const bool selected = state.brain.selected_note == note.id;
  if (selected) {
    p.rect_filled(r.rect, Rounding::same(8), with_alpha(state.theme_state.palette.accent(), 22));
  } else if (r.hovered) {
    p.rect_filled(r.rect, Rounding::same(8), pc(Slot::Surface2));
  }
  const float w = r.rect.width();
  const std::string right = note_row_right_text(note, w);
  const TitleBudget budget = note_title_budget(w, right);
  const Rect title_clip = Rect{r.rect.x0, r.rect.y0, r.rect.x0 + budget.clip_width, r.rect.y1}.intersect(p.clip());
  const FontId title_font = FontId::prop(12.5f);
  std::string title = screens::truncate_chars(note.title, budget.max_chars);
  // The character budget assumes Latin widths; wider glyphs (CJK) are cut to the clip instead,
  // so the "…" that says the title goes on stays in view.
  if (p.layout_text(title, title_font).size.x > budget.clip_width) {
    title = p.fit_text(note.title, title_font, budget.clip_width);
  }
  p.with_clip(title_clip)
      .text(r.rect.left_center(), Align2::left_center(), title, title_font, note.stub ? pc(Slot::Faint) : pc(Slot::Text));
  p.text(r.rect.right_center(), Align2::right_center(), right, FontId::mono(8.5f), pc(Slot::Faint));
  if (r.clicked) leave_note_draft(state, note.id);
}

void save_note_buttons(AppState& state, Ui& ui) {
  ui.horizontal([&](Ui& row) {
    if (action_button(row, state.theme_state, state.brain.selected_note ? "Save note" : "Write note", true).clicked) {
      save_note_clicked(state, now_ms(ui));
    }
    if (!state.brain.selected_note || state.brain.note_conflict_asked) return;
    if (action_button(row, state.theme_state, "New", false).clicked) {
      leave_note_draft(state, std::nullopt);
      return;
    }
    if (danger_button(row, "Delete").clicked) {
      const std::string id = *state.brain.selected_note;
      auto& notes = state.workspace.notes.edit();
      notes.erase(std::remove_if(notes.begin(), notes.end(), [&](const Note& n) { return n.id == id; }), notes.end());
      clear_editor(state);
      state.dirty = true;
      save_all(state);
    }
  });
}

void warning_lines(Ui& ui, std::initializer_list<std::string_view> lines) {
  for (const std::string_view line : lines) {
    if (line.empty()) continue;
    ui.label_wrapped(line, FontId::prop(12), kWarning);
    ui.space(6);
  }
}

// Asked in place of the buttons while a step away from unsaved text waits.
void leave_prompt(AppState& state, Ui& ui) {
  const bool needs_title = state.brain.note_draft_block == BrainFields::DraftBlock::NeedsTitle;
  warning_lines(ui, {kUnsavedText, note_draft_conflicted(state) ? kSaveReplaces : "", needs_title ? kNeedsTitle : ""});
  ui.horizontal([&](Ui& row) {
    std::optional<DraftAnswer> answer;
    const PromptKeys keys(state, row, "note-leave", {3, 0, 2});
    if (keys.picked(row, 0, action_button(row, state.theme_state, "Save", true))) answer = DraftAnswer::Save;
    if (keys.picked(row, 1, danger_button(row, "Discard"))) answer = DraftAnswer::Discard;
    if (keys.picked(row, 2, action_button(row, state.theme_state, "Keep editing", false))) {
      answer = DraftAnswer::KeepEditing;
    }
    if (answer) answer_note_leave(state, *answer, now_ms(row));
  });
}

// Asked in place of the buttons when "Save note" met another writer's change of the note.
void conflict_prompt(AppState& state, Ui& ui) {
  warning_lines(ui, {kConflict});
  ui.horizontal([&](Ui& row) {
    const PromptKeys keys(state, row, "note-conflict", {3, 1, 2});
    if (keys.picked(row, 0, action_button(row, state.theme_state, "Keep the other text", false))) {
      keep_other_text(state);
      return;
    }
    if (keys.picked(row, 1, action_button(row, state.theme_state, "Save my text", true))) {
      save_own_text(state, now_ms(row));
      return;
    }
    if (keys.picked(row, 2, action_button(row, state.theme_state, "Keep editing", false))) {
      state.brain.note_conflict_asked = false;
    }
  });
}

void backlinks_line(AppState& state, Ui& ui) {
  if (!state.brain.selected_note) return;
  const Note* open = find_by_id(state.workspace.notes, *state.brain.selected_note);
  if (!open) return;
  const std::vector<std::string> titles = backlinks(state.workspace.notes, open->title);
  if (titles.empty()) return;
  std::string joined;
  for (std::size_t i = 0; i < titles.size(); ++i) joined += (i ? " \xC2\xB7 " : "") + titles[i];
  ui.space(8);
  kicker_label(ui, "backlinks", pc(Slot::Faint));
  ui.space(2);
  // A note linked from many, or from long titles: a few lines, the rest on hover.
  ui.label_lines(joined, FontId::prop(12), pc(Slot::Dim), kBacklinkLines);
}

void body_field(AppState& state, Ui& ui) {
  constexpr float kFont = 12.5f;
  TextEditOptions o;
  o.id = "note-body";
  o.font = FontId::prop(kFont);
  o.height = 5 * kFont + 2 * kButtonPaddingY;
  const Response r = ui.text_edit_multiline(state.brain.note_body, o);
  // The toolkit's multi-line edit shows no hint of its own.
  if (state.brain.note_body.empty() && !r.has_focus) {
    ui.painter().text({r.rect.x0 + kButtonPaddingX, r.rect.y0 + kButtonPaddingY}, Align2::left_top(),
                      "Write the idea. [[A title]] draws an edge.", o.font, pc(Slot::Faint));
  }
}

}  // namespace

void brain_page(AppState& state, Ui& ui) {
  follow_open_note(state);
  screen_header(ui, state.theme_state.palette.accent(), "second brain", "Brain",
                "Notes are ideas; links are the threads between them. A title that does not exist yet becomes a stub, "
                "so the graph always keeps a place for the next thought.");
  const bool wide = ui.available_width() > 720.0f;
  ui.horizontal_top([&](Ui& row) { brain_layout(row, wide, state); });
  if (!wide) {
    ui.space(16);
    note_editor(state, ui);
  }
}

void brain_layout(Ui& row, bool wide, AppState& state) {
  const float w = row.available_width();
  const float graph_width = wide ? 0.48f * w : w;
  column(row, graph_width, [&](Ui& col) { brain_graph_view(graph_width, state, col); });
  if (!wide) return;
  row.space(kColumnGap);
  const float editor_width = row.available_width();
  column(row, editor_width, [&](Ui& col) { note_editor(state, col); });
}

void note_editor(AppState& state, Ui& ui) {
  card(ui, state.theme_state, "notes", [&](Ui& c) {
    // Nothing changes the notes while the list draws: a row's click only opens its note.
    const std::vector<Note>& notes = state.workspace.notes;
    const float needed = notes.empty() ? 0.0f : 24.0f * notes.size() + kItemSpacingY * (notes.size() - 1);
    const float height = std::min(needed, note_list_max_height(notes.size()));
    const Rect list = c.allocate_rect({c.available_width(), height});
    c.scroll_area("##note-list", list, [&](Ui& content) {
      // Rows scrolled out of view only keep their place, all of them before and all after the
      // shown ones in one claim each: a pass costs the rows it shows, not the notes there are.
      const Rect& view = content.painter().clip();
      const float step = 24 + kItemSpacingY;
      // How many rows start above y (or at y too).
      const auto rows_above = [&](float y, bool at_too) {
        const float at = (y - content.cursor().y) / step;
        const float r = at_too ? std::floor(at) + 1 : std::ceil(at);
        return r <= 0 ? std::size_t{0} : std::min(notes.size(), static_cast<std::size_t>(r));
      };
      const auto keep_place = [&](std::size_t rows) {
        if (rows > 0) content.allocate_rect({content.available_width(), step * static_cast<float>(rows) - kItemSpacingY});
      };
      // A row shows when it starts at most its height above the view and not below it.
      const std::size_t first = rows_above(view.y0 - 24, false);
      const std::size_t last = std::max(first, rows_above(view.y1, true));
      keep_place(first);
      for (std::size_t i = first; i < last; ++i) {
        IdScope guard(notes[i].id);
        note_list_row(state, content, notes[i]);
      }
      keep_place(notes.size() - last);
    });
    c.space(10);
    section_divider(c, state.theme_state);
    c.space(10);
    kicker_label(c, state.brain.selected_note ? "edit note" : "new note", state.theme_state.palette.accent());
    c.space(6);
    if (state.brain.brain_notice && !state.brain.note_conflict_asked) {
      c.label_wrapped(*state.brain.brain_notice, FontId::prop(12), pc(Slot::Dim));
      c.space(6);
    }
    search_field(c, state.brain.note_title, "Title", c.available_width());
    c.space(6);
    body_field(state, c);
    c.space(6);
    search_field(c, state.brain.note_tags, "tags, comma separated", c.available_width());
    c.space(8);
    if (state.brain.note_leave) {
      leave_prompt(state, c);
    } else if (state.brain.note_conflict_asked) {
      conflict_prompt(state, c);
    } else {
      save_note_buttons(state, c);
    }
    backlinks_line(state, c);
  });
}

// A node's label as it would be drawn: its text, where its middle goes and its box.
struct NodeLabel {
  std::string text;
  Vec2 centre;
  Rect box;
};

// The labels the graph draws. Where every title fits, every node has its label; where they would
// cover one another, a label is drawn only where it overlaps none drawn before it, the open note's
// first, then its neighbours', then the best linked. While the positions are still being computed
// only the open note's label shows: the start positions would put every other one in a ring.
struct GraphLabels {
  std::vector<NodeLabel> at;  // node i's label, when it is drawn
  std::vector<bool> shown;
  std::size_t drawn = 0, overlapping = 0;
};

// The colours the graph was painted in (GraphPicture keeps them).
struct GraphColours {
  Rgba accent, surface3, line, faint, dim;
  friend bool operator==(const GraphColours&, const GraphColours&) = default;
};

namespace {

// Whether the idea graph is painted afresh on every pass instead of through its kept picture:
// the reference the picture must equal, pixel for pixel.
bool graph_painted_every_pass() {
  static const bool every_pass = platform::get_env("ORVELANT_GRAPH_PICTURE").value_or("") == "0";
  return every_pass;
}

GraphColours graph_colours(const AppState& state) {
  return {state.theme_state.palette.accent(), pc(Slot::Surface3), pc(Slot::Line), pc(Slot::Faint), pc(Slot::Dim)};
}

constexpr FontId kLabelFont = FontId::prop(10);
// A node's label from data is cut with "…" to this width; the whole title shows on hover.
constexpr float kLabelMaxWidth = 160;

std::string node_label(const Painter& p, const Note& n) { return p.fit_text(n.title, kLabelFont, kLabelMaxWidth); }

// Node i's label, moved in from the area's sides so that it shows whole.
NodeLabel node_label_at(const Painter& p, const GraphLayout& g, const std::vector<Note>& notes, std::size_t i,
                        const Rect& a) {
  NodeLabel l{node_label(p, notes[i]), {}, {}};
  const Vec2 q{a.x0 + g.positions[i].x, a.y0 + g.positions[i].y};
  const Vec2 size = p.layout_text(l.text, kLabelFont).size;
  const float half = size.x / 2;
  constexpr float kInset = 4;
  const float x = a.width() > 2 * (half + kInset) ? std::clamp(q.x, a.x0 + half + kInset, a.x1 - half - kInset) : q.x;
  const float y = q.y + label_offset(i, q.y, a.y0);
  l.centre = {x, y};
  l.box = Rect{x - half, y - size.y / 2, x + half, y + size.y / 2};
  return l;
}

GraphLabels graph_labels(const Painter& p, const GraphLayout& g, const std::vector<Note>& notes, const Rect& a,
                         const std::optional<std::string>& selected, bool computing) {
  GraphLabels out;
  const std::size_t n = std::min(g.positions.size(), notes.size());
  std::optional<std::size_t> open;
  if (selected) {
    if (const Note* o = find_by_id(notes, *selected)) open = static_cast<std::size_t>(o - notes.data());
  }
  out.at.resize(n);
  out.shown.assign(n, false);
  if (computing) {
    if (open && *open < n) {
      out.at[*open] = node_label_at(p, g, notes, *open, a);
      out.shown[*open] = true;
    }
  } else {
    std::vector<LabelBox> boxes(n);
    for (std::size_t i = 0; i < n; ++i) {
      out.at[i] = node_label_at(p, g, notes, i, a);
      const Rect& b = out.at[i].box;
      boxes[i] = {b.x0, b.y0, b.x1, b.y1};
    }
    out.shown = labels_that_fit(boxes, label_order(g, open && *open < n ? open : std::nullopt));
  }
  std::vector<LabelBox> drawn;
  for (std::size_t i = 0; i < n; ++i) {
    if (!out.shown[i]) {
      out.at[i] = {};
      continue;
    }
    const Rect& b = out.at[i].box;
    drawn.push_back({b.x0, b.y0, b.x1, b.y1});
  }
  out.drawn = drawn.size();
  out.overlapping = overlapping_boxes(drawn);
  return out;
}

// Node i: its disc and its ring. `p` paints clipped to the area.
void paint_node(const Painter& p, const GraphLayout& g, const std::vector<Note>& notes, std::size_t i, const Rect& a,
                const GraphColours& c, const std::optional<std::string>& selected) {
  const Note& n = notes[i];
  const Vec2 q{a.x0 + g.positions[i].x, a.y0 + g.positions[i].y};
  const float r = node_radius(n.stub);
  const bool open = selected == n.id;
  p.circle_filled(q, r, n.stub ? c.surface3 : open ? c.accent : with_alpha(c.accent, 170));
  p.circle_stroke(q, r + 4, 1, open ? with_alpha(c.accent, 110) : c.line);
}

void paint_label(const Painter& p, const Note& n, const NodeLabel& label, const GraphColours& c) {
  p.text(label.centre, Align2::center(), label.text, kLabelFont, n.stub ? c.faint : c.dim);
}

const NodeLabel* label_of(const GraphLabels& labels, std::size_t i) {
  return i < labels.shown.size() && labels.shown[i] ? &labels.at[i] : nullptr;
}

// Every edge, every node in note order, then the labels drawn, in note order too, over the
// nodes: a label under a later node's disc would be lost. At tens of thousands of nodes the
// commands run to hundreds of MB: the list is grown once, ahead, by what the first edge, the
// first node and the labels take, instead of being copied again at every growth.
void paint_graph(const Painter& p, const GraphLayout& g, const std::vector<Note>& notes, const Rect& a,
                 const GraphColours& c, const std::optional<std::string>& selected, const GraphLabels& labels) {
  const auto at = [&](std::size_t i) { return Vec2{a.x0 + g.positions[i].x, a.y0 + g.positions[i].y}; };
  const auto since = [&](Painter::DrawnCount before) {
    const Painter::DrawnCount now = p.drawn();
    return Painter::DrawnCount{now.vertices - before.vertices, now.indices - before.indices};
  };
  for (std::size_t k = 0; k < g.edges.size(); ++k) {
    const Painter::DrawnCount before = p.drawn();
    const GraphEdge& e = g.edges[k];
    const bool faint = notes[e.from].stub || notes[e.to].stub;
    p.line(at(e.from), at(e.to), 1, with_alpha(c.accent, faint ? 40 : 80));
    if (k == 0) {
      const Painter::DrawnCount one = since(before);
      const std::size_t rest = g.edges.size() - 1;
      p.reserve_more({one.vertices * rest, one.indices * rest});
    }
  }
  // A label takes at most four vertices and six indices a byte (spaces take none), and asks
  // for room for all of its bytes before it gives back what it did not use.
  const auto label_bytes = [](const std::string& t) {
    return static_cast<std::size_t>(std::count_if(t.begin(), t.end(), [](char ch) { return ch != ' '; }));
  };
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const Painter::DrawnCount before = p.drawn();
    paint_node(p, g, notes, i, a, c, selected);
    if (i == 0) {
      const Painter::DrawnCount disc = since(before);
      std::size_t bytes = 0, longest = 0;
      for (std::size_t j = 0; j < notes.size(); ++j) {
        if (!label_of(labels, j)) continue;
        bytes += label_bytes(labels.at[j].text);
        longest = std::max(longest, labels.at[j].text.size());
      }
      const std::size_t rest = notes.size() - 1;
      p.reserve_more({disc.vertices * rest + 4 * (bytes + longest), disc.indices * rest + 6 * (bytes + longest)});
    }
  }
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (const NodeLabel* l = label_of(labels, i)) paint_label(p, notes[i], *l, c);
  }
}

// The items of a picture painted in parts: each edge, each node and each node's place for a label.
std::size_t graph_items(const GraphLayout& g, const std::vector<Note>& notes) { return g.edges.size() + 2 * notes.size(); }

// What one part of a picture painted in parts may hold, in indices: about 100,000 triangles,
// which the software renderer takes some tens of milliseconds over, so passes keep answering
// while a graph of tens of thousands of nodes comes in.
constexpr std::size_t kPartIndices = 300000;

// Paints the graph's items from `next` on (every edge, every node, then the labels drawn, as
// `paint_graph` does) until the part holds `kPartIndices`; gives where the next part starts.
std::size_t paint_graph_part(const Painter& p, const GraphLayout& g, const std::vector<Note>& notes, const Rect& a,
                             const GraphColours& c, const std::optional<std::string>& selected,
                             const GraphLabels& labels, std::size_t next) {
  const std::size_t edges = g.edges.size(), nodes = notes.size(), items = graph_items(g, notes);
  const Painter::DrawnCount start = p.drawn();
  for (; next < items && p.drawn().indices - start.indices < kPartIndices; ++next) {
    if (next < edges) {
      const GraphEdge& e = g.edges[next];
      const bool faint = notes[e.from].stub || notes[e.to].stub;
      p.line({a.x0 + g.positions[e.from].x, a.y0 + g.positions[e.from].y},
             {a.x0 + g.positions[e.to].x, a.y0 + g.positions[e.to].y}, 1, with_alpha(c.accent, faint ? 40 : 80));
    } else if (next < edges + nodes) {
      paint_node(p, g, notes, next - edges, a, c, selected);
    } else if (const NodeLabel* l = label_of(labels, next - edges - nodes)) {
      paint_label(p, notes[next - edges - nodes], *l, c);
    }
  }
  return next;
}

}  // namespace

// The idea graph as last painted, and what it was painted from: the layout's version, where
// the area and its clip were, the colours, the open note and the font atlas.
struct GraphPicture {
  KeptPicture picture;
  std::uint64_t layout_version = 0;
  Rect area, clip;
  GraphColours colours;
  std::optional<std::string> selected;
  std::uint64_t fonts = 0;
  const GraphLayoutCache* cache = nullptr;
  GraphLabels labels;
  bool painted = false;
  std::size_t next = 0;  // the next item of the graph to paint, while the picture comes in parts
};

void brain_graph_view(float column_width, AppState& state, Ui& ui) {
  ui.set_width(column_width);
  card(ui, state.theme_state, "idea graph", [&](Ui& c) {
    // Nothing changes the notes while the card draws (a node click acts after the drawing).
    const std::vector<Note>& notes = state.workspace.notes;
    const Response area = c.allocate({c.available_width(), kGraphAreaHeight}, Sense::Click, c.make_id("idea-graph"));
    const Rect& a = area.rect;
    // Nothing of the graph reaches past its area: not a label, not a node at its edge.
    const Painter p = c.painter().with_clip(c.painter().clip().intersect(a));
    p.rect_filled(a, Rounding::same(12), pc(Slot::Surface1));
    if (notes.empty()) {
      p.text(a.center(), Align2::center(), "No notes yet \xE2\x80\x94 write one and it becomes a node", FontId::prop(12),
             pc(Slot::Faint));
      return;
    }
    if (!state.brain.graph_cache) state.brain.graph_cache = std::make_shared<GraphLayoutCache>();
    GraphLayoutCache& cache = *state.brain.graph_cache;
    // The layout is in the area's own points: scrolling moves the area, not the layout.
    const GraphLayout& g = cache.layout(state.workspace.notes, a.width(), a.height(), state.theme_state.reduce_motion);
    state.brain.graph_layout_runs = cache.layout_runs();
    state.brain.graph_layout_pending = cache.pending();
    state.brain.graph_passes_during_run = cache.calls_during_run();
    state.brain.graph_layout_steps = cache.layout_steps();
    const GraphColours colours = graph_colours(state);
    const GraphLabels* labels = nullptr;
    GraphLabels fresh;
    if (graph_painted_every_pass()) {
      fresh = graph_labels(p, g, notes, a, state.brain.selected_note, cache.pending());
      labels = &fresh;
      paint_graph(p, g, notes, a, colours, state.brain.selected_note, fresh);
    } else {
      if (!state.brain.graph_picture) state.brain.graph_picture = std::make_shared<GraphPicture>();
      GraphPicture& pic = *state.brain.graph_picture;
      const std::pair<std::uint64_t, std::uint32_t> before{pic.picture.version(), pic.picture.parts()};
      const std::uint64_t fonts = p.fonts() ? p.fonts()->generation() : 0;
      if (!pic.painted || pic.picture.repaint_asked() || pic.cache != &cache ||
          pic.layout_version != cache.shown_version() || pic.area != a || pic.clip != p.clip() ||
          pic.colours != colours || pic.selected != state.brain.selected_note || pic.fonts != fonts) {
        pic.cache = &cache;
        pic.layout_version = cache.shown_version();
        pic.area = a;
        pic.clip = p.clip();
        pic.colours = colours;
        pic.selected = state.brain.selected_note;
        pic.fonts = fonts;
        pic.painted = true;
        pic.labels = graph_labels(p, g, notes, a, state.brain.selected_note, cache.pending());
        if (kept_pictures_presented()) {
          // A window renders the picture a part a pass: at tens of thousands of nodes the whole
          // takes the software renderer seconds, and the screen shows (and answers) meanwhile.
          pic.next = paint_graph_part(pic.picture.repaint(p, p.clip(), false), g, notes, a, colours,
                                      state.brain.selected_note, pic.labels, 0);
        } else {
          paint_graph(pic.picture.repaint(p, p.clip()), g, notes, a, colours, state.brain.selected_note, pic.labels);
          pic.next = graph_items(g, notes);
        }
      } else if (!pic.picture.finished() && pic.picture.part_taken()) {
        pic.next = paint_graph_part(pic.picture.paint_more(p, false), g, notes, a, colours, state.brain.selected_note,
                                    pic.labels, pic.next);
      }
      // The part painted last may have reached the end: nothing more follows it.
      if (!pic.picture.finished() && pic.next >= graph_items(g, notes) && !pic.picture.part_taken()) {
        pic.picture.finish();
      }
      // The run under way gives the window's frame the cores while it renders, and goes on once
      // the frame is on screen; after a part just painted (rendered in the frames that follow)
      // it waits for the next pass.
      const std::pair<std::uint64_t, std::uint32_t> now{pic.picture.version(), pic.picture.parts()};
      if (kept_pictures_presented() && cache.pending()) {
        cache.pause();
        if (now == before) c.shell().after_present([keep = state.brain.graph_cache] { keep->resume(); });
      }
      p.show(pic.picture);
      state.brain.graph_picture_parts = pic.picture.parts();
      state.brain.graph_picture_shown = pic.picture.finished() && pic.picture.shown_version() == pic.picture.version();
      labels = &pic.labels;
    }
    state.brain.graph_labels_drawn = labels->drawn;
    state.brain.graph_labels_overlapping = labels->overlapping;
    std::optional<std::size_t> hit;
    if (const std::optional<Vec2> pointer = c.shell().input().pointer; area.hovered && pointer) {
      hit = node_at(g, notes, {pointer->x - a.x0, pointer->y - a.y0});
      if (hit) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    if (!graph_painted_every_pass()) {
      // The open note's node shows at once, over the picture shown while its new one comes in.
      const GraphPicture& pic = *state.brain.graph_picture;
      if (state.brain.selected_note && kept_pictures_presented() &&
          pic.picture.shown_version() != pic.picture.version()) {
        if (const Note* open = find_by_id(notes, *state.brain.selected_note)) {
          const auto i = static_cast<std::size_t>(open - notes.data());
          if (i < g.positions.size() && hit != i) {
            paint_node(p, g, notes, i, a, colours, state.brain.selected_note);
            if (const NodeLabel* l = label_of(*labels, i)) paint_label(p, notes[i], *l, colours);
          }
        }
      }
      // The pointer's node comes to the front with its label, over the neighbours that hid it.
      if (hit) {
        paint_node(p, g, notes, *hit, a, colours, state.brain.selected_note);
        paint_label(p, notes[*hit], node_label_at(p, g, notes, *hit, a), colours);
      }
    }
    // The whole title shows on hover wherever the graph cuts it or leaves it out.
    if (hit && (!label_of(*labels, *hit) || node_label(p, notes[*hit]) != notes[*hit].title)) {
      c.hover_text(area, notes[*hit].title);
    }
    // The caption sits on a plate of the area's own colour over the nodes, readable however many
    // labels lie under it.
    // While the worker runs, the share it has done follows the caption.
    std::string caption = graph_stats_line(g);
    std::string done;
    if (cache.pending()) {
      caption += kStillComputing;
      done = std::to_string(static_cast<int>(cache.progress() * 100)) + " %";
    }
    const FontId caption_font = FontId::mono(9);
    const Vec2 caption_size = p.layout_text(caption, caption_font).size;
    const float done_width = done.empty() ? 0.0f : 6 + p.layout_text(done, caption_font).size.x;
    p.rect_filled(
        Rect{a.x0 + 4, a.y1 - 10 - caption_size.y - 4, a.x0 + 10 + caption_size.x + done_width + 6, a.y1 - 6},
        Rounding::same(6), pc(Slot::Surface1));
    p.text({a.x0 + 10, a.y1 - 10}, Align2{0, 1}, caption, caption_font, pc(Slot::Faint));
    if (!done.empty()) {
      p.text({a.x0 + 10 + caption_size.x + 6, a.y1 - 10}, Align2{0, 1}, done, caption_font, pc(Slot::Faint));
    }
    if (hit && area.clicked) leave_note_draft(state, notes[*hit].id);
  });
}

}  // namespace orv
