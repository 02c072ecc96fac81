#pragma once
// Small pieces the control-plane screens share.
#include <string>
#include <string_view>

#include "shell/layout.hpp"

namespace orv::screens {

// A one-line label that takes clicks; underlined while hovered.
Response clickable_label(Ui& ui, std::string_view text, FontId font, Rgba color, std::string_view id);

}  // namespace orv::screens

namespace orv::screens {

// The toolkit's text fields, outlined: inside a card their fill matches the card's own, and the
// outline is what shows the user where to type.
Response outlined_edit(Ui& ui, std::string& text, const TextEditOptions& options);
Response outlined_edit_multiline(Ui& ui, std::string& text, const TextEditOptions& options);

}  // namespace orv::screens
