#include "sidecar/log_tail.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "reference_log_tail.hpp"

// GCC 12 reports overlapping copies inside std::string concatenation of the case table that
// cannot happen (its -Wrestrict false positive on inlined char_traits copies).
#pragma GCC diagnostic ignored "-Wrestrict"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

std::string numbered(int from, int to, const char* end = "\n") {
  std::string out;
  for (int i = from; i <= to; ++i) out += "line " + std::to_string(i) + end;
  return out;
}

Lines numbered_lines(int from, int to) {
  Lines out;
  for (int i = from; i <= to; ++i) out.push_back("line " + std::to_string(i));
  return out;
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class LogTailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orv-logtail-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(LogTailTest, TheLastTwelveLinesOrNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> text;  // none: no file
    std::optional<Lines> want;        // none: the empty-log text
  };
  const Case cases[] = {
      {"30 lines", numbered(1, 30), numbered_lines(19, 30)},
      {"5 lines", numbered(1, 5), numbered_lines(1, 5)},
      {"12 lines", numbered(1, 12), numbered_lines(1, 12)},
      {"13 lines", numbered(1, 13), numbered_lines(2, 13)},
      {"CRLF", numbered(1, 20, "\r\n"), numbered_lines(9, 20)},
      {"unfinished last line", numbered(1, 3) + "half", Lines{"line 1", "line 2", "line 3", "half"}},
      {"an unfinished line keeps its CR", "a\r\nb\r", Lines{"a", "b\r"}},
      {"one empty line", "\n", Lines{""}},
      {"empty lines count", "a\n\n\n", Lines{"a", "", ""}},
      {"empty file", "", std::nullopt},
      {"missing file", std::nullopt, std::nullopt},
      {"not UTF-8 anywhere", "\xff" + numbered(1, 30), std::nullopt},
      {"a cut sequence at the end", numbered(1, 3) + "\xe2\x82", std::nullopt},
      {"UTF-8 text", "caf\xc3\xa9 \xe2\x80\x94 ok\n", Lines{"caf\xc3\xa9 \xe2\x80\x94 ok"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = dir_ / ("log" + std::to_string(n++));
    if (c.text) write(p, *c.text);
    EXPECT_EQ(read_log_tail(p), c.want);
    EXPECT_EQ(reference::log_tail(p), c.want);
    LogTailCache cache;
    EXPECT_EQ(cache.tail(p), c.want);
    EXPECT_EQ(cache.tail(p), c.want);
  }
}

TEST_F(LogTailTest, TheCacheFollowsTheFileAndMatchesAFullRead) {
  const fs::path p = dir_ / "ovix.log";
  LogTailCache cache;
  EXPECT_EQ(cache.tail(p), std::nullopt);  // not there yet

  std::string text = numbered(1, 3);
  write(p, text);
  EXPECT_EQ(cache.tail(p), numbered_lines(1, 3));

  // The sidecar appends: every change of size is seen.
  for (int i = 4; i <= 40; ++i) {
    text += "line " + std::to_string(i) + "\n";
    write(p, text);
    ASSERT_EQ(cache.tail(p), reference::log_tail(p)) << i;
  }

  // The same size and time: the cache keeps what it read, without reading again.
  const auto before = fs::last_write_time(p);
  std::string same_size = text;
  same_size.replace(same_size.size() - 8, 7, "changed");
  write(p, same_size);
  fs::last_write_time(p, before);
  EXPECT_EQ(cache.tail(p), numbered_lines(29, 40));

  // A new modification time with the same size is read again.
  fs::last_write_time(p, before + std::chrono::seconds(5));
  EXPECT_EQ(cache.tail(p), reference::log_tail(p));
  EXPECT_EQ(cache.tail(p)->back(), "changed");

  // An invalid byte blanks the tail; removing the file blanks it too.
  std::ofstream(p, std::ios::app | std::ios::binary) << "\xff\n";
  EXPECT_EQ(cache.tail(p), std::nullopt);
  fs::remove(p);
  EXPECT_EQ(cache.tail(p), std::nullopt);
  write(p, "back\n");
  EXPECT_EQ(cache.tail(p), Lines{"back"});
}

// The full read of the file, each line cut as the cache keeps it.
std::optional<Lines> cut_reference(const fs::path& p) {
  auto lines = reference::log_tail(p);
  if (lines) {
    for (std::string& l : *lines) l = std::string(cut_log_line(l));
  }
  return lines;
}

TEST_F(LogTailTest, AGrowingLogIsReadOnAndMatchesAFullRead) {
  const fs::path p = dir_ / "ovix.log";
  const std::string long_line = std::string(kLogLineKeep - 1, 'a') + "\xc3\xa9" + std::string(1 << 20, 'b');
  struct Step {
    const char* name;
    std::string append;
  };
  const Step steps[] = {
      {"a first line", "start\n"},
      {"half a character", "caf\xc3"},
      {"its other half", "\xa9\r\n"},
      {"a megabyte without a break", long_line},
      {"its end", "\r\nnext\n"},
      {"a line of exactly the kept length and its CR", std::string(kLogLineKeep, 'c') + "\r\n"},
      {"many lines in one write", numbered(1, 40)},
      {"an unfinished line", "tail \xe2\x80\x94"},
  };
  LogTailCache cache;
  std::string text;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    text += step.append;
    std::ofstream(p, std::ios::app | std::ios::binary) << step.append;
    EXPECT_EQ(cache.tail(p), cut_reference(p));
    if (cache.tail(p)) {
      for (const std::string& l : *cache.tail(p)) EXPECT_LE(l.size(), kLogLineKeep);
    }
  }
  EXPECT_EQ(cache.tail(p)->back(), "tail \xe2\x80\x94");

  // The megabyte line shows cut before its multi-byte character rather than inside it.
  LogTailCache fresh;
  write(p, long_line + "\n");
  ASSERT_TRUE(fresh.tail(p));
  EXPECT_EQ(fresh.tail(p)->front(), std::string(kLogLineKeep - 1, 'a'));

  // A log removed and written anew (its number may be reused) is read from its start.
  fs::remove(p);
  write(p, "good\n\xff\n");
  EXPECT_EQ(fresh.tail(p), std::nullopt);
  fs::remove(p);
  write(p, numbered(1, 3));
  EXPECT_EQ(fresh.tail(p), numbered_lines(1, 3));
}

}  // namespace
}  // namespace orv
