#pragma once
// A frame's filled shapes drawn for less. The toolkit paints everything through one program that
// multiplies each vertex colour by a texel of the font atlas; a filled shape takes the atlas's
// white texel, so its colour is the vertex colour. Runs of such triangles large enough to matter
// (the window's and the panels' backgrounds) are drawn by a program of the window's own that
// leaves the texel out, and a run opaque throughout is drawn without blending: the same pixels
// (a colour times one is that colour; an opaque colour over anything is itself), at a fraction of
// the software renderer's work per pixel.
#include <memory>
#include <vector>

#include <imgui.h>

namespace orv {

class BorrowingList;
class ProgramCache;

// One stretch of a draw command's indices, and how it is drawn.
struct FillPart {
  enum class Kind { Textured, Solid, Opaque };
  Kind kind = Kind::Textured;
  unsigned first = 0;  // from the command's first index
  unsigned count = 0;
};

// A command's triangles in stretches, in order, into `parts`: runs of triangles that take only the
// white texel `white` of the atlas `atlas` and together cover at least `min_area` pixels (within
// them, Opaque for runs of opaque triangles that cover that much, else Solid), and the rest
// (Textured). A callback, or a command of another texture, is one textured stretch.
void fill_parts(const ImDrawList& list, const ImDrawCmd& command, ImTextureID atlas, ImVec2 white, float min_area,
                std::vector<FillPart>& parts);

class SolidFills {
 public:
  // `proc_address` gives the renderer's functions by name (null for one it lacks).
  using ProcAddress = void* (*)(const char* name);
  explicit SolidFills(ProcAddress proc_address);
  ~SolidFills();
  SolidFills(const SolidFills&) = delete;
  SolidFills& operator=(const SolidFills&) = delete;

  // Builds the program for solid stretches (through `kept` when given); the toolkit's renderer
  // must have its own built. Until this succeeds every frame is drawn by the toolkit's program
  // alone.
  bool build(ProgramCache* kept = nullptr);
  // Draws `data`, made over the font atlas `atlas`, as the toolkit's renderer would, its solid
  // stretches by the window's program. The atlas's white texel is read exactly only where its
  // place is exact: in an atlas whose sides are powers of two (as the toolkit makes them); in
  // any other, everything is drawn by the toolkit's program.
  void render(const ImDrawData& data, const ImFontAtlas& atlas);

  // Below this many pixels a stretch is not worth the change of program.
  static constexpr float kMinArea = 4096.0f;

 private:
  struct Gl;
  static void begin_solid(const ImDrawList* list, const ImDrawCmd* command);
  static void begin_opaque(const ImDrawList* list, const ImDrawCmd* command);
  void use_solid(bool opaque);

  std::unique_ptr<Gl> gl_;
  unsigned program_ = 0;
  int projection_ = -1;
  // The toolkit's program whose attributes this program's match, and where it keeps its projection.
  int toolkit_program_ = 0, toolkit_projection_ = -1;
  bool toolkit_matches_ = false;
  std::vector<std::unique_ptr<BorrowingList>> lists_;
  std::vector<ImDrawList*> pointers_;
  std::vector<FillPart> parts_;
};

}  // namespace orv
