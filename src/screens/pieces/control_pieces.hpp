#pragma once
// Small pieces the control-plane screens share.
#include <string>
#include <string_view>

#include "shell/layout.hpp"
#include "shell/widgets.hpp"

namespace orv::screens {

// A one-line label that takes clicks; underlined while hovered.
Response clickable_label(Ui& ui, std::string_view text, FontId font, Rgba color, std::string_view id);

// The error line of a failed action (or another colour's notice of it), drawn right under the
// action's own controls.
void action_error_line(Ui& ui, std::string_view text, Rgba color = kDangerText);

}  // namespace orv::screens
