/*
 * Defines the current-context pointer, null in each new thread until set.
 */
#include <imgui.h>

constinit thread_local ImGuiContext* orv_imgui_current = nullptr;
