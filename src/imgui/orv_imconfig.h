#pragma once
// Build options of the toolkit for this program (read by imgui.h before anything else).

// Each thread has a current context of its own, so that a font atlas can be baked on another
// thread without that thread touching the window's context. It is constant-initialised, and
// saying so spares every use the call through the compiler's wrapper for a thread-local that
// might need a dynamic start, a path on which the undefined-behaviour checks misread the
// variable's address as null.
struct ImGuiContext;
extern constinit thread_local ImGuiContext* orv_imgui_current;
#define GImGui orv_imgui_current
