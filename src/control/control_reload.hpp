#pragma once
// control.json as another writer (an agent's tools) left it, read without touching the file.
#include <filesystem>
#include <optional>

#include "control/records.hpp"
#include "core/result.hpp"
#include "platform/files.hpp"

namespace orv {

struct ControlOnDisk {
  // The identity of the file as it stood when the read began; none when it could not be seen.
  std::optional<platform::FileIdentity> identity;
  // The record, or why it does not read; none when there is no file to read.
  std::optional<Result<Control>> record;
};

// Reads control.json once. Unlike `load_control` it keeps no copy of a file that does not read
// and never falls back to the default record: the caller keeps what it has.
ControlOnDisk read_control_on_disk(const std::filesystem::path& data_folder);

}  // namespace orv
