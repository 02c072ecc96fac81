#include "platform/child_process.hpp"

// Built on read_some alone, so one reading serves every system.
namespace orv::platform {

Result<ReadEnd> read_until(int fd, std::string& buffer, char delimiter, Deadline deadline) {
  std::size_t searched = 0;
  while (buffer.find(delimiter, searched) == std::string::npos) {
    searched = buffer.size();
    auto r = read_some(fd, buffer, deadline);
    if (!r) return r;
    if (*r != ReadEnd::Data) return r;
  }
  return ReadEnd::Data;
}

}  // namespace orv::platform
