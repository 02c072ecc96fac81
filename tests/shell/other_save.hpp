#pragma once
// Another process's save of a data folder, as a second window or a hand edit would make it.
#include <filesystem>

#include <gtest/gtest.h>

#include "store/load.hpp"
#include "store/save.hpp"

namespace orv {

template <class F>
void other_save(const std::filesystem::path& folder, F change) {
  WorkspaceStore store{folder, {}};
  Workspace w = load_workspace(store);
  const Workspace base = w;
  change(w);
  ASSERT_TRUE(save_workspace(store, w, base).written);
}

}  // namespace orv
