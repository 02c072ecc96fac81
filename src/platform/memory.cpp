/*
 * Passes memory hints to the kernel and the allocator, ignoring the results since no data depends
 * on them.
 */
#include "platform/memory.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace orv::platform {

void advise_random_access(std::string_view region) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // Rounded down because madvise takes only a page-aligned start: with 4096-byte pages, 0x12345
  // becomes 0x12000.
  const auto first = reinterpret_cast<std::uintptr_t>(region.data()) & ~(page - 1);
  const auto last = reinterpret_cast<std::uintptr_t>(region.data() + region.size());
  (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_RANDOM);
}

void return_freed_memory() { (void)::malloc_trim(0); }

}  // namespace orv::platform
