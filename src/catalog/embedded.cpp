#include "catalog/embedded.hpp"

#include "catalog/catalogue.hpp"
#include "core/panic.hpp"

// Defined by the generated assembler file next to this one.
extern "C" {
extern const char orv_catalogue_base_begin[], orv_catalogue_base_end[];
extern const char orv_catalogue_presets_begin[], orv_catalogue_presets_end[];
extern const char orv_catalogue_imported_begin[], orv_catalogue_imported_end[];
extern const char orv_catalogue_image_begin[], orv_catalogue_image_end[];
extern const char orv_catalogue_generated;
}

namespace orv {

namespace {
std::string_view span(const char* begin, const char* end) {
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}
}  // namespace

EmbeddedDocuments embedded_documents() {
  return {span(orv_catalogue_base_begin, orv_catalogue_base_end),
          span(orv_catalogue_presets_begin, orv_catalogue_presets_end),
          span(orv_catalogue_imported_begin, orv_catalogue_imported_end)};
}

std::string_view embedded_catalogue_image() { return span(orv_catalogue_image_begin, orv_catalogue_image_end); }

bool embedded_documents_generated() { return orv_catalogue_generated != 0; }

CellCatalogue build_catalogue() {
  // The image was checked when the build made it; only its layout is checked here.
  auto opened = open_catalogue_image(embedded_catalogue_image());
  if (!opened) panic(opened.error());
  return std::move(opened).value();
}

}  // namespace orv
