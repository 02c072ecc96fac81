#pragma once
// Child processes for tests that need several writers at once: each child runs a function and
// ends with its result as exit code, without returning into the test framework.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace orv::testing {

inline pid_t spawn(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  return pid;
}

// Exit code of the child, or 128 + the signal that ended it.
inline int wait_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// A pid that belonged to a process which has ended and been reaped.
inline pid_t ended_pid() {
  const pid_t pid = spawn([] { return 0; });
  wait_child(pid);
  return pid;
}

// Leaves the lock file at `lock` as a holder leaves it that ends in the middle of its work.
template <class Acquire>
inline int leave_abandoned_lock(const Acquire& acquire) {
  return wait_child(spawn([&] {
    auto held = acquire();
    ::_exit(held ? 0 : 1);  // ends holding it: no destructor runs
    return 0;
  }));
}

// Many children released at one moment: each blocks in `wait()` until `open()` is called.
class StartGate {
 public:
  StartGate() { (void)!::pipe(fds_); }
  ~StartGate() {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  // In a child: returns once the parent opens the gate.
  void wait() {
    ::close(fds_[1]);
    char c;
    while (::read(fds_[0], &c, 1) < 0) {
    }
  }
  void open() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Polls `done` until it holds or `limit` passes; true when it held.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace orv::testing
