#include "shell/picture_renderer.hpp"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>

#include "core/scope_exit.hpp"
#include "platform/memory.hpp"
#include "shell/borrowing_list.hpp"
#include "shell/gl_program.hpp"
#include "shell/painter.hpp"

namespace orv {

namespace {

// The few renderer constants used here (the values of the published interface).
constexpr unsigned kFramebuffer = 0x8D40, kReadFramebuffer = 0x8CA8, kDrawFramebuffer = 0x8CA9;
constexpr unsigned kRenderbuffer = 0x8D41, kColorAttachment0 = 0x8CE0, kRgba8 = 0x8058;
constexpr unsigned kFramebufferComplete = 0x8CD5, kColorBufferBit = 0x4000, kNearest = 0x2600;
constexpr unsigned kScissorTest = 0x0C11, kBlend = 0x0BE2, kTriangles = 0x0004;
constexpr unsigned kTexture2d = 0x0DE1, kTexture0 = 0x84C0, kTextureBinding2d = 0x8069, kActiveTexture = 0x84E0;
constexpr unsigned kCurrentProgram = 0x8B8D, kVertexArrayBinding = 0x85B5, kViewportParam = 0x0BA2;
constexpr unsigned kTextureMinFilter = 0x2801, kTextureMagFilter = 0x2800, kRgba = 0x1908, kUnsignedByte = 0x1401;

// The frame's copy into the window: one triangle over the whole window, each pixel read
// unfiltered from the same place in the frame's pixels. The renderer keeps a built program of its
// own on disk where it can, so this costs its machine code once, unlike its framebuffer copy. Its
// stages pass on and read the same inputs as the toolkit's (a second set of four, times a weight
// left at its default of 0, which adds nothing), so the renderer reuses the per-triangle set-up it
// made for the toolkit's; the four are values of their own, as inputs it can tell equal to
// another are read from that one, which is another set.
constexpr const char* kCopyVertex =
    "#version 150\n"
    "out vec2 Frag_UV;\n"
    "out vec4 Frag_Color;\n"
    "void main() {\n"
    "  Frag_UV = vec2(float((gl_VertexID & 1) * 2), float(gl_VertexID & 2));\n"
    "  Frag_Color = vec4(Frag_UV + 1.0, Frag_UV + 2.0);\n"
    "  gl_Position = vec4(Frag_UV * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";
constexpr const char* kCopyFragment =
    "#version 150\n"
    "uniform sampler2D frame;\n"
    "uniform float unused_weight;\n"
    "in vec2 Frag_UV;\n"
    "in vec4 Frag_Color;\n"
    "out vec4 colour;\n"
    "void main() { colour = texture(frame, Frag_UV) + unused_weight * Frag_Color; }\n";

// The picture's commands as lists of one command each, each over only the block of vertices
// its indices reach (at most 65,536 with 16-bit indices): the renderer's vertex buffer keeps the
// largest size it was ever given, and a whole large picture would leave it hundreds of MB.
std::vector<std::unique_ptr<BorrowingList>> in_pieces(const ImDrawList& whole) {
  std::vector<std::unique_ptr<BorrowingList>> pieces;
  for (const ImDrawCmd& cmd : whole.CmdBuffer) {
    if (cmd.UserCallback || cmd.ElemCount == 0) continue;
    const ImDrawIdx* idx = whole.IdxBuffer.Data + cmd.IdxOffset;
    const unsigned reach = *std::max_element(idx, idx + cmd.ElemCount) + 1u;
    auto piece = std::make_unique<BorrowingList>();
    piece->borrow(whole.VtxBuffer.Data + cmd.VtxOffset, static_cast<int>(reach), idx, static_cast<int>(cmd.ElemCount));
    ImDrawList& l = piece->list();
    l.CmdBuffer.resize(1);
    l.CmdBuffer[0] = cmd;
    l.CmdBuffer[0].VtxOffset = 0;
    l.CmdBuffer[0].IdxOffset = 0;
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

}  // namespace

struct PictureRenderer::Gl {
  void (*GenFramebuffers)(int, unsigned*) = nullptr;
  void (*DeleteFramebuffers)(int, const unsigned*) = nullptr;
  void (*BindFramebuffer)(unsigned, unsigned) = nullptr;
  void (*GenRenderbuffers)(int, unsigned*) = nullptr;
  void (*DeleteRenderbuffers)(int, const unsigned*) = nullptr;
  void (*BindRenderbuffer)(unsigned, unsigned) = nullptr;
  void (*RenderbufferStorage)(unsigned, unsigned, int, int) = nullptr;
  void (*FramebufferRenderbuffer)(unsigned, unsigned, unsigned, unsigned) = nullptr;
  unsigned (*CheckFramebufferStatus)(unsigned) = nullptr;
  void (*BlitFramebuffer)(int, int, int, int, int, int, int, int, unsigned, unsigned) = nullptr;
  void (*Viewport)(int, int, int, int) = nullptr;
  void (*ClearColor)(float, float, float, float) = nullptr;
  void (*Clear)(unsigned) = nullptr;
  void (*Enable)(unsigned) = nullptr;
  void (*Disable)(unsigned) = nullptr;
  unsigned char (*IsEnabled)(unsigned) = nullptr;
  // The frame's pixels as a texture, and the program that copies them.
  void (*GenTextures)(int, unsigned*) = nullptr;
  void (*DeleteTextures)(int, const unsigned*) = nullptr;
  void (*BindTexture)(unsigned, unsigned) = nullptr;
  void (*ActiveTexture)(unsigned) = nullptr;
  void (*TexImage2D)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*) = nullptr;
  void (*TexParameteri)(unsigned, unsigned, int) = nullptr;
  void (*FramebufferTexture2D)(unsigned, unsigned, unsigned, unsigned, int) = nullptr;
  void (*GetIntegerv)(unsigned, int*) = nullptr;
  void (*Flush)() = nullptr;
  GlProgramCalls programs;
  void (*Uniform1i)(int, int) = nullptr;
  void (*GenVertexArrays)(int, unsigned*) = nullptr;
  void (*DeleteVertexArrays)(int, const unsigned*) = nullptr;
  void (*BindVertexArray)(unsigned) = nullptr;
  void (*DrawArrays)(unsigned, int, int) = nullptr;

  bool can_copy() const {
    return GenTextures && DeleteTextures && BindTexture && ActiveTexture && TexImage2D && TexParameteri &&
           FramebufferTexture2D && GetIntegerv && Flush && programs.complete() && Uniform1i && GenVertexArrays &&
           DeleteVertexArrays && BindVertexArray && DrawArrays;
  }

  bool complete() const {
    return GenFramebuffers && DeleteFramebuffers && BindFramebuffer && GenRenderbuffers && DeleteRenderbuffers &&
           BindRenderbuffer && RenderbufferStorage && FramebufferRenderbuffer && CheckFramebufferStatus &&
           BlitFramebuffer && Viewport && ClearColor && Clear && Enable && Disable && IsEnabled;
  }
};

// One picture's pixels: framebuffers as large as the window's, each holding the whole frame as
// it stood once the picture was drawn (only the picture's clip of it is ever copied out). The
// one being drawn takes a version's parts as they come; the shown one holds the last version
// whose parts were all in, and stays on screen until the next is.
struct PictureRenderer::Target {
  const KeptPicture* picture = nullptr;
  std::uint64_t version = 0;  // being drawn (0: nothing usable)
  std::uint32_t parts = 0;    // of that version, rendered in order
  unsigned framebuffer = 0, pixels = 0;
  std::uint64_t shown_version = 0;
  unsigned shown_framebuffer = 0, shown_pixels = 0;
  bool fresh = false;  // seen in the frame being prepared
};

PictureRenderer::PictureRenderer(ProcAddress proc_address) : gl_(std::make_unique<Gl>()) {
  const GlCallFinder load{proc_address};
  load(gl_->GenFramebuffers, "glGenFramebuffers");
  load(gl_->DeleteFramebuffers, "glDeleteFramebuffers");
  load(gl_->BindFramebuffer, "glBindFramebuffer");
  load(gl_->GenRenderbuffers, "glGenRenderbuffers");
  load(gl_->DeleteRenderbuffers, "glDeleteRenderbuffers");
  load(gl_->BindRenderbuffer, "glBindRenderbuffer");
  load(gl_->RenderbufferStorage, "glRenderbufferStorage");
  load(gl_->FramebufferRenderbuffer, "glFramebufferRenderbuffer");
  load(gl_->CheckFramebufferStatus, "glCheckFramebufferStatus");
  load(gl_->BlitFramebuffer, "glBlitFramebuffer");
  load(gl_->Viewport, "glViewport");
  load(gl_->ClearColor, "glClearColor");
  load(gl_->Clear, "glClear");
  load(gl_->Enable, "glEnable");
  load(gl_->Disable, "glDisable");
  load(gl_->IsEnabled, "glIsEnabled");
  load(gl_->GenTextures, "glGenTextures");
  load(gl_->DeleteTextures, "glDeleteTextures");
  load(gl_->BindTexture, "glBindTexture");
  load(gl_->ActiveTexture, "glActiveTexture");
  load(gl_->TexImage2D, "glTexImage2D");
  load(gl_->TexParameteri, "glTexParameteri");
  load(gl_->FramebufferTexture2D, "glFramebufferTexture2D");
  load(gl_->GetIntegerv, "glGetIntegerv");
  load(gl_->Flush, "glFlush");
  gl_->programs.load(proc_address);
  load(gl_->Uniform1i, "glUniform1i");
  load(gl_->GenVertexArrays, "glGenVertexArrays");
  load(gl_->DeleteVertexArrays, "glDeleteVertexArrays");
  load(gl_->BindVertexArray, "glBindVertexArray");
  load(gl_->DrawArrays, "glDrawArrays");
}

PictureRenderer::~PictureRenderer() {
  if (!ready()) return;
  drop_frame_target();
  for (const Target& t : targets_) drop_target(t);
  if (copy_program_) gl_->programs.DeleteProgram(copy_program_);
  if (copy_vertices_) gl_->DeleteVertexArrays(1, &copy_vertices_);
}

void PictureRenderer::drop_frame_target() {
  if (!frame_buffer_) return;
  drop_pixels(frame_buffer_, frame_pixels_, frame_is_texture_);
  frame_buffer_ = frame_pixels_ = 0;
}

void PictureRenderer::drop_target(const Target& t) {
  for (const unsigned* fb : {&t.framebuffer, &t.shown_framebuffer}) {
    if (*fb) gl_->DeleteFramebuffers(1, fb);
  }
  for (const unsigned* px : {&t.pixels, &t.shown_pixels}) {
    if (*px) gl_->DeleteRenderbuffers(1, px);
  }
}

bool PictureRenderer::ready() const { return gl_->complete(); }

// Pixels in a renderbuffer, or in a texture (which the copy program can read); the two are of
// the same kind, so what is drawn into one is what is drawn into the other.
bool PictureRenderer::make_target(int w, int h, unsigned& framebuffer, unsigned& pixels, bool texture) {
  gl_->GenFramebuffers(1, &framebuffer);
  if (texture) {
    gl_->GenTextures(1, &pixels);
    int bound = 0;
    gl_->GetIntegerv(kTextureBinding2d, &bound);
    gl_->BindTexture(kTexture2d, pixels);
    gl_->TexParameteri(kTexture2d, kTextureMinFilter, static_cast<int>(kNearest));
    gl_->TexParameteri(kTexture2d, kTextureMagFilter, static_cast<int>(kNearest));
    gl_->TexImage2D(kTexture2d, 0, static_cast<int>(kRgba8), w, h, 0, kRgba, kUnsignedByte, nullptr);
    gl_->BindTexture(kTexture2d, static_cast<unsigned>(bound));
    gl_->BindFramebuffer(kFramebuffer, framebuffer);
    gl_->FramebufferTexture2D(kFramebuffer, kColorAttachment0, kTexture2d, pixels, 0);
  } else {
    gl_->GenRenderbuffers(1, &pixels);
    gl_->BindRenderbuffer(kRenderbuffer, pixels);
    gl_->RenderbufferStorage(kRenderbuffer, kRgba8, w, h);
    gl_->BindFramebuffer(kFramebuffer, framebuffer);
    gl_->FramebufferRenderbuffer(kFramebuffer, kColorAttachment0, kRenderbuffer, pixels);
  }
  const bool complete = gl_->CheckFramebufferStatus(kFramebuffer) == kFramebufferComplete;
  gl_->BindFramebuffer(kFramebuffer, 0);
  if (!complete) drop_pixels(framebuffer, pixels, texture);
  return complete;
}

void PictureRenderer::drop_pixels(unsigned framebuffer, unsigned pixels, bool texture) {
  gl_->DeleteFramebuffers(1, &framebuffer);
  if (texture) {
    gl_->DeleteTextures(1, &pixels);
  } else {
    gl_->DeleteRenderbuffers(1, &pixels);
  }
}

void PictureRenderer::make_frame_target(int w, int h) {
  if (gl_->can_copy() && !framebuffer_copy_only_ && make_target(w, h, frame_buffer_, frame_pixels_, true)) {
    frame_is_texture_ = true;
    return;
  }
  frame_is_texture_ = false;
  if (!make_target(w, h, frame_buffer_, frame_pixels_, false)) frame_buffer_ = frame_pixels_ = 0;
}


// Copies the pixels of `texture` into the window's, the same place for each (`width` x `height`
// of them, from the bottom-left corner). The state it changes is put back.
void PictureRenderer::copy_to_window(unsigned texture, int width, int height) {
  int program = 0, vertices = 0, unit = 0, bound = 0, viewport[4] = {};
  gl_->GetIntegerv(kCurrentProgram, &program);
  gl_->GetIntegerv(kVertexArrayBinding, &vertices);
  gl_->GetIntegerv(kActiveTexture, &unit);
  gl_->GetIntegerv(kViewportParam, viewport);
  const bool blend = gl_->IsEnabled(kBlend) != 0;
  gl_->ActiveTexture(kTexture0);
  gl_->GetIntegerv(kTextureBinding2d, &bound);
  gl_->BindFramebuffer(kFramebuffer, 0);
  gl_->Viewport(0, 0, width, height);
  if (blend) gl_->Disable(kBlend);
  gl_->programs.UseProgram(copy_program_);
  gl_->BindVertexArray(copy_vertices_);
  gl_->BindTexture(kTexture2d, texture);
  gl_->DrawArrays(kTriangles, 0, 3);
  gl_->BindTexture(kTexture2d, static_cast<unsigned>(bound));
  gl_->ActiveTexture(static_cast<unsigned>(unit));
  gl_->BindVertexArray(static_cast<unsigned>(vertices));
  gl_->programs.UseProgram(static_cast<unsigned>(program));
  if (blend) gl_->Enable(kBlend);
  gl_->Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void PictureRenderer::begin_frame() {
  if (frame_buffer_) gl_->BindFramebuffer(kFramebuffer, frame_buffer_);
}

void PictureRenderer::end_frame() {
  if (!frame_buffer_) return;
  const bool scissor = gl_->IsEnabled(kScissorTest) != 0;
  if (scissor) gl_->Disable(kScissorTest);
  if (!copy_ready_) prepare_copy();
  if (copy_program_ && frame_is_texture_) {
    copy_to_window(frame_pixels_, width_, height_);
  } else {
    gl_->BindFramebuffer(kReadFramebuffer, frame_buffer_);
    gl_->BindFramebuffer(kDrawFramebuffer, 0);
    gl_->BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, kColorBufferBit, kNearest);
    gl_->BindFramebuffer(kFramebuffer, 0);
  }
  if (scissor) gl_->Enable(kScissorTest);
}

// The software renderer builds the machine code of the copy into the window at the first copy,
// and a copy from the frame's pixels first waits for them to be drawn. With the frame sent off to
// be drawn, the copy program is built and copies a corner from pixels of the same kind that
// nothing draws into (sides that are not powers of two, as the frame's nearly always are, since
// the renderer builds the reading of such pixels apart): its code is made while the frame is
// still being drawn, and the next frame's own pixels then cover that corner.
void PictureRenderer::prepare_copy() {
  if (copy_ready_ || !ready()) return;
  copy_ready_ = true;
  gl_->Flush();
  const bool scissor = gl_->IsEnabled(kScissorTest) != 0;
  if (scissor) gl_->Disable(kScissorTest);
  ScopeExit restore_scissor([&] {
    if (scissor) gl_->Enable(kScissorTest);
  });
  unsigned framebuffer = 0, pixels = 0;
  if (gl_->can_copy() && !framebuffer_copy_only_) {
    copy_program_ = gl_->programs.build(kCopyVertex, kCopyFragment, {}, kept_);
    if (copy_program_) {
      gl_->GenVertexArrays(1, &copy_vertices_);
      gl_->programs.UseProgram(copy_program_);
      gl_->Uniform1i(gl_->programs.GetUniformLocation(copy_program_, "frame"), 0);
      gl_->programs.UseProgram(0);
    }
  }
  const bool texture = copy_program_ != 0;
  if (!make_target(3, 3, framebuffer, pixels, texture)) return;
  if (texture) {
    copy_to_window(pixels, 3, 3);
  } else {
    gl_->BindFramebuffer(kReadFramebuffer, framebuffer);
    gl_->BindFramebuffer(kDrawFramebuffer, 0);
    gl_->BlitFramebuffer(0, 0, 3, 3, 0, 0, 3, 3, kColorBufferBit, kNearest);
    gl_->BindFramebuffer(kFramebuffer, 0);
  }
  drop_pixels(framebuffer, pixels, texture);
}

void PictureRenderer::end_unshown_frame() {
  if (frame_buffer_) gl_->BindFramebuffer(kFramebuffer, 0);
}

void PictureRenderer::forget() {
  // A version half drawn with the old atlas cannot be finished with the new one; pixels already
  // complete stay right as they are.
  for (Target& t : targets_) t.version = 0;
}

bool PictureRenderer::prepare(const ImDrawData& data, int fw, int fh, const float clear[4]) {
  if (!ready()) return false;
  if (fw != width_ || fh != height_) {
    // Pixels of another size: every picture is rendered again at the new one.
    for (const Target& t : targets_) drop_target(t);
    targets_.clear();
    drop_frame_target();
    width_ = fw;
    height_ = fh;
  }
  for (Target& t : targets_) t.fresh = false;
  wants_pass_ = false;
  waiting_.clear();
  bool finished = false;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList* list = data.CmdLists[l];
    for (int c = 0; c < list->CmdBuffer.Size; ++c) {
      const KeptPicture* picture = kept_picture_of(list->CmdBuffer[c]);
      if (!picture) continue;
      auto it = std::find_if(targets_.begin(), targets_.end(), [&](const Target& t) { return t.picture == picture; });
      if (it == targets_.end()) {
        Target t;
        t.picture = picture;
        targets_.push_back(t);
        const_cast<KeptPicture*>(picture)->mark_shown(0);
        it = targets_.end() - 1;
      }
      it->fresh = true;
      KeptPicture* owned = const_cast<KeptPicture*>(picture);
      // A picture painted in parts over several passes keeps its passes coming until it is in.
      if (!picture->finished()) wants_pass_ = true;
      if (it->shown_version == picture->version() && picture->finished()) continue;
      const bool same_version = it->version == picture->version() && it->version != 0;
      if (same_version && it->parts == picture->parts()) continue;
      // The first part goes over the frame beneath it; every later part over the parts before,
      // into the same pixels: the same commands in the same order as one whole picture.
      const bool first = picture->parts() == 1;
      if (!picture->commands() || (!first && (!same_version || it->parts + 1 != picture->parts()))) {
        // Pixels lost, or a part missed: only a fresh painting can give them back.
        owned->ask_repaint();
        it->version = 0;
        wants_pass_ = true;
        continue;
      }

      // A part that leaves the picture unfinished is not shown by this frame: it is drawn once
      // the frame is on its way, so the frame's pixels do not wait behind it.
      if (!picture->finished()) {
        const bool listed = std::any_of(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.picture == picture; });
        if (!listed) waiting_.push_back({picture, l, c});
        continue;
      }
      if (draw_part(data, l, c, *it, fw, fh, clear)) finished = true;
    }
  }
  // A large picture's commands were hundreds of MB in many blocks, which the allocator would
  // otherwise keep for ever.
  if (finished) platform::return_freed_memory();
  // Pictures no longer shown let their pixels go.
  for (auto it = targets_.begin(); it != targets_.end();) {
    if (it->fresh) {
      ++it;
      continue;
    }
    drop_target(*it);
    it = targets_.erase(it);
  }
  // Only a frame that shows a picture's pixels is drawn into pixels of their kind; any other is
  // drawn straight into the window, and the frame's pixels (a window's worth) go until one is.
  const bool shows_picture = copy_every_frame_ || std::any_of(targets_.begin(), targets_.end(), [](const Target& t) {
                               return t.shown_version != 0;
                             });
  if (!shows_picture) {
    drop_frame_target();
  } else if (!frame_buffer_ && fw > 0 && fh > 0) {
    make_frame_target(fw, fh);
  }
  return finished;
}

