#include "store/load.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "core/unicode.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "store/save.hpp"
#include "store/seed.hpp"
#include "store/workspace_json.hpp"

namespace orv {

namespace fs = std::filesystem;

namespace {

Workspace seed_and_write(const fs::path& folder) {
  Workspace seed = seed_workspace(platform::now_ms());
  (void)write_workspace_file(folder, seed);
  return seed;
}

}  // namespace

Workspace load_workspace(WorkspaceStore& store) {
  std::error_code ec;
  fs::create_directories(store.folder, ec);
  const fs::path file = store.workspace_path();

  std::string err;
  {
    auto text = platform::read_file(file);
    if (!text) {
      if (!fs::exists(file, ec) && !ec) return seed_and_write(store.folder);
      err = text.error();
    } else if (!unicode::is_valid_utf8(*text)) {
      err = "stream did not contain valid UTF-8";
    } else if (auto parsed = read_workspace_json(*text)) {
      migrate_workspace(*parsed);
      return std::move(*parsed);
    } else {
      err = parsed.error();
    }
  }

  // The file is there but unusable: keep the user's text under a new name before seeding.
  const fs::path aside = store.folder / fmt::format("workspace.corrupt-{}.json", platform::now_ms());
  bool kept = ::rename(file.c_str(), aside.c_str()) == 0;
  if (!kept) {
    fs::copy_file(file, aside, fs::copy_options::overwrite_existing, ec);
    kept = !ec;
  }
  if (!kept) {
    // Writing the seed now would replace the only copy of the user's file.
    store.notices.push_back(fmt::format(
        "workspace.json did not parse ({}); it could not be set aside, so the sample workspace was not "
        "written over it",
        err));
    return seed_workspace(platform::now_ms());
  }
  store.notices.push_back(fmt::format("workspace.json did not parse ({}); kept it at {}", err, aside.string()));
  return seed_and_write(store.folder);
}

}  // namespace orv
