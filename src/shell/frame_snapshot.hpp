#pragma once
// The draw data a pass handed to the renderer, kept so that the window can tell whether the next
// pass paints the same picture. A window at rest then skips the render and the buffer swap.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/unique_fd.hpp"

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

// A file that holds the counters as one line of `name=value` pairs, rewritten in place after
// every pass. The values have a fixed width, so each write is one small write at the start of
// the file and a reader never sees a shorter line. Errors are ignored: the file only serves
// those who watch.
class PassCountersFile {
 public:
  explicit PassCountersFile(const std::filesystem::path& path);
  void write(const PassCounters& counters) const;

 private:
  platform::UniqueFd fd_;
};

}  // namespace orv
