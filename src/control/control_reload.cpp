/*
 * Turns one read of control.json into its identity plus a parsed record or an error.
 */
#include "control/control_reload.hpp"

namespace orv {

ControlOnDisk read_control_on_disk(const std::filesystem::path& data_folder) {
  const auto file = data_folder / "control.json";
  ControlOnDisk out;
  auto read = platform::read_file_identified(file);
  if (!read) {
    // No identity leaves the record empty, so an absent file is not reported as unreadable.
    out.identity = platform::file_identity(file);
    if (out.identity) out.record = Result<Control>(fail(read.error()));
    return out;
  }
  out.identity = read->identity;
  auto record = read_control_text(read->bytes);
  if (record) record->schemaVersion = 1;
  out.record = std::move(record);
  return out;
}

}  // namespace orv
