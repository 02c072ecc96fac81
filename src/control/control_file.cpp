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

}  // namespace

LoadedControl load_control(const std::filesystem::path& data_folder) {
  auto read = platform::read_file_identified(data_folder / "control.json");
  if (!read) return {default_control(), std::nullopt, std::nullopt};
  const std::string* text = &read->bytes;
  platform::FileVersion version = platform::version_of(read->identity, *text);
  auto record = read_control_text(*text);
  if (!record) {
    // The cached decisions in it must survive the next write, which replaces the file.
    auto kept = platform::keep_copy(data_folder, kCorruptPrefix, kCorruptSuffix, *text, platform::now_ms());
    if (!kept) {
      return {default_control(),
              fmt::format("control.json did not parse ({}); it could not be kept aside ({}); the hosted workspace "
                          "will reload on the next sync",
                          record.error(), kept.error()),
              std::move(version)};
    }
    return {default_control(),
            fmt::format("control.json did not parse ({}); kept it at {}; the hosted workspace will reload on the "
                        "next sync",
                        record.error(), kept->string()),
            std::move(version)};
  }
  record->schemaVersion = 1;
  return {std::move(*record), std::nullopt, std::move(version)};
}

const LoadedControl& current_control(const std::filesystem::path& data_folder, std::optional<LoadedControl>& known) {
  if (known && known->version) {
    auto now = platform::file_version(data_folder / "control.json");
    if (now && *now == *known->version) return *known;
  }
  known = load_control(data_folder);
  return *known;
}

Status write_control_file(const std::filesystem::path& data_folder, const Control& control,
                          platform::FileVersion* published) {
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
  auto written = platform::replace_keeping_mode(file, write_control_text(control));
  if (!written) return std::move(written).take_error();
  if (published) *published = std::move(*written);
  return {};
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
