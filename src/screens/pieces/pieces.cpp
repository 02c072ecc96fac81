#include "screens/pieces/pieces.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/time_format.hpp"
#include "core/unicode.hpp"
#include "shell/theme.hpp"
#include "shell/widgets.hpp"

namespace orv::screens {

std::string count_text(std::size_t n, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

std::string truncate_chars(std::string_view text, std::size_t max) {
  // Byte offset where each character starts, up to the one that would be cut.
  std::vector<std::size_t> starts;
  starts.reserve(std::min<std::size_t>(text.size(), max) + 1);
  std::size_t i = 0;
  while (i < text.size() && starts.size() <= max) {
    starts.push_back(i);
    unicode::next_code_point(text, i);
  }
  if (i >= text.size() && starts.size() <= max) return std::string(text);

  // Keep max − 1 characters, then drop white space from their end.
  std::size_t keep = max > 0 ? max - 1 : 0;
  while (keep > 0) {
    std::size_t at = starts[keep - 1];
    if (!unicode::is_white_space(unicode::next_code_point(text, at))) break;
    --keep;
  }
  const std::size_t end = keep < starts.size() ? starts[keep] : text.size();
  std::string out(text.substr(0, end));
  out += "\xE2\x80\xA6";
  return out;
}

bool is_own_run(const Run& run) { return run.source != "sample" && run.source != "seed"; }

std::string duration_text(std::uint64_t ms) {
  if (ms < 1000) return fmt::format("{}ms", ms);
  return fmt::format("{:.2f}s", static_cast<double>(ms) / 1000.0);
}

std::vector<Run> own_runs_newest_first(const std::vector<Run>& runs, std::size_t n) {
  std::vector<const Run*> own;
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    if (is_own_run(*it)) own.push_back(&*it);
  }
  std::stable_sort(own.begin(), own.end(), [](const Run* a, const Run* b) { return a->createdAt > b->createdAt; });
  std::vector<Run> out;
  out.reserve(std::min(n, own.size()));
  for (std::size_t k = 0; k < own.size() && k < n; ++k) out.push_back(*own[k]);
  return out;
}

std::vector<Run> runs_newest_first(const std::vector<Run>& runs) {
  std::vector<Run> out = runs;
  std::stable_sort(out.begin(), out.end(), [](const Run& a, const Run& b) { return a.createdAt > b.createdAt; });
  return out;
}

void sort_cells_by_name(std::vector<CellRow>& rows) {
  // std::string compares through char_traits<char>, which orders bytes as unsigned values.
  std::stable_sort(rows.begin(), rows.end(), [](const CellRow& a, const CellRow& b) { return a.name < b.name; });
}

std::string run_when_text(std::int64_t created_at, float row_width) {
  std::string text = format_timestamp(created_at);
  if (row_width < 900.0f) {
    const auto cut = text.find(" (");
    if (cut != std::string::npos) text.resize(cut);
  }
  return text;
}

std::size_t run_prompt_chars(float row_width) {
  const float n = row_width * 0.34f / 6.0f;
  if (!(n > 12.0f)) return 12;  // NaN too
  return n >= 1e9f ? std::size_t{1'000'000'000} : static_cast<std::size_t>(n);
}

float progress_fill_width(float fraction, float width) {
  if (std::isnan(fraction)) return 0.0f;
  return std::clamp(fraction, 0.0f, 1.0f) * width;
}

float progress_corner_radius(float height) {
  if (std::isnan(height)) return 0.0f;
  return std::floor(std::clamp(height / 2.0f, 0.0f, 255.0f));
}

namespace {

Rgba pc(Slot s) { return palette_color(s); }

// A painter clipped to the columns [from, to) of a row, and to the current clip.
Painter column_painter(const Painter& p, float from, float to) {
  const Rect& c = p.clip();
  return p.with_clip(Rect{std::max(c.x0, from), c.y0, std::min(c.x1, to), c.y1});
}

}  // namespace

void section_title(Ui& ui, std::string_view title, std::string_view body) {
  ui.space(18);
  ui.label(title, FontId::prop(14), pc(Slot::Text));
  ui.space(4);
  ui.label(body, FontId::prop(12.5f), pc(Slot::Dim));
  ui.space(10);
  const Rect strip = ui.allocate_rect({ui.available_width(), 1});
  ui.painter().line(strip.min(), {strip.x1, strip.y0}, 1, pc(Slot::Line));
}

void figure_tile(Ui& ui, std::string_view kicker, std::string_view figure, std::string_view caption) {
  const Rect r = ui.allocate_rect({ui.available_width(), 78});
  const Painter& p = ui.painter();
  p.text({r.x0, r.y0 + 2}, Align2::left_top(), letter_spaced(kicker), FontId::mono(9), pc(Slot::Dim));
  p.text({r.x0, r.y0 + 18}, Align2::left_top(), figure, FontId::prop(27), pc(Slot::Text));
  if (!caption.empty()) p.text({r.x0, r.y1 - 4}, Align2{0, 1}, caption, FontId::mono(9), pc(Slot::Faint));
}

void progress_bar(Ui& ui, Rgba fill, float fraction, float height) {
  const Rect r = ui.allocate_rect({ui.available_width(), height});
  const float radius = progress_corner_radius(height);
  ui.painter().rect_filled(r, Rounding::same(radius), pc(Slot::Surface3));
  const float w = progress_fill_width(fraction, r.width());
  if (w > 0.5f) ui.painter().rect_filled(Rect{r.x0, r.y0, r.x0 + w, r.y1}, Rounding::same(radius), fill);
}

void runs_table(Rgba accent, Ui& ui, const std::vector<Run>& runs) {
  {
    const Rect strip = ui.allocate_rect({ui.available_width(), 14});
    const float W = strip.width(), x0 = strip.x0, y = strip.center().y;
    const Painter& p = ui.painter();
    const FontId font = FontId::mono(8.5f);
    const Rgba faint = pc(Slot::Faint);
    p.text({x0, y}, Align2::left_center(), letter_spaced("cell"), font, faint);
    p.text({x0 + 0.27f * W, y}, Align2::left_center(), letter_spaced("prompt"), font, faint);
    p.text({x0 + 0.64f * W, y}, Align2::left_center(), letter_spaced("status"), font, faint);
    p.text({x0 + 0.74f * W, y}, Align2::left_center(), letter_spaced("duration"), font, faint);
    p.text({x0 + W, y}, Align2::right_center(), letter_spaced("when"), font, faint);
  }
  ui.space(4);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Run& run = runs[i];
    const IdScope id(static_cast<int>(i));
    const Response row = ui.allocate({ui.available_width(), 34}, Sense::Click, "run-row");
    const float W = row.rect.width(), x0 = row.rect.x0, y = row.rect.center().y;
    const Painter& p = ui.painter();
    if (row.hovered) p.rect_filled(row.rect, Rounding::same(8), pc(Slot::Surface2));
    column_painter(p, x0, x0 + 0.26f * W)
        .text({x0, y}, Align2::left_center(), run.skillName, FontId::prop(12.5f), pc(Slot::Text));
    column_painter(p, x0 + 0.27f * W, x0 + 0.63f * W)
        .text({x0 + 0.27f * W, y}, Align2::left_center(), truncate_chars(run.prompt, run_prompt_chars(W)),
              FontId::prop(11.5f), pc(Slot::Dim));
    column_painter(p, x0 + 0.64f * W, x0 + 0.73f * W)
        .text({x0 + 0.64f * W, y}, Align2::left_center(), run.status, FontId::mono(9.5f),
              run.status == "failed" ? kDangerText : accent);
    column_painter(p, x0 + 0.74f * W, x0 + 0.83f * W)
        .text({x0 + 0.74f * W, y}, Align2::left_center(), duration_text(run.durationMs), FontId::mono(9.5f),
              pc(Slot::Faint));
    column_painter(p, x0 + 0.84f * W, x0 + W)
        .text({x0 + W, y}, Align2::right_center(), run_when_text(run.createdAt, W), FontId::mono(8.5f),
              pc(Slot::Faint));
  }
}

}  // namespace orv::screens
