// The system-free half of the process calls.
#include <system_error>

#include "platform/process.hpp"

namespace orv::platform {

std::optional<std::filesystem::path> working_folder() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  if (ec) return std::nullopt;
  return p;
}

}  // namespace orv::platform
