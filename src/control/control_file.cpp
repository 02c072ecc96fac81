#include "control/control_file.hpp"

#include <system_error>

#include <fmt/format.h>

#include "control/control_merge.hpp"
#include "control/settings.hpp"
#include "platform/file_lock.hpp"
#include "control/window_state.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"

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

LoadedControl load_control(const std::filesystem::path& data_folder) {
  const std::int64_t seen_at = file_system_now_ns(data_folder);
  auto read = platform::read_file_identified(data_folder / "control.json");
  if (!read) return {default_control(), std::nullopt, std::nullopt, {}};
  const std::string* text = &read->bytes;
  KnownVersion version = known_version(platform::version_of(read->identity, *text), seen_at);
  auto record = read_control_text(*text);
  if (!record) {
    // The cached decisions in it must survive the next write, which replaces the file.
    auto kept = platform::keep_copy(data_folder, kCorruptPrefix, kCorruptSuffix, *text, platform::now_ms());
    if (!kept) {
      return {default_control(),
              fmt::format("control.json did not parse ({}); it could not be kept aside ({}); the hosted workspace "
                          "will reload on the next sync",
                          record.error(), kept.error()),
              std::move(version), std::move(read->bytes)};
    }
    return {default_control(),
            fmt::format("control.json did not parse ({}); kept it at {}; the hosted workspace will reload on the "
                        "next sync",
                        record.error(), kept->string()),
            std::move(version), std::move(read->bytes)};
  }
  record->schemaVersion = 1;
  return {std::move(*record), std::nullopt, std::move(version), std::move(read->bytes)};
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
  platform::remove_orphan_temporaries(file);

  SavedControl out;
  const Control* record = &mine;
  Control merged;
  // What stands there now: merged with when another writer saved it, kept aside when it does not read.
  if (auto old = platform::read_file(file); old) {
    auto theirs = read_control_text(*old);
    if (!theirs) {
      auto kept = platform::keep_copy(data_folder, kCorruptPrefix, kCorruptSuffix, *old, platform::now_ms());
      if (!kept) {
        return fail(fmt::format("control.json does not read ({}) and could not be kept aside ({}), so it was not "
                                "written over",
                                theirs.error(), kept.error()));
      }
      out.notice = fmt::format("control.json did not read ({}); kept it at {}", theirs.error(), kept->string());
    } else if (base) {
      theirs->schemaVersion = 1;
      if (*theirs != *base && *theirs != mine) {
        merged = merge_controls(*base, *theirs, mine);
        record = &merged;
        out.merged = true;
      }
    }
  }
  std::string text = write_control_text(*record);
  // The lock is confirmed once the new file is written, just before it takes the name.
  auto written = platform::replace_keeping_mode(file, text, [&lock]() -> Status {
    if (lock->still_ours()) return {};
    return fail("control.json was not saved: its lock was taken over by another process");
  });
  lock->release();
  if (!written) return std::move(written).take_error();
  const std::int64_t seen_at = written->identity.mtime_ns;
  out.file = LoadedControl{*record, std::nullopt, known_version(std::move(*written), seen_at), std::move(text)};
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
