#include "sidecar/process.hpp"

#include <cerrno>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/unicode.hpp"
#include "platform/child_process.hpp"
#include "platform/env.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "sidecar/classify.hpp"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProbeTask = "probe: classify this task without touching the catalogue";
constexpr std::size_t kReadBuffer = 8192;

// A file we may run: a directory, a device or a file without the execute bit is passed over.
bool runnable(const fs::path& p) { return platform::is_runnable(p); }

class ManagedSidecar final : public SidecarProcess {
 public:
  ManagedSidecar(platform::ChildProcess child, fs::path path) : child_(std::move(child)), path_(std::move(path)) {}
  void terminate_and_wait() noexcept override { child_.terminate(); }
  std::optional<platform::ExitStatus> exit_status() noexcept override { return child_.try_wait(); }
  fs::path executable() const override { return path_; }

 private:
  platform::ChildProcess child_;
  fs::path path_;
};

// The log opened for appending, closed at exec so that the next child started never inherits it.
platform::UniqueFd open_log(const fs::path& path) { return platform::open_for_appending(path); }

void write_log_line(int log, std::string& line) {
  // An unfinished last line stays whole, a CR of its own included.
  if (!line.empty() && line.back() == '\n') {
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  std::string out = unicode::is_valid_utf8(line) ? std::move(line) : replace_invalid_utf8(line);
  out.push_back('\n');
  (void)platform::write_all(log, out);  // a lost line does not stop the copying
}

}  // namespace

std::string replace_invalid_utf8(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 8);
  std::size_t i = 0;
  while (i < line.size()) {
    char32_t cp;
    const std::size_t n = unicode::decode_utf8(line, i, cp);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(line.substr(i, n));
      i += n;
    }
  }
  return out;
}

SidecarSearchRoots current_search_roots() {
  SidecarSearchRoots roots;
  if (auto exe = platform::executable_path()) roots.program_folder = exe->parent_path();
  roots.working_folder = platform::working_folder();
  roots.path_list = platform::get_env("PATH");
  return roots;
}

std::optional<fs::path> search_sidecar_executable(const SidecarSearchRoots& roots) {
  // The program's own copy first: a folder the window merely happens to be started from must not
  // decide what runs.
  std::vector<fs::path> bases;
  if (roots.program_folder) {
    bases.push_back(*roots.program_folder);
    bases.push_back(roots.program_folder->parent_path());
  }
  if (roots.working_folder) bases.push_back(*roots.working_folder);
  const std::string program = platform::program_file_name("ovix-serve");
  // Joined part by part, so the path shown has the system's own separator throughout.
  const fs::path in_folder = platform::utf8_path(platform::environment_programs_folder()) / platform::utf8_path(program);
  for (const fs::path& base : bases) {
    for (const fs::path& rel : {fs::path(".venv-ovix") / in_folder, in_folder}) {
      fs::path candidate = base / rel;
      if (runnable(candidate)) return candidate;
    }
  }

  if (roots.path_list) {
    std::string_view rest = *roots.path_list;
    const char separator = platform::path_list_separator();
    while (true) {
      const std::size_t colon = rest.find(separator);
      const std::string_view dir = rest.substr(0, colon);
      // An empty entry would mean the working folder, which was searched above already.
      if (!dir.empty()) {
        fs::path candidate = platform::utf8_path(dir) / platform::utf8_path(program);
        if (runnable(candidate)) return candidate;
      }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return std::nullopt;
}

std::optional<fs::path> find_sidecar_executable() {
  if (auto chosen = env_var("ORVELANT_OVIX_SERVE", "WENDIMOOR_OVIX_SERVE")) return platform::utf8_path(*chosen);
  return search_sidecar_executable(current_search_roots());
}

void pump_child_log(platform::UniqueFd log, platform::UniqueFd output) {
  std::string pending;
  std::string chunk;
  chunk.reserve(kReadBuffer);
  while (true) {
    chunk.clear();
    auto r = platform::read_some(output.get(), chunk, std::nullopt, kReadBuffer);
    if (!r || *r != platform::ReadEnd::Data) break;
    std::size_t start = 0;
    for (std::size_t nl = chunk.find('\n'); nl != std::string::npos; nl = chunk.find('\n', start)) {
      pending.append(chunk, start, nl + 1 - start);
      if (log) write_log_line(log.get(), pending);
      pending.clear();
      start = nl + 1;
    }
    pending.append(chunk, start, std::string::npos);
  }
  if (!pending.empty() && log) write_log_line(log.get(), pending);
}

void start_sidecar(OvixSettings& settings, std::vector<std::string>& notices) {
  if (settings.process) return;
  if (!settings.autostart) {
    notices.emplace_back("autostart disabled by ORVELANT_OVIX_AUTOSTART");
    return;
  }
  auto path = find_sidecar_executable();
  if (!path) {
    notices.emplace_back("ovix-serve was not found beside the project or on PATH");
    return;
  }

  platform::UniqueFd log = open_log(settings.logPath);  // without it the sidecar runs unlogged

  platform::ChildOptions options;
  options.argv = {path->string()};
  options.in = platform::Stdio::Null;
  // Without a log nobody would read a pipe: the output goes to the null device instead.
  options.out = log ? platform::Stdio::Pipe : platform::Stdio::Null;
  options.err = platform::Stdio::ToStdout;
  options.end_with_parent = true;
  // Packaged entry points are often wrappers that start the server and wait: Stop and the
  // window's close end whatever the sidecar started, not only the wrapper.
  options.own_process_group = true;
  auto child = platform::ChildProcess::start(options);
  if (!child) {
    notices.push_back(fmt::format("could not start {}: {}", path->string(), child.error()));
    return;
  }

  if (log) {
    platform::UniqueFd output = child->take_stdout();
    try {
      std::thread(pump_child_log, std::move(log), std::move(output)).detach();
    } catch (const std::system_error& e) {
      // A pipe that nobody reads would stall the sidecar once it fills: do not leave it running.
      child->terminate();
      notices.push_back(fmt::format("could not start {}: the log thread did not start: {}", path->string(), e.what()));
      return;
    }
  }
  settings.process = std::make_unique<ManagedSidecar>(std::move(*child), std::move(*path));
}

std::string probe_sidecar(OvixSettings& settings) {
  auto answer = classify_with_ovix(settings, kProbeTask);
  if (!answer) return answer.error();
  return fmt::format("Ovix answered: family {} · complexity {} · tools {} · security {}", answer->taskFamily,
                     answer->complexity, answer->needsTools ? "true" : "false",
                     answer->securitySensitive ? "true" : "false");
}

}  // namespace orv
