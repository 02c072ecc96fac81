#pragma once
// The window's side of kept pictures: each picture's frame rendered once per version into a
// framebuffer of its own, and its pixels copied into every frame that shows it. A frame that shows
// a picture renders into a framebuffer of the same kind, copied to the window at the end: the
// renderer may round a blend differently in the window's own pixels, and a picture must equal the
// frame it stands for. Every other frame renders straight into the window.
#include <cstdint>
#include <memory>
#include <vector>

struct ImDrawData;

namespace orv {

class KeptPicture;
class ProgramCache;

class PictureRenderer {
 public:
  // `proc_address` gives the renderer's functions by name (null for one it lacks).
  using ProcAddress = void* (*)(const char* name);
  explicit PictureRenderer(ProcAddress proc_address);
  ~PictureRenderer();
  PictureRenderer(const PictureRenderer&) = delete;
  PictureRenderer& operator=(const PictureRenderer&) = delete;

  // Whether the renderer has what pictures need (framebuffer objects and their copy).
  bool ready() const;
  // Renders every picture `data` shows whose pixels are out of date: the frame's commands up to
  // the picture, then the picture's parts as they come, over the window's clear colour. True
  // when a picture got its last part; the frame then differs from the one on screen even if its
  // commands do not.
  bool prepare(const ImDrawData& data, int framebuffer_width, int framebuffer_height, const float clear[4]);
  // Draws the parts `prepare` left for after the frame: parts of pictures that stay unfinished,
  // which the frame does not show. Called with the same draw data, once the frame is rendered
  // (or found to be on screen already).
  void draw_waiting_parts(const ImDrawData& data, int framebuffer_width, int framebuffer_height, const float clear[4]);
  // The font atlas's pixels changed: a picture half drawn is drawn again from its first part.
  void forget();
  // A picture must be painted anew before it can show: run the next pass at once.
  bool wants_pass() const { return wants_pass_; }
  // Copies the picture's pixels into the frame being rendered (from the frame's commands).
  void present(const KeptPicture& picture);
  // Around the rendering of a frame: a frame `prepare` found showing a picture goes into pixels
  // like the pictures', then to the window's; any other (and any without them, `ready` false)
  // renders straight into the window.
  void begin_frame();
  void end_frame();
  // Builds the frame's copy into the window ahead of the first frame that needs it. Called once
  // the first frame is on screen; the next frame covers the corner it copies.
  void prepare_copy();
  // Leaves the frame's pixels without copying them to the window (a frame never shown).
  void end_unshown_frame();
  // The copy program is linked through `kept` (which outlives this).
  void keep_programs_in(ProgramCache* kept) { kept_ = kept; }
  // Every frame goes through pixels like the pictures' and is copied to the window: by the
  // window's copy program, or by the renderer's framebuffer copy alone, as on a renderer without
  // that program (a test compares the two). Before the first frame.
  void copy_every_frame(bool by_framebuffer) {
    copy_every_frame_ = true;
    framebuffer_copy_only_ = by_framebuffer;
  }

 private:
  struct Gl;
  struct Target;
  bool make_target(int width, int height, unsigned& framebuffer, unsigned& pixels, bool texture);
  void drop_pixels(unsigned framebuffer, unsigned pixels, bool texture);
  void make_frame_target(int width, int height);
  void drop_frame_target();
  void drop_target(const Target& target);
  void copy_to_window(unsigned texture, int width, int height);
  bool draw_part(const ImDrawData& data, int list, int command, Target& target, int width, int height,
                 const float clear[4]);
  std::unique_ptr<Gl> gl_;
  std::vector<Target> targets_;
  struct Waiting {
    const KeptPicture* picture;
    int list, command;  // where the frame's commands show it
  };
  std::vector<Waiting> waiting_;
  unsigned frame_buffer_ = 0, frame_pixels_ = 0;
  bool frame_is_texture_ = false;  // else a renderbuffer, copied by the framebuffer copy
  unsigned copy_program_ = 0, copy_vertices_ = 0;
  int width_ = 0, height_ = 0;
  bool wants_pass_ = false;
  bool copy_ready_ = false;  // the copy into the window has been built
  bool framebuffer_copy_only_ = false;
  bool copy_every_frame_ = false;
  ProgramCache* kept_ = nullptr;
};

}  // namespace orv
