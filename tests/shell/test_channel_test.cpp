// The file a test reads to know what the window did: one whole pass per read, its figures on the
// first line in the form the harness parses, its texts after.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "shell/test_channel.hpp"
#include "support/temp_folder.hpp"
#include "ui_driver.hpp"

namespace orv {
namespace {

std::string read_all(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

Shape text_shape(std::string text) {
  Shape s;
  s.kind = ShapeKind::Text;
  s.rect = {10, 20, 110, 36};
  s.clip = {0, 0, 1440, 900};
  s.color = {0x5e, 0xea, 0xd4, 0xff};
  s.text = std::move(text);
  return s;
}

TEST(TestChannel, EachPassReplacesTheFileWithItsFiguresAndItsTexts) {
  testing::TempFolder tmp;
  testing::UiDriver ui;
  ui.start().pass();
  TestChannel channel(tmp.path() / "channel.txt");
  channel.input().chars = 3;
  channel.input().pointer = Vec2{700, 38};
  channel.input().pass = 2;

  const std::vector<Shape> shapes = {text_shape("Write note"), text_shape("two\tparts\nand a line")};
  channel.publish(ui.state(), PassEnd{{2, 2, 0}, true}, shapes);
  const std::string first = read_all(tmp.path() / "channel.txt");
  EXPECT_EQ(first.substr(0, first.find(' ', first.find("pointer="))),
            "passes=2 presented=2 skipped=0 still=0 idle=1 keys=0 chars=3 buttons=0 wheels=0 pointer=700,38");
  EXPECT_NE(first.find(" input_pass=2 layout_runs=0 layout_pending=0 "), std::string::npos) << first;
  EXPECT_NE(first.find("\n10\t20\t110\t36\t0\t0\t1440\t900\t#5eead4ff\tWrite note\n"), std::string::npos) << first;
  EXPECT_NE(first.find("\t#5eead4ff\ttwo parts and a line\n"), std::string::npos) << first;

  // Passes that present nothing count as still; the pointer gone reads "-"; nothing else is left
  // of the pass before.
  channel.input().pointer.reset();
  channel.publish(ui.state(), PassEnd{{3, 2, 1}, false}, {});
  channel.publish(ui.state(), PassEnd{{4, 2, 2}, true}, {});
  const std::string third = read_all(tmp.path() / "channel.txt");
  EXPECT_EQ(third.substr(0, third.find(" keys=")), "passes=4 presented=2 skipped=2 still=2 idle=1");
  EXPECT_NE(third.find(" pointer=- "), std::string::npos) << third;
  EXPECT_EQ(third.find('\t'), std::string::npos) << third;
  EXPECT_EQ(std::count(third.begin(), third.end(), '\n'), 1);
}

// Unchanged texts are not formatted again, so every way a text can change must still reach the
// next pass's file.
TEST(TestChannel, ATextThatChangesInAnyWayShowsInTheNextPass) {
  testing::TempFolder tmp;
  testing::UiDriver ui;
  ui.start().pass();
  TestChannel channel(tmp.path() / "channel.txt");
  const auto texts_of = [&] {
    const std::string all = read_all(tmp.path() / "channel.txt");
    return all.substr(all.find('\n') + 1);
  };
  const std::vector<Shape> before = {text_shape("Write note"), text_shape("Saved")};
  channel.publish(ui.state(), PassEnd{{1, 1, 0}, true}, before);
  const std::string first = texts_of();
  channel.publish(ui.state(), PassEnd{{2, 1, 1}, true}, before);
  EXPECT_EQ(texts_of(), first);

  struct Change {
    const char* what;
    void (*apply)(Shape&);
    const char* line;
  };
  const Change changes[] = {
      {"text", [](Shape& s) { s.text = "Unsaved"; }, "10\t20\t110\t36\t0\t0\t1440\t900\t#5eead4ff\tUnsaved\n"},
      {"place", [](Shape& s) { s.rect.y0 = 21; }, "10\t21\t110\t36\t0\t0\t1440\t900\t#5eead4ff\tSaved\n"},
      {"clip", [](Shape& s) { s.clip.x1 = 800; }, "10\t20\t110\t36\t0\t0\t800\t900\t#5eead4ff\tSaved\n"},
      {"colour", [](Shape& s) { s.color.a = 0x80; }, "10\t20\t110\t36\t0\t0\t1440\t900\t#5eead480\tSaved\n"},
  };
  std::uint64_t pass = 3;
  for (const Change& c : changes) {
    std::vector<Shape> after = before;
    c.apply(after[1]);
    channel.publish(ui.state(), PassEnd{{pass, 1, pass - 1}, true}, after);
    ++pass;
    EXPECT_EQ(texts_of(), first.substr(0, first.find('\n') + 1) + c.line) << c.what;
    channel.publish(ui.state(), PassEnd{{pass, 1, pass - 1}, true}, before);
    ++pass;
    EXPECT_EQ(texts_of(), first) << c.what;
  }
  // A text more or fewer, and a shape that is no text among them.
  std::vector<Shape> more = before;
  more.push_back(text_shape("Third"));
  channel.publish(ui.state(), PassEnd{{pass++, 1, 0}, true}, more);
  EXPECT_NE(texts_of().find("\tThird\n"), std::string::npos);
  Shape box = text_shape("");
  box.kind = ShapeKind::Rect;
  std::vector<Shape> with_box = {before[0], box, before[1]};
  channel.publish(ui.state(), PassEnd{{pass++, 1, 0}, true}, with_box);
  EXPECT_EQ(texts_of(), first);
  channel.publish(ui.state(), PassEnd{{pass++, 1, 0}, true}, {before[0]});
  EXPECT_EQ(texts_of(), first.substr(0, first.find('\n') + 1));
}

}  // namespace
}  // namespace orv
