#include "platform/memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace orv::platform {

void advise_random_access(std::string_view region) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(region.data()) & ~(page - 1);
  const auto last = reinterpret_cast<std::uintptr_t>(region.data() + region.size());
  (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_RANDOM);
}

}  // namespace orv::platform
