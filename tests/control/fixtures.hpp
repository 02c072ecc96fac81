#pragma once
// Shared pieces of the control-plane tests: a data folder per test and a key folder that keeps
// the protection key out of the real home.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/env.hpp"
#include "support/temp_folder.hpp"

namespace orv::testing {

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_env("XDG_CONFIG_HOME", config_.path().string());
    platform::set_env("ORVELANT_CLOUD", std::nullopt);
  }
  void TearDown() override { platform::set_env("XDG_CONFIG_HOME", std::nullopt); }

  const std::filesystem::path& data() const { return data_.path(); }
  std::filesystem::path key_folder() const { return config_.path() / "orvelant"; }

  TempFolder data_;
  TempFolder config_;
};

}  // namespace orv::testing
