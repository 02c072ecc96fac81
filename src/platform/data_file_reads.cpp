// Reading a data file: the words for a file that stands there but cannot be read, and the
// failure a test injects, the same on every system.
#include <atomic>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "platform/files.hpp"

namespace orv::platform {

namespace {

std::mutex injected_mu;
// Whether a test injected any failure: the reads of a running program never take the lock.
std::atomic<bool> armed{false};
std::map<std::string, int>& injected() {
  static std::map<std::string, int> failures;
  return failures;
}

// "Permission denied (os error 13)" reads on after a colon as "permission denied (os error 13)".
std::string in_sentence(std::string_view os_text) {
  std::string out(os_text);
  if (out.size() > 1 && out[0] >= 'A' && out[0] <= 'Z' && !(out[1] >= 'A' && out[1] <= 'Z')) out[0] += 'a' - 'A';
  return out;
}

}  // namespace

std::string held_file_text(const fs::path& path, std::string_view os_text) {
  return fmt::format("{} is held open by another program ({})", path.filename().string(), os_text);
}

std::string unreadable_file_text(const fs::path& path, std::string_view os_text) {
  const std::string name = path.filename().string();
  // "{name} is not a regular file" names the file already.
  if (os_text.size() > name.size() && os_text.compare(0, name.size() + 1, name + " ") == 0) {
    return fmt::format("{} cannot be read: it{}", name, os_text.substr(name.size()));
  }
  return fmt::format("{} cannot be read: {}", name, in_sentence(os_text));
}

void fail_data_reads_for_test(std::string file_name, int os_error) {
  std::lock_guard<std::mutex> lock(injected_mu);
  if (os_error == 0) injected().erase(file_name);
  else injected()[std::move(file_name)] = os_error;
  armed = !injected().empty();
}

int injected_read_failure(const fs::path& path) {
  if (!armed) return 0;
  std::lock_guard<std::mutex> lock(injected_mu);
  auto it = injected().find(path.filename().string());
  return it == injected().end() ? 0 : it->second;
}

}  // namespace orv::platform
