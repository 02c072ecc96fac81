#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "platform/child_process.hpp"
#include "platform/files.hpp"
#include "platform/windows_common.hpp"

namespace orv::platform {

namespace {

using windows::Handle;

// What a child ended by force exits with: the system has no signal to report instead.
constexpr UINT kEndedByForce = 1;

Error error_of(DWORD err) { return fail(os_error_text(static_cast<int>(err))); }
Error last_error() { return error_of(::GetLastError()); }

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Milliseconds to wait: INFINITE without a deadline, 0 once it has passed, rounded up otherwise
// so that a wait never ends just before its deadline.
DWORD wait_ms(const Deadline& deadline) {
  if (!deadline) return INFINITE;
  const auto left = *deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 1'000'000 ? 1'000'000 : static_cast<DWORD>(ms);
}

bool passed(const Deadline& deadline) { return deadline && Clock::now() >= *deadline; }

bool is_pipe(HANDLE h) { return ::GetFileType(h) == FILE_TYPE_PIPE; }

bool output_ended(DWORD err) {
  return err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF || err == ERROR_PIPE_NOT_CONNECTED;
}

// One event per thread for the waits on our pipe ends; each operation is finished before the
// next begins, so one is enough.
HANDLE thread_event() {
  thread_local Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  return event.get();
}

// Runs one overlapped read or write to its end or to the deadline. A deadline that passes
// cancels the operation, and what it moved before the cancel still counts.
struct Transfer {
  DWORD bytes = 0;
  DWORD error = 0;  // 0: done; ERROR_OPERATION_ABORTED: the deadline passed first
};

template <class Start>
Transfer overlapped(HANDLE h, const Deadline& deadline, Start start) {
  Transfer t;
  OVERLAPPED ov{};
  ov.hEvent = thread_event();
  if (!ov.hEvent) {
    t.error = ::GetLastError();
    return t;
  }
  ::ResetEvent(ov.hEvent);
  if (start(&ov, &t.bytes)) return t;
  DWORD err = ::GetLastError();
  if (err != ERROR_IO_PENDING) {
    t.error = err;
    return t;
  }
  if (::WaitForSingleObject(ov.hEvent, wait_ms(deadline)) != WAIT_OBJECT_0) ::CancelIoEx(h, &ov);
  if (!::GetOverlappedResult(h, &ov, &t.bytes, TRUE)) t.error = ::GetLastError();
  return t;
}

Result<std::wstring> wide_argument(const std::string& arg) {
  if (arg.find('\0') != std::string::npos) return fail("an argument holds a NUL character, which cannot be passed");
  auto wide = windows::to_wide(arg);
  if (!wide) return fail("an argument cannot be passed: " + wide.error());
  return wide;
}

// The command line a child's C runtime (and CommandLineToArgvW) splits back into exactly these
// arguments: quotes around any argument that needs them, backslashes doubled only where they
// precede a quote.
void append_argument(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  for (auto it = arg.begin();; ++it) {
    std::size_t backslashes = 0;
    while (it != arg.end() && *it == L'\\') {
      ++it;
      ++backslashes;
    }
    if (it == arg.end()) {
      line.append(backslashes * 2, L'\\');
      break;
    }
    if (*it == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    line += *it;
  }
  line += L'"';
}

Result<std::wstring> command_line(const std::vector<std::string>& argv, std::wstring& program) {
  auto first = wide_argument(argv[0]);
  if (!first) return std::move(first).take_error();
  // The program's name is split by other rules (no backslash escapes): a quote cannot be in it,
  // and no file name holds one.
  if (first->find(L'"') != std::wstring::npos) return fail("a program name cannot hold a double quote");
  program = *first;
  std::wstring line = L"\"" + program + L"\"";
  for (std::size_t i = 1; i < argv.size(); ++i) {
    auto arg = wide_argument(argv[i]);
    if (!arg) return std::move(arg).take_error();
    line += L' ';
    append_argument(line, *arg);
  }
  return line;
}

// The system runs a batch file through its command interpreter, which splits the arguments by
// rules of its own (and acts on characters such as & and |): no quoting makes outside text safe
// there.
bool is_batch_file(const std::wstring& program) {
  const auto dot = program.find_last_of(L".\\/");
  if (dot == std::wstring::npos || program[dot] != L'.') return false;
  std::wstring ext = program.substr(dot);
  for (auto& c : ext) c = static_cast<wchar_t>(std::towlower(c));
  return ext == L".bat" || ext == L".cmd";
}

Result<Handle> open_null() {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Handle h(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_EXISTING, 0, nullptr));
  if (!h) return last_error();
  return h;
}

struct PipeEnds {
  UniqueFd parent;  // overlapped, so that reads and writes can wait with a deadline
  Handle child;     // inheritable and synchronous, as programs expect of their standard streams
};

// Anonymous pipes cannot be overlapped, so each pipe is a named one with a name of its own: the
// first instance only (nobody can have made it before us to listen in), local clients only.
Result<PipeEnds> make_pipe(bool child_reads) {
  static std::atomic<unsigned> serial{0};
  const DWORD pid = ::GetCurrentProcessId();
  Handle server;
  std::wstring name;
  for (int attempt = 0; attempt < 8 && !server; ++attempt) {
    name = L"\\\\.\\pipe\\orvelant-child-" + std::to_wstring(pid) + L"-" + std::to_wstring(::GetTickCount64()) + L"-" +
           std::to_wstring(serial.fetch_add(1));
    server.reset(::CreateNamedPipeW(
        name.c_str(), (child_reads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536, 65536, 0, nullptr));
    if (!server && ::GetLastError() != ERROR_ACCESS_DENIED && ::GetLastError() != ERROR_PIPE_BUSY) break;
  }
  if (!server) return last_error();

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // The attribute rights let the child's runtime ask about (and set the mode of) its stream.
  Handle client(::CreateFileW(name.c_str(), child_reads ? GENERIC_READ | FILE_WRITE_ATTRIBUTES : GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                              0, &inherit, OPEN_EXISTING, 0, nullptr));
  if (!client) return last_error();

  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(server.get()), (child_reads ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
  if (fd < 0) return fail("could not open a descriptor for a pipe");
  server.release();
  return PipeEnds{UniqueFd(fd), std::move(client)};
}

// One job for every child that must end with this process: the system closes its handle when
// the process ends, however it ends, and then ends every process in it. Never closed before.
HANDLE parent_bound_job() {
  static const HANDLE job = [] {
    HANDLE j = ::CreateJobObjectW(nullptr, nullptr);
    if (!j) return HANDLE{nullptr};
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      ::CloseHandle(j);
      return HANDLE{nullptr};
    }
    return j;
  }();
  return job;
}

struct AttributeList {
  std::unique_ptr<char[]> storage;
  LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
  ~AttributeList() {
    if (list) ::DeleteProcThreadAttributeList(list);
  }
};

ExitStatus exited(DWORD code) { return {ExitStatus::Kind::Exited, static_cast<int>(code)}; }

}  // namespace

Result<ChildProcess> ChildProcess::start(const ChildOptions& options) {
  if (options.argv.empty() || options.argv[0].empty()) return fail("no program to start");
  if (options.in == Stdio::ToStdout || options.out == Stdio::ToStdout) {
    return fail("only standard error can share standard output's stream");
  }
  std::wstring program;
  auto line = command_line(options.argv, program);
  if (!line) return std::move(line).take_error();
  if (options.argv.size() > 1 && is_batch_file(program)) {
    return fail(fmt::format("could not start {}: a batch file is not given arguments, since its interpreter would "
                            "read them by other rules",
                            options.argv[0]));
  }

  ChildProcess child;
  Handle null_handle;
  Handle child_ends[3];
  HANDLE sources[3] = {};
  for (int i = 0; i < 3; ++i) {
    const Stdio mode = i == 0 ? options.in : i == 1 ? options.out : options.err;
    if (mode == Stdio::ToStdout) {
      sources[i] = sources[1];
    } else if (mode == Stdio::Null) {
      if (!null_handle) {
        auto n = open_null();
        if (!n) return std::move(n).take_error();
        null_handle = std::move(*n);
      }
      sources[i] = null_handle.get();
    } else {
      auto p = make_pipe(i == 0);
      if (!p) return std::move(p).take_error();
      (i == 0 ? child.in_ : i == 1 ? child.out_ : child.err_) = std::move(p->parent);
      child_ends[i] = std::move(p->child);
      sources[i] = child_ends[i].get();
    }
  }

  // Only these handles are inherited, whatever else the program (or a library in it) has
  // left inheritable.
  HANDLE inherited[3];
  std::size_t n_inherited = 0;
  for (HANDLE h : sources) {
    if (std::find(inherited, inherited + n_inherited, h) == inherited + n_inherited) inherited[n_inherited++] = h;
  }
  AttributeList attributes;
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  attributes.storage = std::make_unique<char[]>(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.storage.get());
  if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return last_error();
  attributes.list = list;
  if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, n_inherited * sizeof(HANDLE),
                                   nullptr, nullptr))
    return last_error();

  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = sources[0];
  info.StartupInfo.hStdOutput = sources[1];
  info.StartupInfo.hStdError = sources[2];
  info.lpAttributeList = list;

