#pragma once
// The draw data a pass handed to the renderer, kept so that the window can tell whether the next
// pass paints the same picture. A window at rest then skips the render and the buffer swap.
#include <cstdint>
#include <vector>

struct ImDrawData;

namespace orv {

class FrameSnapshot {
 public:
  // Whether `data` on a framebuffer of the given pixels paints exactly what the kept frame
  // painted (vertices, indices, commands with their clip rectangles and textures, display size).
  // When it does not, `data` becomes the kept frame.
  bool same_as_kept(const ImDrawData& data, int framebuffer_width, int framebuffer_height);
  // The next frame is drawn whatever it holds: the window's pixels were lost (an expose).
  void forget() { kept_.clear(); }

 private:
  std::vector<std::uint8_t> kept_;
};

}  // namespace orv
