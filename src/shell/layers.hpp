#pragma once
// A layer above the screen: its own top-level toolkit window, brought to the front on every
// pass so hover and clicks land where it is drawn. It paints with the whole window as its clip,
// so a backdrop or a shadow may reach beyond the area that takes input.
#include <imgui.h>
#include <imgui_internal.h>

#include "shell/layout.hpp"
#include "shell/shell.hpp"

namespace orv {

template <class F>
void top_layer(Ui& root, const char* name, Rect input_area, bool takes_input, F&& draw) {
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse |
                           ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing;
  if (!takes_input) flags |= ImGuiWindowFlags_NoInputs;
  ImGui::SetNextWindowPos(ImVec2(input_area.x0, input_area.y0));
  ImGui::SetNextWindowSize(ImVec2(input_area.width(), input_area.height()));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin(name, nullptr, flags);
  ImGui::PopStyleVar(2);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  ImGui::BringWindowToDisplayFront(w);
  {
    const Rect whole = root.max_rect();
    ClipScope clip(whole, false);
    Ui layer(root.shell(), input_area, Painter(w->DrawList, whole, root.painter().recorder(), root.painter().fonts()));
    draw(layer);
  }
  ImGui::End();
}

}  // namespace orv
