#include "platform/child_process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/files.hpp"

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace orv::platform {

namespace {

Result<UniqueFd> open_null() {
  const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  return UniqueFd(fd);
}

struct PipeEnds {
  UniqueFd read, write;
};

Result<PipeEnds> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(os_error_text(errno));
  return PipeEnds{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// A descriptor that the child will dup2 onto 0..2 must not itself be one of 0..2, or setting
// up one stream could overwrite the source of another.
Status lift_above_stdio(UniqueFd& fd) {
  if (!fd || fd.get() > 2) return {};
  const int lifted = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
  if (lifted < 0) return fail(os_error_text(errno));
  fd.reset(lifted);
  return {};
}

Status set_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return fail(os_error_text(errno));
  return {};
}

ExitStatus decode(int raw) {
  if (WIFSIGNALED(raw)) return {ExitStatus::Kind::Signaled, WTERMSIG(raw)};
  return {ExitStatus::Kind::Exited, WEXITSTATUS(raw)};
}

// Milliseconds for poll(): -1 without a deadline, 0 once it has passed, rounded up otherwise so
// that a wait never ends just before its deadline.
int poll_timeout(const Deadline& deadline) {
  if (!deadline) return -1;
  const auto left = *deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 1'000'000 ? 1'000'000 : static_cast<int>(ms);
}

void wait_blocking_for(pid_t pid) {
  int raw;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
}

bool passed(const Deadline& deadline) { return deadline && Clock::now() >= *deadline; }

}  // namespace

bool process_group_running(pid_t pgid) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return ::kill(-pgid, 0) == 0;
  bool running = false;
  char path[64];
  char stat[512];
  while (const dirent* e = ::readdir(proc)) {
    // Only a process's folder: digits, few enough to fit the path.
    const std::size_t digits = std::strspn(e->d_name, "0123456789");
    if (digits == 0 || digits > 20 || e->d_name[digits] != '\0') continue;
    std::snprintf(path, sizeof path, "/proc/%.20s/stat", e->d_name);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t n = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (n <= 0) continue;
    stat[n] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold anything, the last ')' ends it.
    const char* close = std::strrchr(stat, ')');
    char state = 0;
    long ppid = 0, pgrp = 0;
    if (!close || std::sscanf(close + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3) continue;
    if (pgrp == pgid && state != 'Z' && state != 'X') {
      running = true;
      break;
    }
  }
  ::closedir(proc);
  return running;
}

namespace {

// Everything the child does between fork and exec. Only async-signal-safe calls: the parent may
// have other threads, and one of them may hold a lock (the allocator's, say) at the fork.
[[noreturn]] void run_child(char* const* argv, const int sources[3], bool end_with_parent, bool own_group,
                            pid_t parent, int report_fd, unsigned fd_limit) {
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);

  int err = 0;
  if (own_group && ::setpgid(0, 0) != 0) err = errno;
  if (err == 0 && end_with_parent) {
    // SIGKILL, not SIGTERM: a parent that is gone can give no grace period, and a child that
    // ignores SIGTERM would outlive it, adopted by PID 1 and still holding what it held.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
      err = errno;
    } else if (::getppid() != parent) {
      _exit(0);  // the parent is already gone: there is nobody to serve
    }
  }
  for (int target = 0; target < 3 && err == 0; ++target) {
    if (::dup2(sources[target], target) < 0) err = errno;
  }
  if (err == 0) {
    // Descriptors 3 and up close at exec, among them the report pipe, so its reader sees the
    // end of it exactly when exec has worked.
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
      for (unsigned fd = 3; fd < fd_limit; ++fd) ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    }
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(argv[0], argv);
    err = errno;
  }
  ssize_t ignored = ::write(report_fd, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

}  // namespace

