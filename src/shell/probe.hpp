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

// The texts of one pass with where they lie, for tests that drive the real window by pointer:
// one line per text shape, "x0 y0 x1 y1 clip-x0 clip-y0 clip-x1 clip-y1 #rrggbbaa" and the text,
// separated by tabs (line breaks in a text become spaces). The window writes it to the file that
// ORVELANT_UI_MAP names, whenever it changed.
std::string ui_map_text(const std::vector<Shape>& shapes);

// Makes the probe's folder owner-only; a left-behind one is reused only when it is a real folder
// of this user (not a link, not another user's).
Status prepare_probe_folder(const std::filesystem::path& folder);

}  // namespace orv
