#pragma once
// A file of records that keeps its previous version as a backup ({name}.bak), for workspace.json
// and control.json alike.
#include <filesystem>
#include <functional>
#include <string_view>

#include "core/result.hpp"
#include "platform/files.hpp"

namespace orv {

// Replaces `file` with `text` by the atomic replace, which keeps the permission bits of the file
// it replaces. With `back_up_previous` the file it replaces becomes `backup` once the new file is
// in place: it first gets a second, temporary name, so the backup is never a second name of the
// live file (which another program may rewrite in place), and a failed replace leaves the
// previous backup as it was; without it (nothing there, a seed, bytes that do not read) the
// previous backup stays, as the last copy that reads. `before_publish` runs just before the new
// file takes the name (see `replace_keeping_mode`). Gives the version it wrote.
Result<platform::FileVersion> replace_backing_up(const std::filesystem::path& file,
                                                 const std::filesystem::path& backup, std::string_view text,
                                                 bool back_up_previous,
                                                 const std::function<Status()>& before_publish = {});

// Removes the temporary files that writers of `file` and of `backup` left when they were killed
// in the middle of a write.
void remove_orphan_writes(const std::filesystem::path& file, const std::filesystem::path& backup);

}  // namespace orv
