#pragma once
#include <filesystem>
#include <optional>

namespace orv::platform {

std::optional<std::filesystem::path> executable_path();
std::optional<std::filesystem::path> working_folder();
// Standard streams that the starter left closed are pointed at the null device, so that writing
// to them is dropped without error and no file the program opens takes their place.
void attach_missing_std_streams();
// A closed pipe on standard output gives a write error, not a signal that ends the process.
void ignore_broken_pipe();

}  // namespace orv::platform
