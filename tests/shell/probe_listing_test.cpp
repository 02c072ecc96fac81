// The probe's listing and its folder.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/probe.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Builds a shape from its edges, not from a position and size. The default clip covers a 1440 by
// 900 window.
Shape rect_shape(Rect r, Rect clip = {0, 0, 1440, 900}) {
  Shape s;
  s.kind = ShapeKind::Rect;
  s.rect = r;
  s.clip = clip;
  return s;
}

// A shape less than 1 wide or less than 1 high gets no line, while exactly 1 by 1 does. The count
// on the first line still includes all three.
TEST(ProbeListing, ThinShapesAreCountedButNotListed) {
  const std::vector<Shape> shapes = {rect_shape({0, 0, 0.5f, 10}), rect_shape({0, 0, 10, 0.9f}),
                                     rect_shape({0, 0, 1, 1})};
  const auto lines = probe_listing(shapes);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "shapes: 3");
  EXPECT_EQ(lines[1], "  rect   x=    0.0 y=    0.0 w=    1.0 h=    1.0 clip=(0,0,1440,900)");
}

// The listing is capped at 402 lines, the count line included, but that line still reports the
// full 1000.
TEST(ProbeListing, AThousandShapesGive401Lines) {
  std::vector<Shape> shapes(1000, rect_shape({1, 2, 3, 4}));
  const auto lines = probe_listing(shapes);
  EXPECT_EQ(lines.front(), "shapes: 1000");
  EXPECT_EQ(lines.size(), 402u);
}

TEST(ProbeListing, LineFormat) {
  struct Case {
    Shape shape;
    const char* line;
  };
  // Sizes are taken from the unrounded edges: the clip's width is 100.2 + 0.4 = 100.6, printed as
  // 101, where rounding the edges first would give 100.
  Shape text = rect_shape({-20.04f, 1234567.0f, 10, 1234567.5f + 3}, {-0.4f, 10.6f, 100.2f, 40});
  text.kind = ShapeKind::Text;
  Shape circle = rect_shape({10, 10, 20, 20});
  circle.kind = ShapeKind::Circle;
  Shape vec = rect_shape({0, 0, 5, 5});
  vec.kind = ShapeKind::Vec;
  Shape other = rect_shape({0, 0, 5, 5});
  other.kind = ShapeKind::Other;
  const Case cases[] = {
      // A partly clipped shape keeps its whole rectangle; the clip prints as it is.
      {rect_shape({-30, 850, 70, 950}, {32, 70, 1408, 854}), "  rect   x=  -30.0 y=  850.0 w=  100.0 h=  100.0 clip=(32,70,1376,784)"},
      // Wider numbers are written whole; a value that rounds to zero has no sign.
      {text, "  text   x=  -20.0 y=1234567.0 w=   30.0 h=    3.5 clip=(0,11,101,29)"},
      {rect_shape({-0.04f, -0.01f, 5, 5}, {-0.3f, 0, 10, 10}), "  rect   x=    0.0 y=    0.0 w=    5.0 h=    5.0 clip=(0,0,10,10)"},
      {circle, "  circle x=   10.0 y=   10.0 w=   10.0 h=   10.0 clip=(0,0,1440,900)"},
      {vec, "  vec    x=    0.0 y=    0.0 w=    5.0 h=    5.0 clip=(0,0,1440,900)"},
      {other, "  other  x=    0.0 y=    0.0 w=    5.0 h=    5.0 clip=(0,0,1440,900)"},
  };
  for (const Case& c : cases) EXPECT_EQ(probe_shape_line(c.shape), c.line);
}

// Gives each test an empty scratch folder. The process id in its name keeps test processes running
// at once apart, and leftovers under the same name are removed first.
class ProbeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("orv-probe-folder-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_);
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_;
};

// Reads the permission bits of the path itself, without following a link. If lstat fails, the
// zeroed struct gives 0, which cannot pass for 0700.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST_F(ProbeFolder, NewAndLeftBehindFoldersAreOwnerOnly) {
  const fs::path fresh = base_ / "fresh";
  ASSERT_TRUE(prepare_probe_folder(fresh));
  EXPECT_EQ(mode_of(fresh), 0700u);
  const fs::path left = base_ / "left";
  // The mode is set by chmod afterwards because the one a new folder gets depends on the umask.
  fs::create_directories(left);
  ::chmod(left.c_str(), 0755);
  ASSERT_TRUE(prepare_probe_folder(left));
  EXPECT_EQ(mode_of(left), 0700u);
}

// The link is refused even though it points to a real folder.
TEST_F(ProbeFolder, ALinkAFileOrAnotherUsersFolderIsRefused) {
  fs::create_directories(base_ / "target");
  fs::create_directory_symlink(base_ / "target", base_ / "link");
  EXPECT_FALSE(prepare_probe_folder(base_ / "link"));
  std::ofstream(base_ / "file") << "x";
  EXPECT_FALSE(prepare_probe_folder(base_ / "file"));
  // Giving a folder to another user generally takes root, so other runs skip this case.
  if (::geteuid() == 0) {
    const fs::path theirs = base_ / "theirs";
    fs::create_directories(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(prepare_probe_folder(theirs));
  }
}

}  // namespace
}  // namespace orv
