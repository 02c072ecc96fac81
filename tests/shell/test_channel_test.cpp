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

}  // namespace
}  // namespace orv
