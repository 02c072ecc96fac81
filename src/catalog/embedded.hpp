#pragma once
// The three catalogue documents compiled into the program. Each text is followed in memory by
// at least kEmbeddedPadding readable bytes, so the parser reads it in place.
#include <cstddef>
#include <string_view>

namespace orv {

inline constexpr std::size_t kEmbeddedPadding = 64;

struct EmbeddedDocuments {
  std::string_view base;
  std::string_view presets;
  std::string_view imported;
};

EmbeddedDocuments embedded_documents();

// False when the program was built without the generated documents (placeholders instead).
bool embedded_documents_generated();

}  // namespace orv
