#pragma once
// The last lines of the sidecar's log, as the Ovix screen shows them on every pass.

#include <cstddef>
#include <cstdint>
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

// A line of the tail keeps at most this many bytes of its start (cut on a character boundary):
// the screen shows one row of it, and a sidecar that prints a megabyte without a break costs no
// more to show than a short line.
inline constexpr std::size_t kLogLineKeep = 4096;

// `line` cut to `kLogLineKeep` bytes, on a character boundary of valid UTF-8.
std::string_view cut_log_line(std::string_view line);

// Follows the log as it grows. The sidecar only ever appends, so the cache reads from where its
// last read ended; a file that shrank, was replaced (a new identity) or was rewritten in place (a
// new modification time at the same size) is read again from its start. The answer is the one
// `read_log_tail` gives for the file, each line cut by `cut_log_line`.
class LogTailCache {
 public:
  const std::optional<std::vector<std::string>>& tail(const std::filesystem::path& path);

 private:
  struct Stamp {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::int64_t size = -1;
    std::int64_t mtime_ns = 0;
  };
  void reset();
  void take(std::string_view bytes);
  void finish_line();
  void publish();
  bool grown_from_read(int fd) const;

  std::filesystem::path path_;
  std::optional<Stamp> stamp_;  // none: nothing read
  std::int64_t offset_ = 0;           // the bytes read so far
  // The first and the last bytes read: a file that still starts and ends with them where the
  // last read stopped has only grown (a removed file's number may be given to its successor).
  std::string head_, end_;
  bool invalid_ = false;        // a byte read so far is not UTF-8: the tail stays empty
  std::string held_;            // the start of a character whose other bytes are not written yet
  std::vector<std::string> lines_;  // finished lines, the last kLogTailLines, oldest first
  std::string current_;             // the unfinished line's start, at most kLogLineKeep + 1 bytes
  std::size_t current_size_ = 0;    // its whole length
  bool any_line_ = false;
  std::optional<std::vector<std::string>> tail_;
};

}  // namespace orv
