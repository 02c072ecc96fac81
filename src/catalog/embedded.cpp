#include "catalog/embedded.hpp"

// Defined by the generated assembler file next to this one.
extern "C" {
extern const char orv_catalogue_base_begin[], orv_catalogue_base_end[];
extern const char orv_catalogue_presets_begin[], orv_catalogue_presets_end[];
extern const char orv_catalogue_imported_begin[], orv_catalogue_imported_end[];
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

bool embedded_documents_generated() { return orv_catalogue_generated != 0; }

}  // namespace orv
