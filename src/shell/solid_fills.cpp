#include "shell/solid_fills.hpp"

#include <backends/imgui_impl_opengl3.h>

#include <cmath>

#include "shell/borrowing_list.hpp"
#include "shell/gl_program.hpp"

namespace orv {

namespace {

// The toolkit's vertex stage, to the letter of its arithmetic, so that every vertex lands on the
// same place; the colour alone goes on to the pixels. The fragment stage reads both of the
// toolkit's inputs (the texture place times a weight left at its default of 0, which adds
// nothing), because the software renderer builds its per-triangle set-up code for each set of
// inputs read: with the toolkit's set it reuses the code made for the toolkit, some milliseconds
// of the first frame.
constexpr const char* kSolidVertex =
    "#version 150\n"
    "uniform mat4 ProjMtx;\n"
    "in vec2 Position;\n"
    "in vec2 UV;\n"
    "in vec4 Color;\n"
    "out vec2 Frag_UV;\n"
    "out vec4 Frag_Color;\n"
    "void main() {\n"
    "  Frag_UV = UV;\n"
    "  Frag_Color = Color;\n"
    "  gl_Position = ProjMtx * vec4(Position.xy, 0, 1);\n"
    "}\n";
constexpr const char* kSolidFragment =
    "#version 150\n"
    "uniform float uv_weight;\n"
    "in vec2 Frag_UV;\n"
    "in vec4 Frag_Color;\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = Frag_Color + uv_weight * Frag_UV.xyxy; }\n";
// The attributes in the order the toolkit's program has them.
constexpr const char* kSolidAttributes[] = {"Position", "UV", "Color"};

}  // namespace

void fill_parts(const ImDrawList& list, const ImDrawCmd& command, ImTextureID atlas, ImVec2 white, float min_area,
                std::vector<FillPart>& parts) {
  using Kind = FillPart::Kind;
  parts.clear();
  const unsigned count = command.ElemCount;
  if (command.UserCallback || count < 3 || command.TextureId != atlas) {
    parts.push_back({Kind::Textured, 0, count});
    return;
  }
  const ImDrawVert* v = list.VtxBuffer.Data + command.VtxOffset;
  const ImDrawIdx* idx = list.IdxBuffer.Data + command.IdxOffset;
  const auto solid = [&](unsigned i) {
    for (unsigned k = 0; k < 3; ++k) {
      const ImVec2 uv = v[idx[i + k]].uv;
      if (uv.x != white.x || uv.y != white.y) return false;
    }
    return true;
  };
  const auto opaque = [&](unsigned i) {
    for (unsigned k = 0; k < 3; ++k) {
      if ((v[idx[i + k]].col >> IM_COL32_A_SHIFT & 0xFF) != 0xFF) return false;
    }
    return true;
  };
  const auto area = [&](unsigned i) {
    const ImVec2 a = v[idx[i]].pos, b = v[idx[i + 1]].pos, c = v[idx[i + 2]].pos;
    return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
  };
  const auto add = [&](Kind kind, unsigned first, unsigned end) {
    if (end <= first) return;
    if (!parts.empty() && parts.back().kind == kind && parts.back().first + parts.back().count == first) {
      parts.back().count += end - first;
    } else {
      parts.push_back({kind, first, end - first});
    }
  };
  const unsigned whole = count - count % 3;
  unsigned i = 0;
  while (i < whole) {
    if (!solid(i)) {
      add(Kind::Textured, i, i + 3);
      i += 3;
      continue;
    }
    // A run of solid triangles; too small a run stays with the texture.
    unsigned end = i;
    float run_area = 0;
    while (end < whole && solid(end)) {
      run_area += area(end);
      end += 3;
    }
    if (run_area < min_area) {
      add(Kind::Textured, i, end);
      i = end;
      continue;
    }
    // Within it, opaque stretches large enough are drawn without blending.
    while (i < end) {
      unsigned stop = i;
      float opaque_area = 0;
      while (stop < end && opaque(stop)) {
        opaque_area += area(stop);
        stop += 3;
      }
      if (stop > i) {
        add(opaque_area >= min_area ? Kind::Opaque : Kind::Solid, i, stop);
        i = stop;
      } else {
        add(Kind::Solid, i, i + 3);
        i += 3;
      }
    }
  }
  add(Kind::Textured, whole, count);
}

struct SolidFills::Gl {
  // The few renderer constants used here (the values of the published interface).
  static constexpr unsigned kBlend = 0x0BE2, kCurrentProgram = 0x8B8D;

  GlProgramCalls programs;
  int (*GetAttribLocation)(unsigned, const char*) = nullptr;
  void (*GetUniformfv)(unsigned, int, float*) = nullptr;
  void (*UniformMatrix4fv)(int, int, unsigned char, const float*) = nullptr;
  void (*GetIntegerv)(unsigned, int*) = nullptr;
  void (*Enable)(unsigned) = nullptr;
  void (*Disable)(unsigned) = nullptr;

