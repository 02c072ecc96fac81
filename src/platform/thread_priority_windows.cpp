#include "platform/thread_priority.hpp"

#include "platform/windows_common.hpp"

namespace orv::platform {

// Two steps below normal, as far as a normal process may go without the idle class, which could
// starve the work on a busy machine.
bool lower_this_thread_priority() { return ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_LOWEST) != 0; }

}  // namespace orv::platform
