#pragma once
// The toolkit's own pieces (labels, text edits, combo boxes, scroll bars, menus, popups) take
// their look from its style; this rewrites the style from a palette.
#include "shell/theme.hpp"

struct ImGuiStyle;

namespace orv {

// Spacing the layout layer and the style share.
inline constexpr float kItemSpacingX = 8.0f;
inline constexpr float kItemSpacingY = 4.0f;
inline constexpr float kButtonPaddingX = 10.0f;
inline constexpr float kButtonPaddingY = 6.0f;
// The height of one interactive row (a row's initial height, a checkbox, a sized label cell).
inline constexpr float kInteractionHeight = 18.0f;
inline constexpr float kScrollbarWidth = 8.0f;
// A tooltip's margin inside its frame, wherever it opens from.
inline constexpr float kTooltipPaddingX = 10.0f;
inline constexpr float kTooltipPaddingY = 8.0f;

// Rebuilds `style` from the palette: the toolkit's dark preset, then the palette's colours and
// the spacing above. Calling it twice with one palette changes nothing.
void style_from_palette(const Palette& palette, ImGuiStyle& style);

}  // namespace orv
