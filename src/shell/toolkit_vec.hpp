#pragma once
// The toolkit's vector from ours, for the files that draw through the toolkit directly.
#include <imgui.h>

#include "shell/geometry.hpp"

namespace orv {

inline ImVec2 iv(Vec2 v) { return ImVec2(v.x, v.y); }

}  // namespace orv
