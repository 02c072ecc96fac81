#pragma once
// The drawing pieces several screens share (the empty-state block, figure tiles, progress bars
// and the run table) and the measures they draw by. The text rules they show are in text_rules.hpp.
#include <string_view>
#include <vector>

#include "core/color.hpp"
#include "shell/layout.hpp"
#include "store/records.hpp"

namespace orv::screens {

// The filled part of a progress bar `width` wide: the fraction held to 0..1, and 0 for NaN.
float progress_fill_width(float fraction, float width);
// Half the bar's height as a whole corner radius, held to 0..255.
float progress_corner_radius(float height);

// Drawing pieces. Each places itself in the region's flow and keeps nothing between passes.

// The empty-state block: a title, a dim body and a hairline under them.
void section_title(Ui& ui, std::string_view title, std::string_view body);
// A figure of a summary row, 78 high: kicker, figure and (when not empty) a caption.
void figure_tile(Ui& ui, std::string_view kicker, std::string_view figure, std::string_view caption);
// A thin bar over the available width: the track, and the fill when it is wider than half a point.
void progress_bar(Ui& ui, Rgba fill, float fraction, float height);
// The table of local runs in the order given: a header, then one 34-high row per run. A screen
// that shows two tables pushes an id around each, so that their rows stay apart.
void runs_table(Rgba accent, Ui& ui, const std::vector<Run>& runs);

}  // namespace orv::screens
