// Keeping a file that is about to be written over: the same rule on every system, through the
// system's own file calls.
#include <fmt/format.h>

#include "platform/files.hpp"

namespace orv::platform {

fs::path kept_path(const fs::path& folder, std::string_view prefix, std::string_view suffix, std::int64_t now_ms) {
  return folder / utf8_path(fmt::format("{}{}{}", prefix, now_ms, suffix));
}

Result<fs::path> keep_copy(const fs::path& folder, std::string_view prefix, std::string_view suffix,
                           std::string_view bytes, std::int64_t now_ms) {
  // Another reader (or this one, a moment ago) may have kept these very bytes already.
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    std::error_code e2;
    if (!it->is_regular_file(e2) || it->file_size(e2) != bytes.size()) continue;
    if (auto text = read_file(it->path()); text && *text == bytes) return it->path();
  }
  const fs::path to = kept_path(folder, prefix, suffix, now_ms);
  auto made = create_exclusive(to, bytes);
  if (!made) return std::move(made).take_error();
  if (!*made) return fail(fmt::format("{} already exists", to.string()));
  return to;
}

}  // namespace orv::platform
