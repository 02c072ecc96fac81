#pragma once
// The draw data a pass handed to the renderer, kept so that the window can tell whether the next
// pass paints the same picture. A window at rest then skips the render and the buffer swap.
#include <cstdint>
#include <filesystem>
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

// What the window's loop counts, for tests and benches that watch a running window.
struct PassCounters {
  std::uint64_t passes = 0;
  std::uint64_t presented = 0;  // passes that rendered and swapped
  std::uint64_t skipped = 0;    // passes whose frame equalled the one on screen
};

// Writes the counters as one line of `name=value` pairs, replacing the file whole so that a
// reader never sees half of it. Errors are ignored: the file only serves those who watch.
void write_pass_counters(const std::filesystem::path& path, const PassCounters& counters);

}  // namespace orv