Result<ChildProcess> ChildProcess::start(const ChildOptions& options) {
  if (options.argv.empty() || options.argv[0].empty()) return fail("no program to start");
  if (options.in == Stdio::ToStdout || options.out == Stdio::ToStdout) {
    return fail("only standard error can share standard output's stream");
  }

  // Everything the child needs is built before the fork.
  std::vector<std::string> args = options.argv;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  auto null_fd = open_null();
  if (!null_fd) return std::move(null_fd).take_error();
  ORV_TRY(lift_above_stdio(*null_fd));

  ChildProcess child;
  UniqueFd child_ends[3];
  int sources[3];
  for (int i = 0; i < 3; ++i) {
    const Stdio mode = i == 0 ? options.in : i == 1 ? options.out : options.err;
    if (mode == Stdio::Null) {
      sources[i] = null_fd->get();
    } else if (mode == Stdio::ToStdout) {
      sources[i] = sources[1];
    } else {
      auto p = make_pipe();
      if (!p) return std::move(p).take_error();
      ORV_TRY(lift_above_stdio(p->read));
      ORV_TRY(lift_above_stdio(p->write));
      UniqueFd& parent_end = i == 0 ? child.in_ : i == 1 ? child.out_ : child.err_;
      parent_end = std::move(i == 0 ? p->write : p->read);
      child_ends[i] = std::move(i == 0 ? p->read : p->write);
      ORV_TRY(set_nonblocking(parent_end.get()));
      sources[i] = child_ends[i].get();
    }
  }

  auto report = make_pipe();
  if (!report) return std::move(report).take_error();

  struct rlimit lim {};
  unsigned fd_limit = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
    fd_limit = static_cast<unsigned>(lim.rlim_cur > 1u << 20 ? 1u << 20 : lim.rlim_cur);
  }

  // No signal handler of ours may run in the child before it has reset them all.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    run_child(argv.data(), sources, options.end_with_parent, options.own_process_group, parent, report->write.get(),
              fd_limit);
  }
  // The parent sets the group too, so that it exists before `start` returns whichever of the
  // two runs first (a terminate at once must reach it); EACCES once the child has exec'd is fine.
  if (pid > 0 && options.own_process_group) ::setpgid(pid, pid);
  const int fork_err = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) return fail(os_error_text(fork_err));

  child.pid_ = pid;
  child.group_ = options.own_process_group;
  report->write.reset();
  for (auto& end : child_ends) end.reset();

  int err = 0;
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&err);
  while (got < sizeof err) {
    const ssize_t n = ::read(report->read.get(), bytes + got, sizeof err - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got == sizeof err) {
    child.wait();
    return fail(os_error_text(err));
  }
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      status_(std::exchange(other.status_, std::nullopt)),
      group_(std::exchange(other.group_, false)),
      group_ended_(std::exchange(other.group_ended_, false)),
      in_(std::move(other.in_)),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0 && (!status_ || (group_ && !group_ended_))) terminate();
    pid_ = std::exchange(other.pid_, -1);
    status_ = std::exchange(other.status_, std::nullopt);
    group_ = std::exchange(other.group_, false);
    group_ended_ = std::exchange(other.group_ended_, false);
    in_ = std::move(other.in_);
    out_ = std::move(other.out_);
    err_ = std::move(other.err_);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && (!status_ || (group_ && !group_ended_))) terminate();
}

std::optional<ExitStatus> ChildProcess::try_wait() {
  if (status_ || pid_ <= 0) return status_;
  int raw = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &raw, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    status_ = decode(raw);
  } else if (r < 0) {
    // Someone else reaped it (SIGCHLD ignored, say): it is gone, with no status to tell.
    status_ = ExitStatus{ExitStatus::Kind::Exited, -1};
  }
  return status_;
}

ExitStatus ChildProcess::wait() {
  if (status_ || pid_ <= 0) return status_.value_or(ExitStatus{ExitStatus::Kind::Exited, -1});
  int raw = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &raw, 0);
  } while (r < 0 && errno == EINTR);
  status_ = r == pid_ ? decode(raw) : ExitStatus{ExitStatus::Kind::Exited, -1};
  return *status_;
}

ExitStatus ChildProcess::terminate(std::chrono::milliseconds grace) {
  in_.reset();
  const bool group = group_ && !group_ended_ && pid_ > 0;
  if (!group && (status_ || pid_ <= 0)) return status_.value_or(ExitStatus{ExitStatus::Kind::Exited, -1});
  // The child is not reaped yet, so its pid cannot have been reused: signalling it is safe. A
  // group keeps its id for as long as one of its processes lives, the child reaped or not.
  const auto send = [&](int sig) {
    if (group) ::kill(-pid_, sig);
    else ::kill(pid_, sig);
  };
  // Done once the child is reaped and, for a group, no process of it runs any more.
  const auto ended = [&]() -> bool { return try_wait().has_value() && (!group || !process_group_running(pid_)); };
  const auto finish = [&] {
    group_ended_ = group_ended_ || group;
    return *status_;
  };
  send(SIGTERM);
  const auto until = Clock::now() + grace;
  auto nap = std::chrono::milliseconds(1);
  while (Clock::now() < until) {
    if (ended()) return finish();
    std::this_thread::sleep_for(nap);
    if (nap < std::chrono::milliseconds(10)) nap *= 2;
  }
  if (ended()) return finish();
  send(SIGKILL);
  // SIGKILL ends a process almost at once, but one stuck in the kernel (a dead network file
  // system) ends only when the kernel lets it. The caller may be a UI thread: after a bound, a
  // thread of its own waits for it, so nothing is left unreaped and nobody blocks for long.
  const auto kill_until = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < kill_until) {
    if (ended()) return finish();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (try_wait()) return finish();
  const pid_t pid = pid_;
  status_ = ExitStatus{ExitStatus::Kind::Signaled, SIGKILL};
  try {
    std::thread([pid] { wait_blocking_for(pid); }).detach();
  } catch (...) {
    wait_blocking_for(pid);
  }
  return finish();
}

Result<ReadEnd> read_some(int fd, std::string& out, Deadline deadline, std::size_t max) {
  char buf[65536];
  if (max > sizeof buf) max = sizeof buf;
  while (true) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, poll_timeout(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (ready == 0) {
      if (passed(deadline)) return ReadEnd::TimedOut;
      continue;
    }
    const ssize_t n = ::read(fd, buf, max);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
      return ReadEnd::Data;
    }
    if (n == 0) return ReadEnd::EndOfOutput;
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    return fail(os_error_text(errno));
  }
}

Status write_within(int fd, std::string_view data, Deadline deadline) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return fail(os_error_text(errno));
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, poll_timeout(deadline));
    if (ready < 0 && errno != EINTR) return fail(os_error_text(errno));
    if (ready == 0 && passed(deadline)) return fail("timed out");
  }
  return {};
}

}  // namespace orv::platform
