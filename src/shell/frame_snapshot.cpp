#include "shell/frame_snapshot.hpp"

#include <imgui.h>

#include <cstring>

namespace orv {

namespace {

// A vertex is five 4-byte fields with no padding, so a vertex buffer goes whole; the other
// records go field by field, so padding inside them never takes part.
static_assert(sizeof(ImDrawVert) == 2 * sizeof(ImVec2) + sizeof(ImU32));

// Hands every byte that decides the picture to `sink(data, size)`, in one fixed order.
template <typename Sink>
void walk(const ImDrawData& data, int framebuffer_width, int framebuffer_height, Sink&& sink) {
  auto put = [&](const auto& value) { sink(&value, sizeof value); };
  auto put_buffer = [&](const auto& buffer) {
    put(buffer.Size);
    sink(buffer.Data, static_cast<std::size_t>(buffer.Size) * sizeof(*buffer.Data));
  };
  put(framebuffer_width);
  put(framebuffer_height);
  put(data.DisplayPos);
  put(data.DisplaySize);
  put(data.FramebufferScale);
  put(data.CmdListsCount);
  for (int i = 0; i < data.CmdListsCount; ++i) {
    const ImDrawList& list = *data.CmdLists[i];
    put_buffer(list.VtxBuffer);
    put_buffer(list.IdxBuffer);
    put(list.CmdBuffer.Size);
    for (const ImDrawCmd& c : list.CmdBuffer) {
      put(c.ClipRect);
      put(c.TextureId);
      put(c.VtxOffset);
      put(c.IdxOffset);
      put(c.ElemCount);
      put(c.UserCallback);
      put(c.UserCallbackData);
    }
  }
}

}  // namespace

bool FrameSnapshot::same_as_kept(const ImDrawData& data, int framebuffer_width, int framebuffer_height) {
  // At rest nearly every pass matches, so the walk compares in place and copies only when the
  // picture changed (and is then rendered anyway).
  std::size_t at = 0;
  bool same = !kept_.empty();
  walk(data, framebuffer_width, framebuffer_height, [&](const void* p, std::size_t n) {
    if (!same) return;
    same = at + n <= kept_.size() && (n == 0 || std::memcmp(kept_.data() + at, p, n) == 0);
    at += n;
  });
  if (same && at == kept_.size()) return true;
  // Sized once, then appended to: no growing copies, no zeroing of what is written over.
  std::size_t size = 0;
  walk(data, framebuffer_width, framebuffer_height, [&](const void*, std::size_t n) { size += n; });
  kept_.clear();
  kept_.reserve(size);
  walk(data, framebuffer_width, framebuffer_height, [&](const void* p, std::size_t n) {
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    kept_.insert(kept_.end(), bytes, bytes + n);
  });
  return false;
}

}  // namespace orv
