#pragma once
// Files the program owns. Writes that replace a file go through a temporary file that is flushed
// to the disk before it is renamed over the old one, so a reader never sees half a file.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace orv::platform {

namespace fs = std::filesystem;

Result<std::string> read_file(const fs::path& path);
// Writes `content` to `tmp` in full, flushes it to the disk, closes it and renames it over
// `target`. On failure `target` is left as it was.
Status atomic_replace(const fs::path& target, const fs::path& tmp, std::string_view content);
// The same with `target` + ".tmp" as the temporary file.
Status atomic_replace(const fs::path& target, std::string_view content);
// Creates or truncates `path` and writes `content` (flushed), with the given permission bits
// for a new file.
Status write_file(const fs::path& path, std::string_view content, unsigned mode = 0644);
Status append_file(const fs::path& path, std::string_view content);

// `path` + suffix, as a path.
fs::path with_suffix(const fs::path& path, std::string_view suffix);

std::string os_error_text(int err);

// Writes every byte to an open descriptor, retrying interrupted writes; a write that takes no
// bytes is an error.
Status write_all(int fd, std::string_view content);

}  // namespace orv::platform
