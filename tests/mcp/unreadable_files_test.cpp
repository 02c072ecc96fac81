// A data file that stands there but cannot be read (no permission, an input/output error) is no
// file that does not parse: every call that needs it answers an error that names the file and
// the cause, and nothing is set aside, restored, seeded or written over it.
#include <cerrno>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "control/control_file.hpp"
#include "mcp_fixture.hpp"
#include "platform/files.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;

class UnreadableFilesTest : public testing::McpTest {
 protected:
  void TearDown() override {
    platform::fail_data_reads_for_test("control.json", 0);
    platform::fail_data_reads_for_test("workspace.json", 0);
  }
  bool set_aside(const std::string& prefix) const {
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path().filename().string().rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
};

TEST_F(UnreadableFilesTest, NothingIsWrittenOverAFileThatCannotBeRead) {
  // A mode of 000 keeps every reader but the superuser out; for the superuser, whom no mode
  // stops, the platform layer's test hook fails the read as the system would.
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* file;
    const char* cause;
    int error;
    bool by_mode;
  };
  const Case cases[] = {
      {"control.json", "permission denied (os error 13)", EACCES, true},
      {"control.json", "input/output error (os error 5)", EIO, false},
      {"workspace.json", "permission denied (os error 13)", EACCES, true},
      {"workspace.json", "input/output error (os error 5)", EIO, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.cause);
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(call("record_decision", {{"question", "q"}, {"answer", "a"}}).isError);
    ASSERT_FALSE(call("brain_write", {{"title", std::string("Before ") + c.cause}, {"body", "kept"}}).isError);
    const std::size_t decisions = load_control(dir.path()).control.contract.decisions.size();
    const std::size_t notes = disk().notes.size();
    const std::string bytes = dir.read(c.file);
    const fs::path path = dir.path() / c.file;

    if (c.by_mode) fs::permissions(path, fs::perms::none);
    if (!c.by_mode || root) platform::fail_data_reads_for_test(c.file, c.error);

    const std::string said = std::string(c.file) + " cannot be read: " + c.cause;
    const std::string control_tools[] = {"get_project_context", "record_decision", "list_approvals"};
    for (const std::string& tool : control_tools) {
      const ToolOutcome o = call(tool, {{"question", "lost?"}, {"answer", "no"}});
      EXPECT_TRUE(o.isError) << tool << ": " << o.text;
      EXPECT_NE(o.text.find(said), std::string::npos) << tool << ": " << o.text;
    }
    const ToolOutcome note = call("brain_write", {{"title", "During"}, {"body", "x"}});
    if (std::string(c.file) == "workspace.json") {
      EXPECT_TRUE(note.isError) << note.text;
      EXPECT_NE(note.text.find(said), std::string::npos) << note.text;
    }

    platform::fail_data_reads_for_test(c.file, 0);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    EXPECT_EQ(dir.read(c.file), bytes);
    EXPECT_FALSE(set_aside("control.corrupt-"));
    EXPECT_FALSE(set_aside("workspace.corrupt-"));

    // Readable again: everything written before is there, and the next call adds to it.
    ASSERT_FALSE(call("record_decision", {{"question", "after"}, {"answer", "a"}}).isError);
    EXPECT_EQ(load_control(dir.path()).control.contract.decisions.size(), decisions + 1);
    EXPECT_GE(disk().notes.size(), notes);
  }
}

}  // namespace
}  // namespace orv
