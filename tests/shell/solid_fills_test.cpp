// How a frame's commands are cut into stretches for the window's solid program: only triangles of
// the atlas's white texel, opaque stretches only where every vertex is opaque, and every index of
// every command drawn once, in its place.
#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

#include "shell/solid_fills.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

using FillKind = FillPart::Kind;
using testing::DriverOptions;
using testing::UiDriver;

// Checks the stretches of every command of `data` and counts them by kind.
void check_fill_parts(const ImDrawData& data, ImTextureID atlas, ImVec2 white, int counts[3]) {
  std::vector<FillPart> parts;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList& list = *data.CmdLists[l];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      fill_parts(list, cmd, atlas, white, SolidFills::kMinArea, parts);
      unsigned next = 0;
      for (const FillPart& part : parts) {
        ++counts[static_cast<int>(part.kind)];
        ASSERT_EQ(part.first, next) << "a stretch left out or drawn twice";
        next += part.count;
        if (part.kind == FillKind::Textured) continue;
        ASSERT_EQ(part.count % 3, 0u);
        for (unsigned i = part.first; i < part.first + part.count; ++i) {
          const unsigned index = list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i)];
          const ImDrawVert& v = list.VtxBuffer[static_cast<int>(cmd.VtxOffset + index)];
          ASSERT_TRUE(v.uv.x == white.x && v.uv.y == white.y) << "a textured vertex in a solid stretch";
          if (part.kind == FillKind::Opaque) {
            ASSERT_EQ(v.col >> IM_COL32_A_SHIFT, 0xFFu) << "a see-through vertex drawn unblended";
          }
        }
      }
      ASSERT_EQ(next, cmd.ElemCount);
    }
  }
}

TEST(SolidFills, EveryScreensFrameIsDrawnWholeAndOnlyItsFillsBySolidStretches) {
  const Screen screens[] = {Screen::Overview, Screen::Workspace, Screen::SkillHub, Screen::Brain,
                            Screen::Collections, Screen::Settings};
  for (Screen s : screens) {
    SCOPED_TRACE(static_cast<int>(s));
    UiDriver d(DriverOptions::starting_on(s));
    d.start();
    d.pass();
    ImGui::SetCurrentContext(d.shell().context());
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    int counts[3] = {};
    check_fill_parts(*ImGui::GetDrawData(), atlas.TexID, atlas.TexUvWhitePixel, counts);
    // The window's background and its panels are opaque fills; the texts are not.
    EXPECT_GT(counts[static_cast<int>(FillKind::Opaque)], 0);
    EXPECT_GT(counts[static_cast<int>(FillKind::Textured)], 0);
  }
}

TEST(SolidFills, SmallFillsStayWithTheTextureAndOtherTexturesAreLeftAlone) {
  ImGuiContext* context = ImGui::CreateContext();
  {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
    const ImVec2 white = io.Fonts->TexUvWhitePixel, glyph(white.x + 0.25f, white.y);
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.PushClipRect(ImVec2(0, 0), ImVec2(1000, 1000));
    list.PushTextureID(io.Fonts->TexID);
    const auto rect = [&](float x, float y, float size, ImVec2 uv, ImU32 colour) {
      list.PrimReserve(6, 4);
      list.PrimRectUV(ImVec2(x, y), ImVec2(x + size, y + size), uv, uv, colour);
    };
    const ImU32 opaque = IM_COL32(20, 30, 40, 255), clear = IM_COL32(20, 30, 40, 100);
    rect(0, 0, 8, glyph, opaque);     // a glyph
    rect(0, 0, 100, white, opaque);   // a large opaque fill
    rect(0, 0, 100, white, clear);    // a large see-through fill right after it, and a small
    rect(0, 0, 10, white, opaque);    // opaque one that goes with them
    rect(0, 0, 8, glyph, opaque);     // a glyph
    rect(0, 0, 10, white, opaque);    // a fill too small on its own to change program for
    rect(0, 0, 8, glyph, opaque);     // a glyph
    rect(0, 0, 30, white, opaque);    // small opaque fills that together are large, between
    rect(30, 0, 30, white, opaque);   // see-through ones: solid, but no opaque stretch large
    rect(60, 0, 30, white, clear);    // enough to draw unblended
    rect(0, 0, 50, white, opaque);
    rect(0, 0, 80, white, clear);
    const std::vector<FillPart> expected = {
        {FillKind::Textured, 0, 6}, {FillKind::Opaque, 6, 6}, {FillKind::Solid, 12, 12}, {FillKind::Textured, 24, 18},
        {FillKind::Solid, 42, 30},
    };
    std::vector<FillPart> parts;
    fill_parts(list, list.CmdBuffer[0], io.Fonts->TexID, white, SolidFills::kMinArea, parts);
    ASSERT_EQ(parts.size(), expected.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(parts[i].kind, expected[i].kind);
      EXPECT_EQ(parts[i].first, expected[i].first);
      EXPECT_EQ(parts[i].count, expected[i].count);
    }

    // The same commands over another texture are one textured stretch.
    fill_parts(list, list.CmdBuffer[0], reinterpret_cast<ImTextureID>(2), white, SolidFills::kMinArea, parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].kind, FillKind::Textured);
    EXPECT_EQ(parts[0].count, list.CmdBuffer[0].ElemCount);
  }
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace orv
