#pragma once
// The probe's listing of one pass's shapes.
#include <string>
#include <vector>

#include "shell/painter.hpp"

namespace orv {

// "shapes: N", then one line per shape at least 1 x 1 (at most 401 of them).
std::vector<std::string> probe_listing(const std::vector<Shape>& shapes);
std::string probe_shape_line(const Shape& shape);

}  // namespace orv
