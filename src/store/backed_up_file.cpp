/*
 * Puts a file's new text in place, then publishes the old version, held under a temporary name, as
 * the backup.
 */
#include "store/backed_up_file.hpp"

#include <optional>

namespace orv {

Result<platform::FileVersion> replace_backing_up(const std::filesystem::path& file,
                                                 const std::filesystem::path& backup, std::string_view text,
                                                 bool back_up_previous,
                                                 const std::function<Status()>& before_publish) {
  std::optional<platform::StagedFile> staged;
  if (back_up_previous) {
    // A failure only costs the backup.
    if (auto link = platform::StagedFile::link_of(file, backup)) staged.emplace(std::move(*link));
  }
  // The link is taken before this call, while the name still leads to the old file. Only this
  // result is returned: a backup that fails to publish goes unreported.
  auto written = platform::replace_keeping_mode(file, text, before_publish);
  if (written && staged) (void)staged->publish_replace();
  return written;
}

void remove_orphan_writes(const std::filesystem::path& file, const std::filesystem::path& backup) {
  platform::remove_orphan_temporaries(file);
  platform::remove_orphan_temporaries(backup);
}

}  // namespace orv
