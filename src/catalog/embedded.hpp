#pragma once
// What the build compiled into the program: the catalogue image that the catalogue is read from.
#include <string_view>

namespace orv {

// The image made from the catalogue documents at build time (64-byte aligned).
std::string_view embedded_catalogue_image();

// False when the program was built without the generated documents (placeholders instead).
bool embedded_documents_generated();

}  // namespace orv
