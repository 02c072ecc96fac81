#include "store/save.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "core/color.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "store/merge.hpp"
#include "store/theme_def.hpp"
#include "store/workspace_json.hpp"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr auto kLockWait = std::chrono::milliseconds(800);
constexpr auto kLockRetry = std::chrono::milliseconds(20);
constexpr std::int64_t kAbandonedAfterNs = 5'000'000'000;

std::int64_t mtime_ns(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

std::int64_t wall_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool is_abandoned(const struct stat& st) {
  const std::int64_t now = wall_ns(), modified = mtime_ns(st);
  return modified <= now && now - modified > kAbandonedAfterNs;
}

// Removes a lock that its owner left behind. The lock is first renamed to a name of this
// process's own, so of two savers that both judged it abandoned only one removes it. When the
// renamed file is not the one judged (another saver broke the old lock and took a fresh one
// meanwhile), it is given back its name unless a newer lock already stands there.
void break_abandoned_lock(const fs::path& lock, const struct stat& judged) {
  static std::atomic<unsigned> counter{0};
  const fs::path aside =
      platform::with_suffix(lock, ".stale-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  if (::rename(lock.c_str(), aside.c_str()) != 0) return;
  struct stat st {};
  const bool same = ::stat(aside.c_str(), &st) == 0 && st.st_ino == judged.st_ino && st.st_dev == judged.st_dev;
  if (!same) {
    const int restored = ::link(aside.c_str(), lock.c_str());
    (void)restored;
  }
  ::unlink(aside.c_str());
}

struct HeldLock {
  bool held = false;
  ino_t inode = 0;
};

HeldLock take_lock(const fs::path& lock) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (true) {
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      const std::string pid = std::to_string(::getpid());
      [[maybe_unused]] auto n = ::write(fd, pid.data(), pid.size());
      struct stat st {};
      ::fstat(fd, &st);
      ::close(fd);
      return {true, st.st_ino};
    }
    struct stat st {};
    if (::stat(lock.c_str(), &st) == 0 && is_abandoned(st)) {
      break_abandoned_lock(lock, st);
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) return {};
    std::this_thread::sleep_for(kLockRetry);
  }
}

// Deletes the lock only while it is still the one this save created.
void release_lock(const fs::path& lock, const HeldLock& held) {
  struct stat st {};
  if (::stat(lock.c_str(), &st) == 0 && st.st_ino == held.inode) ::unlink(lock.c_str());
}

}  // namespace

Status write_workspace_file(const fs::path& folder, const Workspace& workspace) {
  const fs::path target = folder / "workspace.json";
  std::error_code ec;
  if (fs::exists(target, ec)) {
    fs::copy_file(target, folder / "workspace.json.bak", fs::copy_options::overwrite_existing, ec);
  }
  const std::string text = write_workspace_json(workspace);
  const fs::path tmp = folder / "workspace.json.tmp";
  ORV_TRY(platform::write_file(tmp, text));
  if (::rename(tmp.c_str(), target.c_str()) != 0) return fail(platform::os_error_text(errno));
  return {};
}

SaveOutcome save_workspace(WorkspaceStore& store, Workspace& workspace, const Workspace& base) {
  std::error_code ec;
  fs::create_directories(store.folder, ec);
  const fs::path lock = store.folder / "workspace.json.lock";
  const HeldLock held = take_lock(lock);
  const bool locked = held.held;

  SaveOutcome outcome;
  std::uint64_t disk_revision = 0;
  if (auto text = platform::read_file(store.workspace_path())) {
    if (auto disk = read_workspace_json(*text)) {
      migrate_workspace(*disk);
      disk_revision = disk->revision;
      if (disk->revision != base.revision) {
        MergeResult m = merge_workspaces(base, *disk, workspace);
        workspace = std::move(m.merged);
        outcome.merged = m.changed;
      }
    }
  }

  // Never reuse a revision the disk already carries: another writer's merge base may hold it.
  std::uint64_t r = std::max<std::uint64_t>({workspace.revision, disk_revision, 1});
  workspace.revision = r + 1;
  workspace.schemaVersion = 2;
  if (auto written = write_workspace_file(store.folder, workspace); written) {
    outcome.written = true;
  } else {
    workspace.revision = r;
    outcome.error = written.error();
  }
  if (!locked) {
    store.notices.push_back("the workspace lock was busy; the disk copy was reconciled but this save was not serialised");
  }
  outcome.revision = workspace.revision;
  outcome.locked = locked;
  if (locked) release_lock(lock, held);
  return outcome;
}

Workspace clone_workspace(const Workspace& workspace) { return workspace; }

std::string accent_name_for(std::string_view accent_color) {
  const Rgba c = parse_hex_color(accent_color, kPhosphorAccent);
  if (c == parse_hex_color("#7DD3FC", kPhosphorAccent)) return "ice";
  if (c == parse_hex_color("#FCA5A5", kPhosphorAccent)) return "ember";
  if (c == parse_hex_color("#9D8BFF", kPhosphorAccent)) return "violet";
  return "phosphor";
}

void apply_window_appearance(Workspace& workspace, std::string_view theme_id, std::string_view accent_color,
                             bool compact, bool reduce_motion) {
  workspace.appearance.accent = accent_name_for(accent_color);
  workspace.appearance.theme = std::string(theme_id);
  workspace.appearance.density = compact ? "compact" : "comfortable";
  workspace.appearance.reduceMotion = reduce_motion;
}

}  // namespace orv
