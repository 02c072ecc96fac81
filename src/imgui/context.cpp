#include <imgui.h>

thread_local ImGuiContext* orv_imgui_current = nullptr;
