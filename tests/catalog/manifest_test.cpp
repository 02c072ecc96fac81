/*
 * Builds a small catalogue and a workspace, renders the workspace manifest and the preset doctrine
 * from them, and compares each text as a whole with a stored golden file. Each test changes only
 * the workspace, so the files of the two tests differ by what muting, installing and naming do.
 */
#include "catalog/manifest.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "catalogue_fixture.hpp"

namespace orv {
namespace {

using testing::catalogue_of;
using testing::cell;
using testing::Json;

// The expected text of a golden file; with ORV_UPDATE_GOLDEN set, `actual` is written there first.
std::string golden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(ORV_TEST_SOURCE_DIR) + "/catalog/golden/" + name;
  // The temporary stream closes at the end of this statement, before the file is reopened for
  // reading. In update mode the comparison therefore passes if the write succeeds. A file that
  // cannot be read gives an empty string.
  if (std::getenv("ORV_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void expect_golden(const std::string& name, const std::string& actual) { EXPECT_EQ(actual, golden(name, actual)); }

class Manifest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second list names the presets; "unknown-preset" has no cell, so both texts must cope
    // with a preset id that leads nowhere.
    cat = catalogue_of(
        {cell("mission", "Mission Complete", {{"tagline", "Finish every clause."}}),
         cell("gate", "Completion Gate", {{"tagline", "Check before stopping."}}),
         cell("ledger", "Fact Ledger", {{"tagline", "Keep the facts."}}),
         cell("cache", "Cache Planner", {{"tagline", "Plan the cache."}, {"description", "Sizes and evicts."},
                                         {"capabilities", {"size caches", "pick eviction"}}, {"example", "Plan a cache."}}),
         cell("bare", "Bare Cell", {{"tagline", "Only words."}, {"description", "Nothing else."}})},
        {"mission", "gate", "unknown-preset", "ledger"});
    ws.name = "Lab";
  }
  CellCatalogue cat;
  Workspace ws;
};

TEST_F(Manifest, NothingInstalledNothingMuted) {
  expect_golden("manifest_plain.md", build_workspace_manifest(cat, ws));
  expect_golden("doctrine_plain.md", build_preset_doctrine(cat, ws.mutedPresets));
}

TEST_F(Manifest, MutedPresetsAndInstalledCells) {
  ws.name = "";
  // The muted ids are not in preset order, and "cache" is not a preset at all.
  ws.mutedPresets = {"ledger", "mission", "cache"};
  // A preset id, an id twice, an id the catalogue does not hold.
  ws.installed = {{"gate", 1}, {"cache", 2}, {"nowhere", 3}, {"bare", 4}, {"cache", 5}};
  expect_golden("manifest_muted_installed.md", build_workspace_manifest(cat, ws));
  expect_golden("doctrine_muted.md", build_preset_doctrine(cat, ws.mutedPresets));
}

}  // namespace
}  // namespace orv
