// Where an imported cell really comes from: this program's generator and the word table of
// its family. Nothing here is a repository someone published, so there is no address, no
// commit and no popularity to report, and the licence is left unstated rather than guessed.
#include <fmt/format.h>

#include "catgen.hpp"

namespace catgen {

CellSource imported_source(std::string_view family) {
  CellSource s;
  s.repo = "orvelant/catgen";
  s.path = fmt::format("tools/catgen/words/{}.cpp", family);
  return s;
}

}  // namespace catgen
