#include "shell/frame_snapshot.hpp"

#include <imgui.h>

#include <cstring>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

namespace orv {

namespace {

// Fields are written one by one, so padding inside the toolkit's records never takes part.
template <typename T>
void put(std::vector<std::uint8_t>& out, const T& value) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof value);
}

void put_bytes(std::vector<std::uint8_t>& out, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), p, p + size);
}

// A vertex is five 4-byte fields with no padding, so the buffer goes in whole.
static_assert(sizeof(ImDrawVert) == 2 * sizeof(ImVec2) + sizeof(ImU32));

template <typename T>
void put_buffer(std::vector<std::uint8_t>& out, const ImVector<T>& buffer) {
  put(out, buffer.Size);
  put_bytes(out, buffer.Data, static_cast<std::size_t>(buffer.Size) * sizeof(T));
}

void put_command(std::vector<std::uint8_t>& out, const ImDrawCmd& c) {
  put(out, c.ClipRect.x);
  put(out, c.ClipRect.y);
  put(out, c.ClipRect.z);
  put(out, c.ClipRect.w);
  put(out, c.TextureId);
  put(out, c.VtxOffset);
  put(out, c.IdxOffset);
  put(out, c.ElemCount);
  put(out, c.UserCallback);
  put(out, c.UserCallbackData);
}

}  // namespace

bool FrameSnapshot::same_as_kept(const ImDrawData& data, int framebuffer_width, int framebuffer_height) {
  next_.clear();
  next_.reserve(kept_.size());
  put(next_, framebuffer_width);
  put(next_, framebuffer_height);
  put(next_, data.DisplayPos.x);
  put(next_, data.DisplayPos.y);
  put(next_, data.DisplaySize.x);
  put(next_, data.DisplaySize.y);
  put(next_, data.FramebufferScale.x);
  put(next_, data.FramebufferScale.y);
  put(next_, data.CmdListsCount);
  for (int i = 0; i < data.CmdListsCount; ++i) {
    const ImDrawList& list = *data.CmdLists[i];
    put_buffer(next_, list.VtxBuffer);
    put_buffer(next_, list.IdxBuffer);
    put(next_, list.CmdBuffer.Size);
    for (const ImDrawCmd& c : list.CmdBuffer) put_command(next_, c);
  }
  if (next_.size() == kept_.size() && std::memcmp(next_.data(), kept_.data(), next_.size()) == 0) return true;
  kept_.swap(next_);
  return false;
}

void write_pass_counters(const std::filesystem::path& path, const PassCounters& counters) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << fmt::format("passes={} presented={} skipped={}\n", counters.passes, counters.presented, counters.skipped);
    if (!out) return;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
}

}  // namespace orv
