// The system-free halves of the file calls: the compare loop of `file_holds` and the walk of a
// chain of symbolic links, the same on every system.
#include "platform/files_shared.hpp"

#include <algorithm>
#include <cstring>

#include "platform/files.hpp"

namespace orv::platform {

Result<bool> reads_as(std::string_view expected, const FillFn& fill) {
  std::string chunk(std::min<std::size_t>(expected.size() + 1, 1 << 18), '\0');
  std::size_t at = 0;
  while (true) {
    std::size_t got = 0;
    ORV_TRY(fill(chunk, got));
    if (got > expected.size() - at || std::memcmp(chunk.data(), expected.data() + at, got) != 0) return false;
    at += got;
    if (got < chunk.size()) break;  // the end of the file
  }
  return at == expected.size();
}

Result<fs::path> link_target(const fs::path& path) {
  fs::path at = path;
  // As many hops as a system follows before it calls a chain a loop.
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(at, ec)) || ec) return at;
    const fs::path next = fs::read_symlink(at, ec);
    if (ec) return fail(os_error_text(ec.value()));
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return fail("more than 40 symbolic links in a row: a loop");
}

}  // namespace orv::platform