// Draws the picture's newest part into its target, from the command `c` of list `l` that shows
// it. True when that part finished the picture: its pixels are shown from now on.
bool PictureRenderer::draw_part(const ImDrawData& data, int l, int c, Target& t, int fw, int fh, const float clear[4]) {
  // The pixels are made for the first part drawn into them, which for a part the frame does not
  // show comes after the frame.
  if (!t.framebuffer && !make_target(fw, fh, t.framebuffer, t.pixels, false)) {
    t.framebuffer = t.pixels = 0;
    return false;
  }
  const ImDrawList* list = data.CmdLists[l];
  const KeptPicture* picture = t.picture;
  KeptPicture* owned = const_cast<KeptPicture*>(picture);
  const bool first = picture->parts() == 1;
  // The frame as the renderer would draw it up to the picture, and the picture: the same
  // commands in the same order, so the picture's pixels are the frame's own.
  BorrowingList before;
  std::vector<ImDrawList*> lists;
  if (first) {
    before.borrow(list->VtxBuffer.Data, list->VtxBuffer.Size, list->IdxBuffer.Data, list->IdxBuffer.Size);
    before.list().CmdBuffer.resize(c);
    std::copy(list->CmdBuffer.begin(), list->CmdBuffer.begin() + c, before.list().CmdBuffer.begin());
    lists.assign(data.CmdLists, data.CmdLists + l);
    lists.push_back(&before.list());
  }
  const std::vector<std::unique_ptr<BorrowingList>> pieces = in_pieces(*picture->commands());
  for (const auto& piece : pieces) lists.push_back(&piece->list());
  ImDrawData d = data;
  d.CmdLists = lists.data();
  d.CmdListsCount = static_cast<int>(lists.size());
  d.TotalVtxCount = d.TotalIdxCount = 0;
  for (const ImDrawList* x : lists) {
    d.TotalVtxCount += x->VtxBuffer.Size;
    d.TotalIdxCount += x->IdxBuffer.Size;
  }
  gl_->BindFramebuffer(kFramebuffer, t.framebuffer);
  gl_->Viewport(0, 0, fw, fh);
  if (first) {
    gl_->ClearColor(clear[0], clear[1], clear[2], clear[3]);
    gl_->Clear(kColorBufferBit);
  }
  ImGui_ImplOpenGL3_RenderDrawData(&d);
  gl_->BindFramebuffer(kFramebuffer, 0);
  t.version = picture->version();
  t.parts = picture->parts();
  owned->drop_commands();
  if (picture->finished()) {
    // Every part is in: these pixels are shown from now on. The ones shown until now go (a
    // whole window's worth, in memory), and the next version gets its own when it comes.
    std::swap(t.framebuffer, t.shown_framebuffer);
    std::swap(t.pixels, t.shown_pixels);
    if (t.framebuffer) {
      gl_->DeleteFramebuffers(1, &t.framebuffer);
      gl_->DeleteRenderbuffers(1, &t.pixels);
      t.framebuffer = t.pixels = 0;
    }
    t.shown_version = t.version;
    t.version = 0;
    t.parts = 0;
    owned->mark_shown(t.shown_version);
  }
  return picture->finished();
}

