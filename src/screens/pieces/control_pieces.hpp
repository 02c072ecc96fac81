#pragma once
// Small pieces the control-plane screens share.
#include <string>
#include <string_view>

#include "shell/app_state.hpp"
#include "shell/layout.hpp"
#include "shell/widgets.hpp"

namespace orv::screens {

// How many lines a message from data (a notice, an error) may take before it is cut.
inline constexpr int kMessageLines = 3;

// A one-line label that takes clicks; underlined while hovered. It is cut with "…" to the
// available width (or `max_width` when that is narrower) and shows whole on hover.
Response clickable_label(Ui& ui, std::string_view text, FontId font, Rgba color, std::string_view id,
                         float max_width = 0);

// `control_notice` when an action of the screen `here` set it last, else none: a notice shows on
// the screen whose action made it.
const std::string* own_control_notice(const AppState& state, Screen here);
// That notice under a screen's header, at most two lines.
void control_notice_line(Ui& ui, const AppState& state, Screen here);

// Unlinking ends what the screens' hosted actions and syncs said of the link: no screen keeps an
// error of a link that is gone.
void forget_link_errors(AppState& state);

// The error line of a failed action (or another colour's notice of it), drawn right under the
// action's own controls.
void action_error_line(Ui& ui, std::string_view text, Rgba color = kDangerText);

}  // namespace orv::screens
