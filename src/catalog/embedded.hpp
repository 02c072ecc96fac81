#pragma once
// What the build compiled into the program: the catalogue image that the catalogue is read from,
// and the three catalogue documents it was made of (base, presets, imported), for whatever reads
// their text. Each document is followed in memory by at least kEmbeddedPadding readable bytes.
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

// The image made from those documents at build time (64-byte aligned).
std::string_view embedded_catalogue_image();

// False when the program was built without the generated documents (placeholders instead).
bool embedded_documents_generated();

}  // namespace orv
