#pragma once
// Build options of the toolkit for this program (read by imgui.h before anything else).

// Each thread has a current context of its own, so that a font atlas can be baked on another
// thread without that thread touching the window's context.
struct ImGuiContext;
extern thread_local ImGuiContext* orv_imgui_current;
#define GImGui orv_imgui_current
