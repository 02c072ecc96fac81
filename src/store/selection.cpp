#include "store/selection.hpp"

#include <algorithm>

namespace orv {

bool is_selected_cell(const std::vector<std::string>& presets, const Workspace& workspace, std::string_view id) {
  for (const auto& install : workspace.installed) {
    if (install.skillId == id) return true;
  }
  if (std::find(presets.begin(), presets.end(), id) == presets.end()) return false;
  return std::find(workspace.mutedPresets.begin(), workspace.mutedPresets.end(), id) == workspace.mutedPresets.end();
}

namespace {

std::string_view member_text(const json::Value& v, const char* key) {
  if (!v.is_object()) return {};
  auto it = v.find(key);
  if (it == v.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

}  // namespace

bool order_by_family(const json::Value& a, const json::Value& b) {
  return member_text(a, "family") < member_text(b, "family");
}

bool order_by_status(const json::Value& a, const json::Value& b) {
  return member_text(a, "status") < member_text(b, "status");
}

}  // namespace orv
