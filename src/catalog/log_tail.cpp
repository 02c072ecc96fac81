#include "catalog/log_tail.hpp"

#include <sys/stat.h>

#include <string_view>

#include "core/unicode.hpp"
#include "platform/files.hpp"

namespace orv {

namespace {

std::string_view without_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::optional<std::vector<std::string>> log_tail_of(const std::string& text, std::size_t count) {
  if (text.empty() || count == 0 || !unicode::is_valid_utf8(text)) return std::nullopt;
  // Walk back from the end over at most `count` lines; the rest of a large log is never split.
  std::string_view rest(text);
  // A final break ends the last line; an unfinished last line keeps a CR of its own.
  bool ended = rest.back() == '\n';
  if (ended) rest.remove_suffix(1);
  std::vector<std::string> lines;
  while (lines.size() < count) {
    const std::size_t nl = rest.rfind('\n');
    const std::string_view line = nl == std::string_view::npos ? rest : rest.substr(nl + 1);
    lines.emplace_back(ended ? without_cr(line) : line);
    if (nl == std::string_view::npos) break;
    rest = rest.substr(0, nl);
    ended = true;
  }
  return std::vector<std::string>(lines.rbegin(), lines.rend());
}

std::optional<std::vector<std::string>> read_log_tail(const std::filesystem::path& path, std::size_t count) {
  auto text = platform::read_file(path);
  if (!text) return std::nullopt;
  return log_tail_of(*text, count);
}

const std::optional<std::vector<std::string>>& LogTailCache::tail(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    stamp_.reset();
    tail_.reset();
    return tail_;
  }
  const Stamp now{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  if (stamp_ && *stamp_ == now && path == path_) return tail_;
  tail_ = read_log_tail(path);
  path_ = path;
  stamp_ = now;
  return tail_;
}

}  // namespace orv
