#pragma once
#include "catalog/catalogue.hpp"

namespace orv::testing {

// The program's own catalogue, built once per test program.
inline const CellCatalogue& real_catalogue() {
  static const CellCatalogue cat = build_catalogue();
  return cat;
}

}  // namespace orv::testing
