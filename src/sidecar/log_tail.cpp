#include "sidecar/log_tail.hpp"

#include <utility>

#include <string_view>

#include "core/unicode.hpp"
#include "platform/files.hpp"
#include "platform/unique_fd.hpp"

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

std::string_view cut_log_line(std::string_view line) {
  if (line.size() <= kLogLineKeep) return line;
  std::size_t cut = kLogLineKeep;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return line.substr(0, cut);
}

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kMark = 64;

// How many bytes at the end of `s` start a character that is not complete yet (0 to 3).
std::size_t unfinished_tail(std::string_view s) {
  for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    const auto c = static_cast<unsigned char>(s[s.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return need > back ? back : 0;
  }
  return 0;
}

}  // namespace

void LogTailCache::reset() {
  stamp_.reset();
  offset_ = 0;
  head_.clear();
  end_.clear();
  invalid_ = false;
  held_.clear();
  lines_.clear();
  current_.clear();
  current_size_ = 0;
  any_line_ = false;
  tail_.reset();
}

bool LogTailCache::grown_from_read(int fd) const {
  auto same_at = [&](std::int64_t at, const std::string& want) {
    std::string got(want.size(), '\0');
    auto n = platform::read_at(fd, got.data(), got.size(), at);
    return n && *n == got.size() && got == want;
  };
  return same_at(0, head_) && same_at(offset_ - static_cast<std::int64_t>(end_.size()), end_);
}

void LogTailCache::finish_line() {
  std::string_view line(current_);
  // A whole line loses the CR before its break; a longer one was cut before reaching it.
  if (current_size_ == current_.size()) line = without_cr(line);
  if (lines_.size() == kLogTailLines) lines_.erase(lines_.begin());
  lines_.emplace_back(cut_log_line(line));
  current_.clear();
  current_size_ = 0;
  any_line_ = true;
}

void LogTailCache::take(std::string_view bytes) {
  std::string joined;
  if (!held_.empty()) {
    joined = std::exchange(held_, std::string()) + std::string(bytes);
    bytes = joined;
  }
  const std::size_t hold = unfinished_tail(bytes);
  held_.assign(bytes.substr(bytes.size() - hold));
  bytes.remove_suffix(hold);
  if (invalid_ || !unicode::is_valid_utf8(bytes)) {
    invalid_ = true;
    return;
  }
  while (!bytes.empty()) {
    const std::size_t nl = bytes.find('\n');
    const std::string_view part = bytes.substr(0, nl);
    if (current_.size() <= kLogLineKeep) current_.append(part.substr(0, kLogLineKeep + 1 - current_.size()));
    current_size_ += part.size();
    if (nl == std::string_view::npos) break;
    finish_line();
    bytes.remove_prefix(nl + 1);
  }
}

void LogTailCache::publish() {
  // A character still cut at the end of the file makes it unreadable for now, as a full read
  // would find it.
  if (invalid_ || !held_.empty() || (!any_line_ && current_size_ == 0)) {
    tail_.reset();
    return;
  }
  std::vector<std::string> out(lines_);
  if (current_size_ > 0) out.emplace_back(cut_log_line(current_));
  if (out.size() > kLogTailLines) out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(kLogTailLines));
  tail_ = std::move(out);
}

const std::optional<std::vector<std::string>>& LogTailCache::tail(const std::filesystem::path& path) {
  const auto seen = platform::file_identity(path);
  if (!seen) {
    reset();
    return tail_;
  }
  const Stamp now{seen->device, seen->inode, seen->size, seen->mtime_ns};
  const bool same_file = stamp_ && path == path_ && stamp_->dev == now.dev && stamp_->ino == now.ino;
  const bool same_time = same_file && stamp_->mtime_ns == now.mtime_ns;
  if (same_file && now.size == offset_ && same_time) return tail_;
  platform::UniqueFd fd = platform::open_for_reading(path);
  if (!fd) {
    reset();
    return tail_;
  }
  // Appended to: read on. Anything else: read again from the start.
  if (!same_file || now.size < offset_ || (now.size == offset_ && !same_time) || !grown_from_read(fd.get())) reset();
  path_ = path;
  std::string chunk(kReadChunk, '\0');
  while (true) {
    auto read = platform::read_at(fd.get(), chunk.data(), chunk.size(), offset_);
    if (!read) {
      reset();
      return tail_;
    }
    const std::size_t n = *read;
    if (n == 0) break;
    const std::string_view got(chunk.data(), n);
    take(got);
    if (head_.size() < kMark) head_.append(got.substr(0, kMark - head_.size()));
    end_.append(got.substr(got.size() - std::min(got.size(), kMark)));
    if (end_.size() > kMark) end_.erase(0, end_.size() - kMark);
    offset_ += static_cast<std::int64_t>(n);
  }
  // The stamp is the file as read: a line written meanwhile shows on the next look.
  const auto after = platform::identity_of_open(fd.get());
  stamp_ = Stamp{now.dev, now.ino, offset_, after ? after->mtime_ns : now.mtime_ns};
  publish();
  return tail_;
}

}  // namespace orv
