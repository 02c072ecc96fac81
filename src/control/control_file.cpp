#include "control/control_file.hpp"

#include <system_error>

#include <fmt/format.h>

#include "control/settings.hpp"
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

std::int64_t wall_ns() { return platform::now_ms() * 1'000'000; }

}  // namespace

LoadedControl load_control(const std::filesystem::path& data_folder) {
  const std::int64_t seen_at = wall_ns();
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

const LoadedControl& current_control(const std::filesystem::path& data_folder, std::optional<LoadedControl>& known) {
  if (known && known->version) {
    FileLooks looks;
    const std::string_view text = known->text;
    if (still_known(data_folder / "control.json", *known->version, &text, wall_ns(), looks)) {
      if (known->version->settled) std::string().swap(known->text);
      return *known;
    }
  }
  known = load_control(data_folder);
  return *known;
}

namespace {

Status write_control(const std::filesystem::path& data_folder, const Control& control, LoadedControl* published) {
  std::error_code ec;
  std::filesystem::create_directories(data_folder, ec);  // a failure shows in the write below
  const auto file = data_folder / "control.json";
  platform::remove_orphan_temporaries(file);
  // Whatever stands there and does not read is kept before it is written over.
  if (auto old = platform::read_file(file); old) {
    if (auto record = read_control_text(*old); !record) {
      auto kept = platform::keep_copy(data_folder, kCorruptPrefix, kCorruptSuffix, *old, platform::now_ms());
      if (!kept) {
        return fail(fmt::format("control.json does not read ({}) and could not be kept aside ({}), so it was not "
                                "written over",
                                record.error(), kept.error()));
      }
    }
  }
  std::string text = write_control_text(control);
  const std::int64_t seen_at = wall_ns();
  auto written = platform::replace_keeping_mode(file, text);
  if (!written) return std::move(written).take_error();
  if (published) *published = LoadedControl{control, std::nullopt, known_version(std::move(*written), seen_at), std::move(text)};
  return {};
}

}  // namespace

Status write_control_file(const std::filesystem::path& data_folder, const Control& control,
                          LoadedControl* published) {
  return write_control(data_folder, control, published);
}

void save_control(ControlWindowState& state) {
  if (state.control_on_disk && *state.control_on_disk == state.control) return;
  if (auto st = write_control_file(state.store.folder, state.control); !st) {
    state.notices.push_back(fmt::format("could not save the control plane: {}", st.error()));
    return;
  }
  state.control_on_disk = state.control;
}

}  // namespace orv