  HANDLE job = nullptr;
  if (options.end_with_parent) {
    job = parent_bound_job();
    if (!job) return last_error();
  }
  // The group of its own: a job that only this child and what it starts belong to. It does not
  // end them when its handle closes; `terminate` ends it, and the parent's job at the end.
  Handle own_job;
  if (options.own_process_group) {
    own_job.reset(::CreateJobObjectW(nullptr, nullptr));
    if (!own_job) return last_error();
  }
  // A child joins its jobs before it runs a single instruction, so even one that starts
  // children at once cannot leave any outside them.
  const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT |
                      (job || own_job ? CREATE_SUSPENDED : 0);
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(program.c_str(), line->data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        &info.StartupInfo, &pi))
    return last_error();
  Handle thread(pi.hThread);
  child.handle_ = pi.hProcess;
  child.pid_ = static_cast<pid_t>(pi.dwProcessId);
  if (job || own_job) {
    // The parent's job first: the child's own then nests inside it.
    for (HANDLE j : {job, own_job.get()}) {
      if (j && !::AssignProcessToJobObject(j, pi.hProcess)) {
        const DWORD err = ::GetLastError();
        child.terminate(std::chrono::milliseconds(0));
        return error_of(err);
      }
    }
    child.job_ = own_job.release();
    ::ResumeThread(pi.hThread);
  }
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      handle_(std::exchange(other.handle_, nullptr)),
      job_(std::exchange(other.job_, nullptr)),
      status_(std::exchange(other.status_, std::nullopt)),
      group_ended_(std::exchange(other.group_ended_, false)),
      in_(std::move(other.in_)),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)) {}