  bool complete() const {
    return programs.complete() && GetAttribLocation && GetUniformfv && UniformMatrix4fv && GetIntegerv && Enable &&
           Disable;
  }
};

SolidFills::SolidFills(ProcAddress proc_address) : gl_(std::make_unique<Gl>()) {
  const GlCallFinder load{proc_address};
  gl_->programs.load(proc_address);
  load(gl_->GetAttribLocation, "glGetAttribLocation");
  load(gl_->GetUniformfv, "glGetUniformfv");
  load(gl_->UniformMatrix4fv, "glUniformMatrix4fv");
  load(gl_->GetIntegerv, "glGetIntegerv");
  load(gl_->Enable, "glEnable");
  load(gl_->Disable, "glDisable");
}

SolidFills::~SolidFills() {
  if (program_) gl_->programs.DeleteProgram(program_);
}

bool SolidFills::build(ProgramCache* kept) {
  if (program_) return true;
  if (!gl_->complete()) return false;
  const unsigned program = gl_->programs.build(kSolidVertex, kSolidFragment, kSolidAttributes, kept);
  if (!program) return false;
  const int projection = gl_->programs.GetUniformLocation(program, "ProjMtx");
  if (projection < 0) {
    gl_->programs.DeleteProgram(program);
    return false;
  }
  program_ = program;
  projection_ = projection;
  return true;
}

void SolidFills::begin_solid(const ImDrawList*, const ImDrawCmd* command) {
  static_cast<SolidFills*>(command->UserCallbackData)->use_solid(false);
}

void SolidFills::begin_opaque(const ImDrawList*, const ImDrawCmd* command) {
  static_cast<SolidFills*>(command->UserCallbackData)->use_solid(true);
}

// Called where the toolkit's program, or this one from the stretch before, is in use. A toolkit
// program whose attributes or projection this one cannot take draws the stretch itself: the
// pixels are the same, only dearer.
void SolidFills::use_solid(bool opaque) {
  int current = 0;
  gl_->GetIntegerv(Gl::kCurrentProgram, &current);
  if (current != static_cast<int>(program_)) {
    if (current != toolkit_program_) {
      toolkit_program_ = current;
      const auto program = static_cast<unsigned>(current);
      toolkit_matches_ = true;
      for (unsigned i = 0; i < std::size(kSolidAttributes); ++i) {
        if (gl_->GetAttribLocation(program, kSolidAttributes[i]) != static_cast<int>(i)) toolkit_matches_ = false;
      }
      toolkit_projection_ = gl_->programs.GetUniformLocation(program, "ProjMtx");
    }
    if (!toolkit_matches_ || toolkit_projection_ < 0) return;
    float projection[16] = {};
    gl_->GetUniformfv(static_cast<unsigned>(current), toolkit_projection_, projection);
    gl_->programs.UseProgram(program_);
    gl_->UniformMatrix4fv(projection_, 1, 0, projection);
  }
  if (opaque) {
    gl_->Disable(Gl::kBlend);
  } else {
    gl_->Enable(Gl::kBlend);
  }
}

void SolidFills::render(const ImDrawData& data, const ImFontAtlas& atlas) {
  const auto power_of_two = [](int n) { return n > 0 && (n & (n - 1)) == 0; };
  if (!program_ || !power_of_two(atlas.TexWidth) || !power_of_two(atlas.TexHeight)) {
    ImGui_ImplOpenGL3_RenderDrawData(const_cast<ImDrawData*>(&data));
    return;
  }
  while (lists_.size() < static_cast<std::size_t>(data.CmdListsCount)) {
    lists_.push_back(std::make_unique<BorrowingList>());
  }
  pointers_.clear();
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList& from = *data.CmdLists[l];
    BorrowingList& to = *lists_[static_cast<std::size_t>(l)];
    to.borrow(from.VtxBuffer.Data, from.VtxBuffer.Size, from.IdxBuffer.Data, from.IdxBuffer.Size);
    ImVector<ImDrawCmd>& commands = to.list().CmdBuffer;
    commands.resize(0);
    for (const ImDrawCmd& command : from.CmdBuffer) {
      fill_parts(from, command, atlas.TexID, atlas.TexUvWhitePixel, kMinArea, parts_);
      if (parts_.size() == 1 && parts_[0].kind == FillPart::Kind::Textured) {
        commands.push_back(command);
        continue;
      }
      bool solid = false;
      for (const FillPart& part : parts_) {
        if (part.kind == FillPart::Kind::Textured && solid) {
          ImDrawCmd reset;
          reset.UserCallback = ImDrawCallback_ResetRenderState;
          commands.push_back(reset);
          solid = false;
        } else if (part.kind != FillPart::Kind::Textured) {
          ImDrawCmd begin;
          begin.UserCallback = part.kind == FillPart::Kind::Opaque ? begin_opaque : begin_solid;
          begin.UserCallbackData = this;
          commands.push_back(begin);
          solid = true;
        }
        ImDrawCmd stretch = command;
        stretch.IdxOffset = command.IdxOffset + part.first;
        stretch.ElemCount = part.count;
        commands.push_back(stretch);
      }
      if (solid) {
        ImDrawCmd reset;
        reset.UserCallback = ImDrawCallback_ResetRenderState;
        commands.push_back(reset);
      }
    }
    pointers_.push_back(&to.list());
  }
  ImDrawData split = data;
  split.CmdLists = pointers_.data();
  ImGui_ImplOpenGL3_RenderDrawData(&split);
  for (int l = 0; l < data.CmdListsCount; ++l) lists_[static_cast<std::size_t>(l)]->give_back();
}

}  // namespace orv
