// The window's saves: a blocked write that is retried, and control.json left to its other writers.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/frame.hpp"
#include "shell/save_all.hpp"
#include "store/save.hpp"
#include "support/file_size_limit.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

using testing::UiDriver;

std::size_t count_prefix(const std::vector<std::string>& notices, std::string_view prefix) {
  return static_cast<std::size_t>(std::count_if(notices.begin(), notices.end(), [&](const std::string& n) {
    return n.rfind(prefix, 0) == 0;
  }));
}

TEST(SaveAll, ABlockedWriteKeepsTheChangeNotifiesOnceAndLandsWhenUnblocked) {
  UiDriver d;
  d.start().pass();
  const Workspace base = d.state().merge_base;
  // A file size limit fails the write the way a full disk does, whoever runs the test; the
  // lock's small record still fits.
  auto blocked = std::make_unique<testing::FileSizeLimit>(1024);
  d.state().workspace.name = "renamed while blocked";
  d.state().dirty = true;
  d.pass(30);  // several retries
  EXPECT_TRUE(d.state().dirty);
  EXPECT_EQ(d.state().merge_base, base);
  EXPECT_EQ(count_prefix(d.state().notices, "could not save the workspace: "), 1u);
  EXPECT_NE(status_right_text(d.state()).find("unsaved"), std::string::npos);
  EXPECT_EQ(d.read_file("workspace.json").find("renamed while blocked"), std::string::npos);

  blocked.reset();
  d.pass(10);
  EXPECT_FALSE(d.state().dirty);
  EXPECT_NE(d.read_file("workspace.json").find("renamed while blocked"), std::string::npos);
  EXPECT_EQ(d.state().merge_base, d.state().workspace);
  EXPECT_NE(status_right_text(d.state()).find("saved"), std::string::npos);
  EXPECT_EQ(status_right_text(d.state()).find("unsaved"), std::string::npos);

  // A later failure is reported again: a success re-armed the notice.
  blocked = std::make_unique<testing::FileSizeLimit>(1024);
  d.state().workspace.name = "blocked again";
  save_all(d.state());
  EXPECT_EQ(count_prefix(d.state().notices, "could not save the workspace: "), 2u);
}

TEST(SaveAll, ASaveThatChangedNoControlLeavesAnotherWritersControlFileAlone) {
  UiDriver d;
  d.start().pass();
  const std::string theirs = R"({"schemaVersion": 1, "account": {"linked": true, "projectName": "theirs"}})";
  d.write_file("control.json", theirs);
  d.state().workspace.name = "only the workspace changed";
  d.state().dirty = true;
  d.pass();
  EXPECT_FALSE(d.state().dirty);
  EXPECT_EQ(d.read_file("control.json"), theirs);

  // A change of the window's own control record is written.
  d.state().control.account.projectName = "ours";
  save_all(d.state());
  EXPECT_NE(d.read_file("control.json").find("\"ours\""), std::string::npos);
  // And then not again while it stays the same.
  d.write_file("control.json", theirs);
  save_all(d.state());
  EXPECT_EQ(d.read_file("control.json"), theirs);
}

TEST(SaveAll, MergesAnotherWritersChangeAndSaysSo) {
  UiDriver d;
  d.start().pass();
  // Another writer installs a cell and saves a newer revision.
  Workspace disk = d.state().workspace;
  disk.installed.push_back({"from-the-agent", 5});
  disk.revision += 5;
  ASSERT_TRUE(write_workspace_file(d.folder(), disk));
  d.state().workspace.installed.push_back({"from-the-window", 6});
  d.state().dirty = true;
  d.pass();
  const auto& installed = d.state().workspace.installed;
  auto has = [&](std::string_view id) {
    return std::any_of(installed.begin(), installed.end(), [&](const Install& i) { return i.skillId == id; });
  };
  EXPECT_TRUE(has("from-the-agent"));
  EXPECT_TRUE(has("from-the-window"));
  EXPECT_EQ(count_prefix(d.state().notices, "another writer changed the workspace; both sides were merged"), 1u);
  EXPECT_GT(d.state().workspace.revision, disk.revision);
}

// What a merge brings in from disk reaches the font atlas though no screen has drawn it yet.
TEST(SaveAll, TextsMergedFromDiskGetTheirGlyphs) {
  UiDriver d(testing::DriverOptions::starting_on(Screen::Settings));
  d.start().pass();
  const char32_t dragon = 0x9F98;  // in no other text of the program or its tests
  ASSERT_FALSE(d.shell().fonts().baked(dragon));
  Workspace disk = d.state().workspace;
  disk.notes.push_back(Note{"n-disk", "\u9F98 \U0001F409", "", {}, true, "workspace", 1, 1});
  disk.revision += 5;
  ASSERT_TRUE(write_workspace_file(d.folder(), disk));
  d.state().workspace.installed.push_back({"from-the-window", 6});
  d.state().dirty = true;
  d.pass(2);
  ASSERT_EQ(d.state().disk_merges, 1u);
  d.shell().fonts().finish();
  EXPECT_TRUE(d.shell().fonts().baked(dragon));
  EXPECT_TRUE(d.shell().fonts().has_glyph(FontId::prop(12.5f), dragon));
}

}  // namespace
}  // namespace orv
