#include "control/control_file.hpp"

#include <system_error>

#include <fmt/format.h>

#include "control/control_merge.hpp"
#include "control/settings.hpp"
#include "platform/file_lock.hpp"
#include "control/window_state.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "store/backed_up_file.hpp"

namespace orv {

Control default_control() {
  Control c;
  c.schemaVersion = 1;
  c.account.plan = "free";
  c.account.base = std::string(kBuiltinWorkspaceBase);
  return c;
}

namespace {

constexpr std::string_view kCorruptPrefix = "control.corrupt-";
constexpr std::string_view kCorruptSuffix = ".json";

// Whether the file may still change unseen within its time stamp's step is judged on the file
// system's own clock, which a network share keeps apart from this machine's; 0 when it cannot be
// read, which leaves every file unsettled.
std::int64_t file_system_now_ns(const std::filesystem::path& data_folder) {
  auto now = platform::file_system_now_ns(data_folder / "control.json");
  return now ? *now : 0;
}

}  // namespace

namespace {

// A record that holds nothing anybody wrote: a save never makes a backup of it over the last one.
bool is_seed(const Control& c) {
  Control seed = default_control();
  seed.schemaVersion = c.schemaVersion;
  return c == seed;
}

// The backup as the last copy that reads, for a live file that does not; none when it does not
// read either (or holds nothing).
std::optional<Control> read_backup(const std::filesystem::path& data_folder) {
  auto read = platform::read_data_file(control_backup_path(data_folder));
  if (!read.file) return std::nullopt;
  auto record = read_control_text(read.file->bytes);
  if (!record || is_seed(*record)) return std::nullopt;
  record->schemaVersion = 1;
  return std::move(*record);
}

}  // namespace

std::filesystem::path control_backup_path(const std::filesystem::path& data_folder) {
  return data_folder / "control.json.bak";
}

LoadedControl load_control(const std::filesystem::path& data_folder) {
  const std::int64_t seen_at = file_system_now_ns(data_folder);
  auto read = platform::read_data_file(data_folder / "control.json");
  if (read.absent) return {default_control(), std::nullopt, std::nullopt, {}, std::nullopt};
  if (!read.file) {
    LoadedControl out{default_control(), std::nullopt, std::nullopt, {}, std::nullopt};
    out.unreadable = std::move(read.error);
    return out;
  }
  const std::string* text = &read.file->bytes;
  KnownVersion version = known_version(platform::version_of(read.file->identity, *text), seen_at);
  auto record = read_control_text(*text);
  if (record) {
    record->schemaVersion = 1;
    return {std::move(*record), std::nullopt, std::move(version), std::move(read.file->bytes), std::nullopt};
  }
  // The cached decisions in it must survive the next write, which replaces the file.
  auto kept = platform::keep_copy(data_folder, kCorruptPrefix, kCorruptSuffix, *text, platform::now_ms());
  std::optional<Control> backup = read_backup(data_folder);
  const std::string where = kept ? fmt::format("kept it at {}", kept->string())
                                 : fmt::format("it could not be kept aside ({})", kept.error());
  const std::string then = backup ? "restored the last backup, control.json.bak"
                                  : "the hosted workspace will reload on the next sync";
  return {backup ? std::move(*backup) : default_control(),
          fmt::format("control.json did not parse ({}); {}; {}", record.error(), where, then), std::move(version),
          std::move(read.file->bytes), std::nullopt};
}

const LoadedControl& current_control(const std::filesystem::path& data_folder, std::optional<LoadedControl>& known,
                                     std::vector<std::string>* notices) {
  if (known && known->version) {
    FileLooks looks;
    const std::string_view text = known->text;
    if (still_known(data_folder / "control.json", *known->version, &text,
                    [&] { return file_system_now_ns(data_folder); }, looks)) {
      if (known->version->settled) std::string().swap(known->text);
      return *known;
    }
  }
  known = load_control(data_folder);
  if (notices && known->notice) notices->push_back(*known->notice);
  return *known;
}

std::filesystem::path control_lock_path(const std::filesystem::path& data_folder) {
  return data_folder / "control.json.lock";
}

Result<SavedControl> save_control_file(const std::filesystem::path& data_folder, const Control* base,
                                       const Control& mine) {
  std::error_code ec;
  std::filesystem::create_directories(data_folder, ec);  // a failure shows in the lock below
  const auto file = data_folder / "control.json";
  auto lock = platform::acquire_lock(control_lock_path(data_folder));
  if (!lock) return fail(fmt::format("control.json was not saved: {}", lock.error()));
  remove_orphan_writes(file, control_backup_path(data_folder));

  SavedControl out;
  const Control* record = &mine;
  Control merged;
  bool back_up = false;
  // What stands there now: merged with when another writer saved it, kept aside when it does not
  // read, and never written over when it cannot be read at all.
  auto old = platform::read_data_file(file);
  if (!old.absent && !old.file) return fail(fmt::format("{}; it was not written over", old.error));
  if (old.file) {
    auto theirs = read_control_text(old.file->bytes);
    if (!theirs) {
      auto kept =
          platform::keep_copy(data_folder, kCorruptPrefix, kCorruptSuffix, old.file->bytes, platform::now_ms());
      if (!kept) {
        return fail(fmt::format("control.json does not read ({}) and could not be kept aside ({}), so it was not "
                                "written over",
                                theirs.error(), kept.error()));
      }
      out.notice = fmt::format("control.json did not read ({}); kept it at {}", theirs.error(), kept->string());
    } else {
      back_up = !is_seed(*theirs);
      if (base) {
        theirs->schemaVersion = 1;
        if (*theirs != *base && *theirs != mine) {
          merged = merge_controls(*base, *theirs, mine);
          record = &merged;
          out.merged = true;
        }
      }
    }
  }
  std::string text = write_control_text(*record);
  // The lock is confirmed once the new file is written, just before it takes the name.
  auto written = replace_backing_up(file, control_backup_path(data_folder), text, back_up, [&lock]() -> Status {
    if (lock->still_ours()) return {};
    return fail("control.json was not saved: its lock was taken over by another process");
  });
  lock->release();
  if (!written) return std::move(written).take_error();
  const std::int64_t seen_at = written->identity.mtime_ns;
  out.file = LoadedControl{*record, std::nullopt, known_version(std::move(*written), seen_at), std::move(text), std::nullopt};
  return out;
}

Status write_control_file(const std::filesystem::path& data_folder, const Control& control,
                          LoadedControl* published) {
  auto saved = save_control_file(data_folder, nullptr, control);
  if (!saved) return std::move(saved).take_error();
  if (published) *published = std::move(saved->file);
  return {};
}

void save_control(ControlWindowState& state) {
  if (state.control_on_disk && *state.control_on_disk == state.control) return;
  const Control base = state.control_on_disk.value_or(default_control());
  auto saved = save_control_file(state.store.folder, &base, state.control);
  if (!saved) {
    state.notices.push_back(fmt::format("could not save the control plane: {}", saved.error()));
    state.control_save_failure = saved.error();
    return;
  }
  state.control_save_failure.reset();
  if (saved->notice) state.notices.push_back(std::move(*saved->notice));
  state.control = std::move(saved->file.control);
  state.control_on_disk = state.control;
}

}  // namespace orv
