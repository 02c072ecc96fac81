/*
 * Draws the shared blocks in immediate mode: each piece takes its space from the region's flow,
 * then paints at the rectangle it was given. The two progress measures turn unbounded floats into
 * drawable sizes for progress_bar. runs_table lays its header and rows out by the same fractions
 * of the width, and column_painter keeps a long text inside its own column. Colours come from the
 * theme slots, apart from those the caller passes in and the red of a failed run.
 */
#include "screens/pieces/pieces.hpp"

#include <algorithm>
#include <cmath>

#include "screens/pieces/text_rules.hpp"
#include "shell/theme.hpp"
#include "shell/widgets.hpp"

namespace orv::screens {

float progress_fill_width(float fraction, float width) {
  // std::clamp hands NaN back unchanged, because every comparison with it is false, so NaN is
  // caught first.
  if (std::isnan(fraction)) return 0.0f;
  return std::clamp(fraction, 0.0f, 1.0f) * width;
}

float progress_corner_radius(float height) {
  if (std::isnan(height)) return 0.0f;
  // A height of 5 gives 2.5 and so a radius of 2; a negative height gives 0.
  return std::floor(std::clamp(height / 2.0f, 0.0f, 255.0f));
}

namespace {

// A painter clipped to the columns [from, to) of a row, and to the current clip.
Painter column_painter(const Painter& p, float from, float to) {
  // Only the left and right edges are narrowed; top and bottom stay those of the current clip, so
  // a row scrolled partly out of view is still cut there.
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
  // The caption hangs from the tile's bottom edge while the other two texts are placed from the
  // top, so its place follows the tile's height.
  if (!caption.empty()) p.text({r.x0, r.y1 - 4}, Align2{0, 1}, caption, FontId::mono(9), pc(Slot::Faint));
}

void progress_bar(Ui& ui, Rgba fill, float fraction, float height) {
  const Rect r = ui.allocate_rect({ui.available_width(), height});
  const float radius = progress_corner_radius(height);
  ui.painter().rect_filled(r, Rounding::same(radius), pc(Slot::Surface3));
  const float w = progress_fill_width(fraction, r.width());
  // At 100 points wide a fraction of 0.004 gives 0.4 and paints the track alone; 0.01 gives 1 and
  // paints a fill.
  if (w > 0.5f) ui.painter().rect_filled(Rect{r.x0, r.y0, r.x0 + w, r.y1}, Rounding::same(radius), fill);
}

void runs_table(Rgba accent, Ui& ui, const std::vector<Run>& runs) {
  {
    // The header's column starts (0, 0.27, 0.64, 0.74 and the right edge) repeat the fractions
    // used by the rows below. Change both together, or the titles drift off their columns.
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
    // Every row allocates under the same "run-row" id; the index scope is what keeps their hover
    // and click states apart.
    const IdScope id(static_cast<int>(i));
    const Response row = ui.allocate({ui.available_width(), 34}, Sense::Click, "run-row");
    const float W = row.rect.width(), x0 = row.rect.x0, y = row.rect.center().y;
    const Painter& p = ui.painter();
    if (row.hovered) p.rect_filled(row.rect, Rounding::same(8), pc(Slot::Surface2));
    // Each column ends 0.01 of the width before the next begins: on a row 1000 wide the name is
    // clipped at 260 and the prompt starts at 270.
    column_painter(p, x0, x0 + 0.26f * W)
        .text({x0, y}, Align2::left_center(), run.skillName, FontId::prop(12.5f), pc(Slot::Text));
    // The prompt is limited twice: by a character count estimated from the width, which gives it a
    // clean "…", and by the clip, which stops wide letters from running into the status.
    column_painter(p, x0 + 0.27f * W, x0 + 0.63f * W)
        .text({x0 + 0.27f * W, y}, Align2::left_center(), truncate_chars(run.prompt, run_prompt_chars(W)),
              FontId::prop(11.5f), pc(Slot::Dim));
    column_painter(p, x0 + 0.64f * W, x0 + 0.73f * W)
        .text({x0 + 0.64f * W, y}, Align2::left_center(), run.status, FontId::mono(9.5f),
              run.status == "failed" ? kDangerText : accent);
    column_painter(p, x0 + 0.74f * W, x0 + 0.83f * W)
        .text({x0 + 0.74f * W, y}, Align2::left_center(), duration_text(run.durationMs), FontId::mono(9.5f),
              pc(Slot::Faint));
    // This text is anchored at its right end, so when it is too long the clip takes away its
    // beginning.
    column_painter(p, x0 + 0.84f * W, x0 + W)
        .text({x0 + W, y}, Align2::right_center(), run_when_text(run.createdAt, W), FontId::mono(8.5f),
              pc(Slot::Faint));
  }
}

}  // namespace orv::screens
