#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace orv {

// Where every file the user owns lives: ORVELANT_HOME (or WENDIMOOR_HOME) as it stands, else
// "Orvelant" under APPDATA or XDG_DATA_HOME, else ~/.local/share/Orvelant. A folder found the
// second way that has no workspace.json yet gets a copy of the one from the earlier product's
// sibling folder "Wendimoor".
std::filesystem::path resolve_data_dir();

// The data folder and the notices that loading and saving leave for the owner, oldest first.
struct WorkspaceStore {
  std::filesystem::path folder;
  std::vector<std::string> notices;

  std::filesystem::path workspace_path() const { return folder / "workspace.json"; }
};

}  // namespace orv
