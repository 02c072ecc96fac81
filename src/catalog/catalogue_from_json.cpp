// The catalogue built from document texts at run time, through the same image that the build
// makes; kept apart so that a program which only opens its embedded image links no JSON parser.
#include <memory>

#include "catalog/catalogue.hpp"
#include "catalog/image_writer.hpp"

namespace orv {

Result<CellCatalogue> build_catalogue_from(std::string_view base, std::string_view presets, std::string_view imported) {
  auto image = make_catalogue_image(base, presets, imported);
  if (!image) return std::move(image).take_error();
  auto owned = std::make_shared<const std::string>(std::move(image).value());
  return open_catalogue_image(*owned, owned);
}

}  // namespace orv
