// control.json: the default record, the notice for a file that does not read, the atomic write.
#include "control/control_file.hpp"

#include <gtest/gtest.h>

#include "control/settings.hpp"
#include "control/window_state.hpp"
#include "fixtures.hpp"
#include "support/file_size_limit.hpp"

namespace orv {
namespace {

using testing::ControlTest;

TEST_F(ControlTest, MissingFileGivesTheDefaultRecordAndWritesNothing) {
  LoadedControl l = load_control(data());
  EXPECT_FALSE(l.notice);
  EXPECT_EQ(l.control, default_control());
  EXPECT_EQ(l.control.account.plan, "free");
  EXPECT_EQ(l.control.account.base, kBuiltinWorkspaceBase);
  EXPECT_FALSE(std::filesystem::exists(data() / "control.json"));
}

TEST_F(ControlTest, FileThatDoesNotReadGivesTheDefaultRecordWithANotice) {
  struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"account": {}, "contract": {}})", "missing field `schemaVersion` at line 1 column 31"},
      {"{\"schemaVersion\": 1,\n \"contract\": {}}", "missing field `account` at line 2 column 16"},
      {R"({"schemaVersion": 1, "account": {}, "contract": {}} [])", "trailing characters at line 1 column 53"},
      {R"({"schemaVersion": 1, "account": {}, "contract": {}, "runs": [null]})",
       "invalid type: null, expected struct PipelineRun at line 1 column 65"},
  };
  for (const auto& c : cases) {
    data_.write("control.json", c.text);
    LoadedControl l = load_control(data());
    EXPECT_EQ(l.control, default_control()) << c.text;
    EXPECT_EQ(l.notice.value_or(""), std::string("control.json did not parse (") + c.reason +
                                         "); the hosted workspace will reload on the next sync");
    EXPECT_EQ(data_.read("control.json"), c.text);  // the load never touches the file
  }
}

TEST_F(ControlTest, ReadsObjectAndShortArrayForms) {
  data_.write("control.json", R"({"schemaVersion": 7, "account": {}, "contract": {"summary": "s"}})");
  LoadedControl l = load_control(data());
  ASSERT_FALSE(l.notice) << *l.notice;
  EXPECT_EQ(l.control.schemaVersion, 1u);
  EXPECT_EQ(l.control.account.plan, "");  // a record read from a file has no default plan
  EXPECT_EQ(l.control.account.base, "");
  EXPECT_EQ(l.control.contract.summary, "s");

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
  c.updated_at = 99;
  ASSERT_TRUE(write_control_file(data() / "nested" / "folder", c));
  EXPECT_FALSE(std::filesystem::exists(data() / "nested" / "folder" / "control.json.tmp"));
  const std::string text = testing::read_text_file(data() / "nested" / "folder" / "control.json");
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
    save_control(state);
  }
  for (const auto& e : std::filesystem::directory_iterator(data())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
  ASSERT_EQ(state.notices.size(), 1u);
  EXPECT_EQ(state.notices[0], "could not save the control plane: " + st.error());
  EXPECT_EQ(state.control.account.name, "changed");

  data_.write("plain-file", "x");  // a data folder that cannot be created
  EXPECT_NE(write_control_file(data() / "plain-file" / "sub", state.control).error().find("(os error 20)"),
            std::string::npos);
}

}  // namespace
}  // namespace orv
