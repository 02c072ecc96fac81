#include "catalog/embedded.hpp"

#include "catalog/catalogue.hpp"
#include "core/panic.hpp"
#include "platform/memory.hpp"

// Defined by the generated assembler file next to this one.
extern "C" {
extern const char orv_catalogue_image_begin[], orv_catalogue_image_end[];
extern const char orv_catalogue_generated;
}

namespace orv {

namespace {
std::string_view span(const char* begin, const char* end) {
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}
}  // namespace

std::string_view embedded_catalogue_image() { return span(orv_catalogue_image_begin, orv_catalogue_image_end); }

bool embedded_documents_generated() { return orv_catalogue_generated != 0; }

CellCatalogue build_catalogue() {
  const std::string_view image = embedded_catalogue_image();
  // Requests touch a few cells each, scattered over tens of megabytes: reading ahead or mapping
  // the pages around each touched one would only fill memory with texts nobody reads.
  platform::advise_random_access(image);
  // The image was checked when the build made it; only its layout is checked here.
  auto opened = open_catalogue_image(image);
  if (!opened) panic(opened.error());
  return std::move(opened).value();
}

}  // namespace orv