void PictureRenderer::draw_waiting_parts(const ImDrawData& data, int fw, int fh, const float clear[4]) {
  for (const Waiting& w : waiting_) {
    const auto it = std::find_if(targets_.begin(), targets_.end(), [&](const Target& t) { return t.picture == w.picture; });
    if (it != targets_.end()) draw_part(data, w.list, w.command, *it, fw, fh, clear);
  }
  waiting_.clear();
}

void PictureRenderer::present(const KeptPicture& picture) {
  const auto it = std::find_if(targets_.begin(), targets_.end(), [&](const Target& t) { return t.picture == &picture; });
  // Until a version has all its parts in, the frame shows the one before (or, before the first,
  // what lies beneath the picture).
  if (it == targets_.end() || it->shown_version == 0 || !frame_buffer_) return;
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 scale = io.DisplayFramebufferScale;
  const Rect& r = picture.clip();
  const int x0 = std::clamp(static_cast<int>(std::floor(r.x0 * scale.x)), 0, width_);
  const int x1 = std::clamp(static_cast<int>(std::ceil(r.x1 * scale.x)), 0, width_);
  const int y0 = std::clamp(static_cast<int>(std::floor(r.y0 * scale.y)), 0, height_);
  const int y1 = std::clamp(static_cast<int>(std::ceil(r.y1 * scale.y)), 0, height_);
  if (x0 >= x1 || y0 >= y1) return;
  // Rows count from the bottom in the renderer's pixels, in both framebuffers alike.
  const bool scissor = gl_->IsEnabled(kScissorTest) != 0;
  if (scissor) gl_->Disable(kScissorTest);
  gl_->BindFramebuffer(kReadFramebuffer, it->shown_framebuffer);
  gl_->BindFramebuffer(kDrawFramebuffer, frame_buffer_);
  gl_->BlitFramebuffer(x0, height_ - y1, x1, height_ - y0, x0, height_ - y1, x1, height_ - y0, kColorBufferBit, kNearest);
  gl_->BindFramebuffer(kFramebuffer, frame_buffer_);
  if (scissor) gl_->Enable(kScissorTest);
}

}  // namespace orv
