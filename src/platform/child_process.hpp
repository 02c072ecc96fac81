#pragma once
// Child processes started from an argument vector, never through a shell.
//
// The child gets only descriptors 0 to 2; everything else the program has open (including
// descriptors opened without close-on-exec by other threads or libraries) is closed at exec.
// Signal dispositions the program ignores (SIGPIPE) and its blocked-signal mask are reset to the
// defaults in the child, so it behaves as if started from a terminal.
//
// A ChildProcess is owned by one thread at a time and is always reaped: by `try_wait` once the
// child has exited, by `terminate`, by `wait`, or by the destructor, which terminates a child
// that is still running.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/unique_fd.hpp"

namespace orv::platform {

// Where one standard stream of the child goes.
enum class Stdio {
  Null,       // the null device
  Pipe,       // a new pipe; the parent keeps the other end
  ToStdout,   // standard error only: the same pipe (or null device) as standard output
};

struct ChildOptions {
  // argv[0] is the program path, used as it is: no PATH search, no shell. Must not be empty.
  std::vector<std::string> argv;
  Stdio in = Stdio::Null;
  Stdio out = Stdio::Null;
  Stdio err = Stdio::Null;
  // The child receives SIGKILL when the thread that started it ends (Linux ties the signal to
  // the starting thread, not the process), and exits at once if that already happened before
  // the request took effect. Start such children from a thread that lives as long as the
  // process (the main thread), or they die with a worker thread that ends early. Where the
  // system ties it to the process instead (a job object closed when the process ends), the
  // starting thread does not matter.
  bool end_with_parent = false;
  // The child leads a process group of its own, and `terminate` ends the whole group: whatever
  // the child started (a wrapper script's server, say) goes with it, even once the child itself
  // is gone. Where the system groups processes in jobs, the child and what it starts run in a
  // job of their own (nested in the one of `end_with_parent`), which `terminate` ends whole.
  bool own_process_group = false;
};

struct ExitStatus {
  enum class Kind { Exited, Signaled };
  Kind kind = Kind::Exited;
  int value = 0;  // the exit code, or the signal number

  bool exited() const { return kind == Kind::Exited; }
  bool signaled() const { return kind == Kind::Signaled; }
  bool operator==(const ExitStatus&) const = default;
};

using Clock = std::chrono::steady_clock;
// No value: wait without limit.
using Deadline = std::optional<Clock::time_point>;
inline Deadline deadline_in(Clock::duration d) { return Clock::now() + d; }

class ChildProcess {
 public:
  // Starts the program. A program that cannot be executed fails here with the system's error
  // text (the half-started child is reaped); nothing is left running.
  static Result<ChildProcess> start(const ChildOptions& options);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Terminates a child that has not been reaped.
  ~ChildProcess();

  pid_t pid() const { return pid_; }

  // The parent's ends of the pipes, non-blocking; invalid for streams that are not piped or
  // that were taken. Taking one hands its ownership to the caller (another thread, say).
  int stdin_fd() const { return in_.get(); }
  int stdout_fd() const { return out_.get(); }
  int stderr_fd() const { return err_.get(); }
  UniqueFd take_stdin() { return std::move(in_); }
  UniqueFd take_stdout() { return std::move(out_); }
  UniqueFd take_stderr() { return std::move(err_); }
  // Closing standard input is how a child that reads to the end of its input is asked to end.
  void close_stdin() { in_.reset(); }

  // Has it exited, and how? Never blocks; reaps the child the first time it sees the exit, and
  // keeps answering with that status afterwards.
  std::optional<ExitStatus> try_wait();
  // Blocks until the child exits (or returns the status already seen).
  ExitStatus wait();
  // Closes standard input, sends SIGTERM, waits up to `grace` for the child to exit, then sends
  // SIGKILL and waits for it. With `own_process_group` the signals go to the group, the grace
  // period lasts until every process of it has ended, and the group is signalled even when the
  // child was reaped before. Where the system has no signals, closing standard input is the only
  // request, and a child (with `own_process_group`, any process of its job) still running after
  // `grace` is ended by force with exit code 1. Always reaps (a child that the kernel holds on to
  // for more than two seconds after SIGKILL is reaped by a thread of its own); returns at once
  // for a child already reaped.
  ExitStatus terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(500));

 private:
  ChildProcess() = default;
  pid_t pid_ = -1;
  // Where the system names a running process by a handle rather than by its pid (unused
  // elsewhere): held until the exit is seen, so the pid cannot name another process meanwhile.
  void* handle_ = nullptr;
  // Where the system groups processes in jobs, the group of `own_process_group`: a job of the
  // child's own (inside the one that ends it with the parent), held until the child is gone.
  void* job_ = nullptr;
  std::optional<ExitStatus> status_;  // set once reaped
  bool group_ = false;  // leads a process group of its own, whose id is `pid_`
  bool group_ended_ = false;  // `terminate` has seen the group end
  UniqueFd in_, out_, err_;
};

// Whether a process of the group `pgid` still runs. A zombie does not count: an orphan's zombie
// waits for PID 1 to reap it, which may take its time, but it runs nothing and holds nothing.
bool process_group_running(pid_t pgid);

enum class ReadEnd { Data, EndOfOutput, TimedOut };

// Appends what one read gives (at most `max` bytes) to `out`, waiting for data, the end of the
// output or the deadline. Works on blocking and non-blocking descriptors alike. Fails only on a
// read error.
Result<ReadEnd> read_some(int fd, std::string& out, Deadline deadline, std::size_t max = 65536);

// Reads into `buffer` until it holds `delimiter` (Data), the output ends (EndOfOutput) or the
// deadline passes (TimedOut). Bytes after the delimiter stay in `buffer` for the next call.
Result<ReadEnd> read_until(int fd, std::string& buffer, char delimiter, Deadline deadline);

// Writes all of `data`, waiting while the pipe is full. A reader that went away fails with the
// system's error text (SIGPIPE must be ignored, as the program does at start); a deadline that
// passes first fails with "timed out".
Status write_within(int fd, std::string_view data, Deadline deadline);

}  // namespace orv::platform
