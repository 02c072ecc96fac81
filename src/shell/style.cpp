/*
 * Turns a palette into a complete toolkit style. The style passed in is first reset and given the
 * dark preset, then colours are written over it by role, and border sizes and the shared spacing
 * constants come last. Nothing is kept between calls, and the result depends on the palette alone.
 */
#include "shell/style.hpp"

#include <imgui.h>

namespace orv {

namespace {

// Bytes of 0 to 255 become the toolkit's 0 to 1 range, so an alpha of 48 comes out at about 0.19.
ImVec4 v4(Rgba c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

}  // namespace

void style_from_palette(const Palette& p, ImGuiStyle& style) {
  // Any change made to the style elsewhere is lost here. Colours not assigned below, such as those
  // of tabs and plots, keep the dark preset.
  style = ImGuiStyle();
  ImGui::StyleColorsDark(&style);
  ImVec4* c = style.Colors;

  c[ImGuiCol_Text] = v4(p.text());
  c[ImGuiCol_TextDisabled] = v4(p.faint());
  c[ImGuiCol_WindowBg] = v4(p.background());
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = v4(p.surface2());
  c[ImGuiCol_Border] = v4(p.line());
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  // Text edits and other sunken areas.
  c[ImGuiCol_FrameBg] = v4(p.surface1());
  // The same surface in all three states, so a field does not change colour under the pointer or
  // while edited.
  c[ImGuiCol_FrameBgHovered] = v4(p.surface1());
  c[ImGuiCol_FrameBgActive] = v4(p.surface1());
  c[ImGuiCol_ScrollbarBg] = v4(p.surface1());
  c[ImGuiCol_ScrollbarGrab] = v4(p.surface3());
  c[ImGuiCol_ScrollbarGrabHovered] = v4(p.surface4());
  c[ImGuiCol_ScrollbarGrabActive] = v4(p.surface4());
  c[ImGuiCol_TableRowBgAlt] = v4(p.surface2());
  c[ImGuiCol_TableRowBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_TableBorderLight] = v4(p.line());
  c[ImGuiCol_TableBorderStrong] = v4(p.line());
  c[ImGuiCol_TableHeaderBg] = v4(p.surface2());
  c[ImGuiCol_Separator] = v4(p.line());
  c[ImGuiCol_SeparatorHovered] = v4(p.text());
  c[ImGuiCol_SeparatorActive] = v4(p.text());
  // Interactive widgets at rest, hovered and pressed.
  c[ImGuiCol_Button] = v4(p.surface3());
  c[ImGuiCol_ButtonHovered] = v4(p.surface4());
  c[ImGuiCol_ButtonActive] = v4(p.surface4());
  c[ImGuiCol_Header] = v4(p.surface3());
  c[ImGuiCol_HeaderHovered] = v4(p.surface4());
  c[ImGuiCol_HeaderActive] = v4(p.surface4());
  c[ImGuiCol_CheckMark] = v4(p.text());
  c[ImGuiCol_SliderGrab] = v4(p.dim());
  c[ImGuiCol_SliderGrabActive] = v4(p.text());
  c[ImGuiCol_MenuBarBg] = v4(p.surface2());
  // Selected text and selected items: the accent at alpha 48, drawn straight.
  c[ImGuiCol_TextSelectedBg] = v4(with_alpha(p.accent(), 48));
  c[ImGuiCol_NavHighlight] = v4(p.accent());

  // The root window pushes a border of 0 over this for itself in `Shell::run_pass`.
  style.WindowBorderSize = 1.0f;
  style.ChildBorderSize = 0.0f;
  style.FrameBorderSize = 0.0f;
  style.PopupBorderSize = 1.0f;
  style.ItemSpacing = ImVec2(kItemSpacingX, kItemSpacingY);
  style.FramePadding = ImVec2(kButtonPaddingX, kButtonPaddingY);
  style.ScrollbarSize = kScrollbarWidth;
  // Scroll bars take a strip of their own beside the content, never over it.
  style.ScrollbarRounding = kScrollbarWidth / 2;
}

}  // namespace orv
