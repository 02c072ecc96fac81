/*
 * Checks the text helpers behind the note rows: splitting and joining tags, the text at a row's
 * right end, the room left for the title, and the height of the note list. Each test calls a pure
 * function with literal values, so no screen is started.
 */
#include "screens/brain/note_rows.hpp"

#include <gtest/gtest.h>

namespace orv {
namespace {

using Tags = std::vector<std::string>;

TEST(SplitTags, PiecesAreTrimmedAndEmptyOnesDropped) {
  const struct {
    const char* text;
    Tags tags;
  } cases[] = {
      {"a,, b ,a", {"a", "b", "a"}},
      {"", {}},
      {" , ,", {}},
      {"one", {"one"}},
      {"\xE2\x80\x83spaced tag\xC2\xA0,x", {"spaced tag", "x"}},
      {",lead,trail,", {"lead", "trail"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_tags(c.text), c.tags) << c.text;
  EXPECT_EQ(join_tags({"a", "b", "a"}), "a, b, a");
  // Joining writes ", " and splitting trims that space away again, while the space inside "y z"
  // survives.
  EXPECT_EQ(split_tags(join_tags({"x", "y z"})), (Tags{"x", "y z"}));
}

TEST(NoteRow, RightTextCutsToTheDateBelow520Px) {
  Note n{"n", "T", "body", {}, false, "", 0, 1'740'792'600'000};  // 2025-03-01 09:30 at GMT+8
  EXPECT_EQ(note_row_right_text(n, 520), "2025-03-01 09:30 (GMT+8)");
  EXPECT_EQ(note_row_right_text(n, 519), "2025-03-01");
  n.updatedAt = 0;
  EXPECT_EQ(note_row_right_text(n, 300), "\xE2\x80\x94");  // never set: not a date, not cut
  n.stub = true;
  EXPECT_EQ(note_row_right_text(n, 800), "stub");
}

// The expected numbers fit width - 20 - 5.4 per right-hand character, then one title character per
// 6.4 of clip, rounded down: 400 - 20 - 54 = 326, and 326 / 6.4 = 50.9 gives 50.
TEST(NoteRow, TitleBudget) {
  const struct {
    float width;
    const char* right;
    float clip;
    std::size_t chars;
  } cases[] = {
      {400, "2025-03-01", 326, 50},
      {520, "2025-03-01 09:30 (GMT+8)", 370.4f, 57},
      {800, "0123456789012345678901234567890", 638, 99},  // the right text's room stops at 150
      {401, "stub", 359.4f, 56},
      {20, "2025-03-01", 40, 6},  // a very narrow row still gets its six characters
      {400, "\xE2\x80\x94", 374.6f, 58},  // characters, not bytes
  };
  for (const auto& c : cases) {
    const TitleBudget b = note_title_budget(c.width, c.right);
    EXPECT_NEAR(b.clip_width, c.clip, 0.01f) << c.width << " " << c.right;
    EXPECT_EQ(b.max_chars, c.chars) << c.width << " " << c.right;
  }
}

// The numbers fit 24 plus 22 per note: six notes give 156, and seven would give 178, so the limit
// of 168 takes over.
TEST(NoteList, HeightGrowsPerNoteUpTo168) {
  EXPECT_EQ(note_list_max_height(0), 24);
  EXPECT_EQ(note_list_max_height(6), 156);
  EXPECT_EQ(note_list_max_height(7), 168);
  EXPECT_EQ(note_list_max_height(500), 168);
}

}  // namespace
}  // namespace orv
