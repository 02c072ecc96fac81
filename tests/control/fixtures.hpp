#pragma once
// Shared pieces of the control-plane tests: a data folder per test and a key folder that keeps
// the protection key out of the real home.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace orv::testing {

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    ::unsetenv("ORVELANT_CLOUD");
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

  const std::filesystem::path& data() const { return data_.path(); }
  std::filesystem::path key_folder() const { return config_.path() / "orvelant"; }

  TempFolder data_;
  TempFolder config_;
};

}  // namespace orv::testing
