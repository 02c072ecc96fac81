#pragma once
// The idea graph's repulsion sweep over flat coordinates. Every pair i < j is pushed apart in
// the order of the plain double loop (i increasing, j increasing within it), each update seeing
// the ones before it, so the result equals that loop's bit for bit; it only runs a block of rows
// at once along the diagonal, where their updates do not depend on one another.
#include <cstddef>
#include <functional>

namespace orv {

// Sweeps the n points (x[i], y[i]) once. `cancelled` is asked before every block of rows; when it
// holds the sweep stops there (the points are then part-way) and gives false.
bool repulsion_sweep(float* x, float* y, std::size_t n, const std::function<bool()>& cancelled);

}  // namespace orv
