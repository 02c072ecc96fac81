#pragma once
// The window state the Settings screen owns, with its theme editor. Never stored.
#include <optional>
#include <string>

#include "store/theme_def.hpp"

namespace orv {

struct SettingsFields {
  bool confirm_reset = false;
  bool confirm_clear_runs = false;
  std::optional<ThemeDef> theme_draft;
  std::optional<std::string> theme_picker_origin;  // the token's colour when its picker opened
  std::optional<std::string> theme_error;
  std::optional<std::string> theme_delete_pending;
  // The theme that was active when the theme editor opened: while a draft is previewed, saves
  // store this one, since the draft is in no stored list yet.
  std::optional<ThemeDef> theme_before_draft;
};

}  // namespace orv
