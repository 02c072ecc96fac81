#include "core/panic.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace orv {
namespace {

TEST(FormatPanic, LocationThenTheMessageOnItsOwnLine) {
  const struct {
    PanicReport report;
    const char* text;
  } cases[] = {
      {{"src/a.cpp", 3, 7, std::nullopt}, "panicked at src/a.cpp:3:7"},
      {{"src/a.cpp", 3, 7, "boom"}, "panicked at src/a.cpp:3:7:\nboom"},
      // An empty message is still a message: its line break says so.
      {{"src/a.cpp", 3, 7, ""}, "panicked at src/a.cpp:3:7:\n"},
      {{"<unknown>", 0, 0, "two\nlines \xE2\x80\x94 \xF0\x9F\x98\x80"}, "panicked at <unknown>:0:0:\ntwo\nlines \xE2\x80\x94 \xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_panic(c.report), c.text);
}

class PanicHookTest : public ::testing::Test {
 protected:
  void TearDown() override { set_panic_hook(nullptr); }
};

TEST_F(PanicHookTest, AHookTakesTheReportInsteadOfStandardError) {
  std::vector<PanicReport> seen;
  set_panic_hook([&](const PanicReport& r) { seen.push_back(r); });
  ::testing::internal::CaptureStderr();
  report_crash("the program crashed: access violation");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(format_panic(seen[0]), "panicked at <unknown>:0:0:\nthe program crashed: access violation");

  // Without a hook the report goes back to standard error.
  set_panic_hook(nullptr);
  ::testing::internal::CaptureStderr();
  report_crash("again");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "panicked at <unknown>:0:0:\nagain\n");
  EXPECT_EQ(seen.size(), 1u);
}

TEST(PanicDeathTest, APanicReportsWhereItWasAndEndsTheProcess) {
  // \s+ for the line break, which a text-mode standard error writes as two characters.
  EXPECT_DEATH(panic("the ledger is inconsistent"), "panicked at .*panic_test.cpp:.*:\\s+the ledger is inconsistent");
}

[[noreturn]] void lose_the_disk() { throw std::runtime_error("disk vanished"); }
// An exception that leaves a function that may not throw: the runtime ends the process with the
// exception still in hand, as it does for one that leaves main or a thread.
void escape() noexcept { lose_the_disk(); }

TEST(PanicDeathTest, AnUncaughtExceptionIsReportedAsAPanic) {
  EXPECT_DEATH(
      {
        install_terminate_handler();
        escape();
      },
      "panicked at <unknown>:0:0:\\s+disk vanished");
}

}  // namespace
}  // namespace orv
