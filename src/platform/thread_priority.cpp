#include "platform/thread_priority.hpp"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace orv::platform {

bool lower_this_thread_priority() {
  // Ten steps of niceness below the window's thread: the window wins every contended core, and
  // the work still finishes on a busy machine (the idle class could starve it there). A thread id
  // given to setpriority names that thread alone.
  const id_t self = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, self);
  if (now == -1 && errno != 0) return false;
  return ::setpriority(PRIO_PROCESS, self, now + 10 > 19 ? 19 : now + 10) == 0;
}

}  // namespace orv::platform