namespace {

// Whether a process of the job still runs (a job the system cannot tell about counts as ended:
// the child's own handle still tells about the child).
bool job_running(void* job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  return job && ::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr) &&
         info.ActiveProcesses > 0;
}

}  // namespace

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if ((handle_ && !status_) || (job_ && !group_ended_)) terminate();
    if (job_) ::CloseHandle(job_);
    pid_ = std::exchange(other.pid_, -1);
    handle_ = std::exchange(other.handle_, nullptr);
    job_ = std::exchange(other.job_, nullptr);
    status_ = std::exchange(other.status_, std::nullopt);
    group_ended_ = std::exchange(other.group_ended_, false);
    in_ = std::move(other.in_);
    out_ = std::move(other.out_);
    err_ = std::move(other.err_);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if ((handle_ && !status_) || (job_ && !group_ended_)) terminate();
  if (job_) ::CloseHandle(job_);
}

std::optional<ExitStatus> ChildProcess::try_wait() {
  if (status_ || !handle_) return status_;
  const DWORD w = ::WaitForSingleObject(handle_, 0);
  if (w == WAIT_TIMEOUT) return std::nullopt;
  DWORD code = static_cast<DWORD>(-1);
  if (w != WAIT_OBJECT_0 || !::GetExitCodeProcess(handle_, &code)) code = static_cast<DWORD>(-1);
  status_ = exited(code);
  ::CloseHandle(std::exchange(handle_, nullptr));
  return status_;
}

ExitStatus ChildProcess::wait() {
  if (status_ || !handle_) return status_.value_or(exited(static_cast<DWORD>(-1)));
  ::WaitForSingleObject(handle_, INFINITE);
  return try_wait().value_or(exited(static_cast<DWORD>(-1)));
}

