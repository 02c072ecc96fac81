#pragma once
// The last lines of the sidecar's log, as the Ovix screen shows them on every pass.
#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv {

inline constexpr std::size_t kLogTailLines = 12;

// Lines split at "\n" (a "\r" before it removed; text after the last "\n" is a line of its own;
// a final "\n" adds no empty line), the last `count` of them, oldest first. None when the file
// cannot be read, is not valid UTF-8 or holds no line: the screen shows its empty-log text then.
std::optional<std::vector<std::string>> read_log_tail(const std::filesystem::path& path,
                                                      std::size_t count = kLogTailLines);

// The same answer, computed from the text itself: `read_log_tail` does exactly this after
// reading the file.
std::optional<std::vector<std::string>> log_tail_of(const std::string& text, std::size_t count = kLogTailLines);

// Remembers the last answer with the file's identity, size and modification time, and reads
// the file again only when one of them changed. The sidecar only ever appends, so its log grows
// with every line; a file replaced by another one has a new identity.
class LogTailCache {
 public:
  const std::optional<std::vector<std::string>>& tail(const std::filesystem::path& path);

 private:
  struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{};
    bool operator==(const Stamp& o) const {
      return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
             mtime.tv_nsec == o.mtime.tv_nsec;
    }
  };
  std::filesystem::path path_;
  std::optional<Stamp> stamp_;  // none: nothing cached
  std::optional<std::vector<std::string>> tail_;
};

}  // namespace orv
