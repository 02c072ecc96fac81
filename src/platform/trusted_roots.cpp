#include "platform/http.hpp"

// The list's bytes, put into the binary by the build (src/platform/CMakeLists.txt).
extern "C" const char orv_trusted_roots_begin[];
extern "C" const char orv_trusted_roots_end[];

namespace orv::http {

std::string_view builtin_roots() {
  return {orv_trusted_roots_begin, static_cast<std::size_t>(orv_trusted_roots_end - orv_trusted_roots_begin)};
}

}  // namespace orv::http