ExitStatus ChildProcess::terminate(std::chrono::milliseconds grace) {
  in_.reset();
  const bool group = job_ && !group_ended_;
  if (!group && (status_ || !handle_)) return status_.value_or(exited(static_cast<DWORD>(-1)));
  // Done once the child has exited and, for its job, no process of it runs any more.
  const auto ended = [&] { return try_wait().has_value() && (!group || !job_running(job_)); };
  const auto finish = [&] {
    group_ended_ = group_ended_ || group;
    return status_.value_or(exited(kEndedByForce));
  };
  // Closing its input is the only request a child without a console can be sent.
  const auto until = Clock::now() + std::max(grace, std::chrono::milliseconds(0));
  auto nap = std::chrono::milliseconds(1);
  while (!ended() && Clock::now() < until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    const auto step = std::clamp<std::chrono::milliseconds::rep>(std::min(nap, left).count(), 0, 1'000'000);
    const DWORD ms = static_cast<DWORD>(step);
    // The child's own end wakes the wait at once; what else runs in its job is looked at between.
    if (handle_) ::WaitForSingleObject(handle_, ms);
    else ::Sleep(ms);
    if (nap < std::chrono::milliseconds(10)) nap *= 2;
  }
  if (ended()) return finish();
  if (group) ::TerminateJobObject(job_, kEndedByForce);
  else ::TerminateProcess(handle_, kEndedByForce);
  // Ending takes effect at once unless a process is stuck in a driver; the caller may be a UI
  // thread, so after a bound it is no longer waited for (nothing is left to reap here).
  const auto kill_until = Clock::now() + std::chrono::seconds(2);
  while (!ended() && Clock::now() < kill_until) {
    if (handle_) ::WaitForSingleObject(handle_, 2);
    else ::Sleep(2);
  }
  if (!status_ && handle_) {
    status_ = exited(kEndedByForce);
    ::CloseHandle(std::exchange(handle_, nullptr));
  }
  return finish();
}

Result<ReadEnd> read_some(int fd, std::string& out, Deadline deadline, std::size_t max) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return error_of(ERROR_INVALID_HANDLE);
  char buf[65536];
  if (max > sizeof buf) max = sizeof buf;
  if (max == 0) max = 1;
  if (!is_pipe(h)) {
    auto n = read_bytes(fd, buf, max);
    if (!n) return std::move(n).take_error();
    if (*n == 0) return ReadEnd::EndOfOutput;
    out.append(buf, *n);
    return ReadEnd::Data;
  }
  while (true) {
    // A caller that only looks (a deadline already passed) starts no read at all.
    DWORD available = 0;
    if (::PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) {
      if (available == 0 && passed(deadline)) return ReadEnd::TimedOut;
    } else if (output_ended(::GetLastError())) {
      return ReadEnd::EndOfOutput;
    }
    const Transfer t = overlapped(h, deadline, [&](OVERLAPPED* ov, DWORD* n) {
      return ::ReadFile(h, buf, static_cast<DWORD>(max), n, ov) != 0;
    });
    if (t.bytes > 0) {
      out.append(buf, t.bytes);
      return ReadEnd::Data;
    }
    if (t.error == ERROR_OPERATION_ABORTED) {
      if (passed(deadline)) return ReadEnd::TimedOut;
      continue;
    }
    if (output_ended(t.error)) return ReadEnd::EndOfOutput;
    if (t.error != 0) return error_of(t.error);
    // A write of no bytes at the other end reads as no bytes here: not the end.
  }
}

Status write_within(int fd, std::string_view data, Deadline deadline) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return error_of(ERROR_INVALID_HANDLE);
  if (!is_pipe(h)) return write_all(fd, data);
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 20));
    const Transfer t = overlapped(h, deadline, [&](OVERLAPPED* ov, DWORD* n) {
      return ::WriteFile(h, data.data(), chunk, n, ov) != 0;
    });
    data.remove_prefix(t.bytes);
    if (t.error == ERROR_OPERATION_ABORTED) {
      if (passed(deadline)) return fail("timed out");
      continue;
    }
    if (t.error != 0) return error_of(t.error);
  }
  return {};
}

}  // namespace orv::platform
