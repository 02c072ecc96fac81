// control.json: the default record, the notice for a file that does not read, the atomic write.
#include "control/control_file.hpp"

#include <gtest/gtest.h>

#include "control/settings.hpp"
#include "control/window_state.hpp"
#include "fixtures.hpp"
#include "support/children.hpp"
#include "support/file_size_limit.hpp"

namespace orv {
namespace {

using testing::ControlTest;

// Checks how a control record goes to disk and back through load_control and write_control_file,
// each test in a data folder of its own. A missing file loads as the default record in silence,
// and one that does not read loads as the default with a notice and a kept copy. Writing replaces
// control.json as a whole and returns failure as a Status, which save_control turns into a notice
// on the window state. The tests look at the raw text and at the loaded record, so the format is
// held from both ends.
TEST_F(ControlTest, MissingFileGivesTheDefaultRecordAndWritesNothing) {
  LoadedControl l = load_control(data());
  EXPECT_FALSE(l.notice);
  EXPECT_EQ(l.control, default_control());
  EXPECT_EQ(l.control.account.plan, "free");
  EXPECT_EQ(l.control.account.base, kBuiltinWorkspaceBase);
  EXPECT_FALSE(std::filesystem::exists(data() / "control.json"));
}

// The search starts and must match at position 0, so control.json itself is not counted. Folder
// iteration has no fixed order, which is why callers first assert that there is exactly one copy.
std::vector<std::filesystem::path> kept_copies(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().filename().string().rfind("control.corrupt-", 0) == 0) out.push_back(e.path());
  }
  return out;
}

// A file that does not read gives the default record, and its bytes are kept aside before
// anything writes over it: once, however often it is loaded and written over.
TEST_F(ControlTest, FileThatDoesNotReadIsKeptAsideBeforeItIsWrittenOver) {
  // Columns count from 1 within their line. The broken text is 33 characters long and fails at
  // column 33; a missing field is reported at the brace that closes the record, column 31 in the
  // third text.
  struct {
    const char* what;
    const char* text;
    const char* reason;
  } cases[] = {
      {"empty file", "", "EOF while parsing a value at line 1 column 0"},
      {"broken syntax", "{\"schemaVersion\": 1, \"account\": {", "EOF while parsing an object at line 1 column 33"},
      {"no schemaVersion", R"({"account": {}, "contract": {}})", "missing field `schemaVersion` at line 1 column 31"},
      {"no account", "{\"schemaVersion\": 1,\n \"contract\": {}}", "missing field `account` at line 2 column 16"},
      {"trailing data", R"({"schemaVersion": 1, "account": {}, "contract": {}} [])",
       "trailing characters at line 1 column 53"},
      {"null record", R"({"schemaVersion": 1, "account": {}, "contract": {}, "runs": [null]})",
       "invalid type: null, expected struct PipelineRun at line 1 column 65"},
      {"null text field", R"({"schemaVersion": 1, "account": {"name": null}, "contract": {}})",
       "invalid type: null, expected a string at line 1 column 45"},
  };
  for (const auto& c : cases) {
    // Copies from the previous case go first, so the count of one below belongs to this case
    // alone.
    for (const auto& old : kept_copies(data())) std::filesystem::remove(old);
    data_.write("control.json", c.text);
    LoadedControl l = load_control(data());
    EXPECT_EQ(l.control, default_control()) << c.what;
    EXPECT_EQ(data_.read("control.json"), c.text);  // the load never touches the file
    auto kept = kept_copies(data());
    ASSERT_EQ(kept.size(), 1u) << c.what;
    EXPECT_EQ(testing::read_text_file(kept[0]), c.text) << c.what;
    EXPECT_EQ(l.notice.value_or(""), std::string("control.json did not parse (") + c.reason + "); kept it at " +
                                         kept[0].string() + "; the hosted workspace will reload on the next sync");
    // A second load and a write over it keep no second copy; the write goes through.
    (void)load_control(data());
    ASSERT_TRUE(write_control_file(data(), default_control()));
    EXPECT_EQ(kept_copies(data()).size(), 1u) << c.what;
    EXPECT_EQ(testing::read_text_file(kept[0]), c.text) << c.what;
    EXPECT_FALSE(load_control(data()).notice);
  }
  // A file that turned bad after the load is kept by the write itself.
  for (const auto& old : kept_copies(data())) std::filesystem::remove(old);
  data_.write("control.json", "{oops");
  // No load runs between spoiling the file and this write, so only the write can have made the
  // copy.
  ASSERT_TRUE(write_control_file(data(), default_control()));
  auto kept = kept_copies(data());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(testing::read_text_file(kept[0]), "{oops");
}

