#pragma once
// Fonts the user has installed, found through the system's font service so that a script no
// font of the program draws still shows. The service is loaded the first time it is asked:
// the MCP server and the one-shot commands never pay for it.
#include <filesystem>
#include <span>
#include <vector>

namespace orv::platform {

struct SystemFont {
  std::filesystem::path file;
  int index = 0;                 // the face within a collection file
  std::vector<char32_t> covers;  // of the code points asked, those this font is to draw
};

// Installed fonts that draw the given code points, best first. A code point is in the `covers`
// of at most one font; those no installed font draws are in none. Colour and bitmap-only fonts
// are left out (the atlas draws outlines). Empty when the system has no font service.
std::vector<SystemFont> fonts_covering(std::span<const char32_t> code_points);

}  // namespace orv::platform
