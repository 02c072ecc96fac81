/*
 * Decides whether a cell is active from three lists: the install rows and muted ids of the
 * workspace, and the preset ids that the caller passes in. Installing and uninstalling change only
 * the install rows, while mutes are only read here. The two orderings at the end are separate and
 * compare one text member of two JSON values.
 */
#include "store/selection.hpp"

#include <algorithm>

namespace orv {

bool is_installed(const std::vector<Install>& installed, std::string_view id) {
  return std::any_of(installed.begin(), installed.end(), [&](const Install& i) { return i.skillId == id; });
}

bool is_installed(const Workspace& workspace, std::string_view id) { return is_installed(workspace.installed, id); }

bool is_muted(const Workspace& workspace, std::string_view id) {
  return std::find(workspace.mutedPresets.begin(), workspace.mutedPresets.end(), id) != workspace.mutedPresets.end();
}

bool is_preset(const std::vector<std::string>& presets, std::string_view id) {
  return std::find(presets.begin(), presets.end(), id) != presets.end();
}

// A second install keeps the first row and its time: `now` is then ignored.
bool install_cell(Workspace& workspace, std::string_view id, std::int64_t now) {
  if (is_installed(workspace, id)) return false;
  workspace.installed.push_back({std::string(id), now});
  return true;
}

bool uninstall_cell(Workspace& workspace, std::string_view id) {
  return std::erase_if(workspace.installed, [&](const Install& i) { return i.skillId == id; }) > 0;
}

// An install row outweighs a mute, so a muted preset that is also installed is selected.
// Uninstalling a preset that is not muted leaves it selected.
bool is_selected_cell(const std::vector<std::string>& presets, const Workspace& workspace, std::string_view id) {
  if (is_installed(workspace, id)) return true;
  return is_preset(presets, id) && !is_muted(workspace, id);
}

namespace {

// The view points into `v`'s own string, so it must not outlive `v`.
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