// Writers that do not lock (the window and every agent's server) never take each other's
// temporary file away.
TEST_F(ControlTest, ConcurrentWritersAllSucceed) {
  std::vector<pid_t> writers;
  orv::testing::StartGate gate;
  for (int k = 0; k < 4; ++k) {
    // Four processes make 30 writes each, 120 in all, to one path. A single failed write ends its
    // child with 1, which the wait below reports. The gate holds the children back until all are
    // started, so their writes can overlap.
    writers.push_back(orv::testing::spawn([&, k] {
      gate.wait();
      Control c = default_control();
      c.account.name = "writer " + std::to_string(k);
      for (int i = 0; i < 30; ++i) {
        if (!write_control_file(data(), c)) return 1;
      }
      return 0;
    }));
  }
  gate.open();
  for (pid_t p : writers) EXPECT_EQ(orv::testing::wait_child(p), 0);
  LoadedControl l = load_control(data());
  EXPECT_FALSE(l.notice);
  // Any of the four may have written last, so only the common start of the name is certain.
  EXPECT_EQ(l.control.account.name.rfind("writer ", 0), 0u);
}

TEST_F(ControlTest, ReadsObjectAndShortArrayForms) {
  data_.write("control.json", R"({"schemaVersion": 7, "account": {}, "contract": {"summary": "s"}})");
  LoadedControl l = load_control(data());
  ASSERT_FALSE(l.notice) << *l.notice;
  // The 7 in the file does not come through: the loaded record carries version 1.
  EXPECT_EQ(l.control.schemaVersion, 1u);
  EXPECT_EQ(l.control.account.plan, "");  // a record read from a file has no default plan
  EXPECT_EQ(l.control.account.base, "");
  EXPECT_EQ(l.control.contract.summary, "s");

  // In the array form position replaces the field name: version, account, contract. What follows
  // those three may be left out.
  data_.write("control.json", R"([3, {"linked": true}, {}])");
  l = load_control(data());
  ASSERT_FALSE(l.notice) << *l.notice;
  EXPECT_TRUE(l.control.account.linked);
  EXPECT_EQ(l.control.schemaVersion, 1u);
}

TEST_F(ControlTest, WriteThenLoadGivesTheSameRecord) {
  Control c = default_control();
  c.account.projectId = "p/1";
  c.contract.rules = {"never \"force\" push\t\x01"};
  c.integrations.push_back({"gh", "Git host", "code", "requested", {{"repo", "Read code", "medium"}}, -4});
  c.approvals.push_back({"a1", "p", "", "production", "Deploy", "high", "pending", "", 5, std::nullopt, ""});
  // The write must leave this value alone; a time stamped in while saving would break the equality
  // at the end.
  c.updated_at = 99;
  ASSERT_TRUE(write_control_file(data() / "nested" / "folder", c));
  EXPECT_FALSE(std::filesystem::exists(data() / "nested" / "folder" / "control.json.tmp"));
  const std::string text = testing::read_text_file(data() / "nested" / "folder" / "control.json");
  // These 25 characters reach one space into the third line, which pins schemaVersion as the first
  // key, indented by two spaces.
  EXPECT_EQ(text.substr(0, 25), "{\n  \"schemaVersion\": 1,\n ");
  EXPECT_NE(text.back(), '\n');
  LoadedControl l = load_control(data() / "nested" / "folder");
  ASSERT_FALSE(l.notice) << *l.notice;
  EXPECT_EQ(l.control, c);
}

TEST_F(ControlTest, FailedWriteKeepsTheOldFileAndSaveReportsIt) {
  ControlWindowState state;
  state.store.folder = data();
  state.control = default_control();
  save_control(state);
  ASSERT_TRUE(state.notices.empty());
  const std::string before = data_.read("control.json");

  state.control.account.name = "changed";
  Status st;
  {
    orv::testing::FileSizeLimit full_disk(64);  // the temporary file cannot be written whole
    st = write_control_file(data(), state.control);
    ASSERT_FALSE(st);
    EXPECT_NE(st.error().find("(os error 27)"), std::string::npos) << st.error();
    EXPECT_EQ(data_.read("control.json"), before);
    // Saved under the same limit, so its notice carries the same error text as the direct write
    // above.
    save_control(state);
  }
  for (const auto& e : std::filesystem::directory_iterator(data())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
  ASSERT_EQ(state.notices.size(), 1u);
  EXPECT_EQ(state.notices[0], "could not save the control plane: " + st.error());
  // The change that could not be saved stays in memory.
  EXPECT_EQ(state.control.account.name, "changed");

  data_.write("plain-file", "x");  // a data folder that cannot be created
  // Error 20 is ENOTDIR on Linux: a regular file sits where a parent folder is needed.
  EXPECT_NE(write_control_file(data() / "plain-file" / "sub", state.control).error().find("(os error 20)"),
            std::string::npos);
}

}  // namespace
}  // namespace orv
