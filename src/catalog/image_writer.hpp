#pragma once
// Makes a catalogue image from the three catalogue documents: reads them with every check of the
// catalogue build, counts the tokens and lays out the scoring index. The build runs it once over
// the generated documents (so an invalid document fails the build with the build's message);
// `build_catalogue_from` runs it at run time.
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace orv {

// The image bytes, or the message that would stop the program: "catalogue layer is invalid: …",
// "cell shape: …" or "families shape: …".
Result<std::string> make_catalogue_image(std::string_view base, std::string_view presets, std::string_view imported);

}  // namespace orv
