#pragma once
// The probe's listing of one pass's shapes.
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "shell/painter.hpp"

namespace orv {

// "shapes: N", then one line per shape at least 1 x 1 (at most 401 of them).
std::vector<std::string> probe_listing(const std::vector<Shape>& shapes);
std::string probe_shape_line(const Shape& shape);

// Makes the probe's folder owner-only; a left-behind one is reused only when it is a real folder
// of this user (not a link, not another user's).
Status prepare_probe_folder(const std::filesystem::path& folder);

}  // namespace orv
