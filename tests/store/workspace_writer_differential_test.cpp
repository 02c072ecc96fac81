// The workspace writer against the reference that escapes one byte at a time: the same bytes
// for generated workspaces of many shapes, and for texts whose escapes fall at every offset of
// the writer's scan and around the edges of its buffer.
#include <gtest/gtest.h>

#include "reference_workspace_json.hpp"
#include "store/seed.hpp"
#include "store/workspace_json.hpp"
#include "support/generated_workspace.hpp"

namespace orv {
namespace {

void expect_same(const Workspace& w, const std::string& what) {
  const std::string fast = write_workspace_json(w);
  const std::string slow = reference::write_workspace_json(w);
  ASSERT_EQ(fast.size(), slow.size()) << what;
  EXPECT_TRUE(fast == slow) << what << ": first difference at byte "
                            << std::mismatch(fast.begin(), fast.end(), slow.begin()).first - fast.begin();
  // Written again into the memory of the text before it (longer or shorter, its old bytes left
  // in place), as a save does.
  static std::string previous;
  std::string reused = write_workspace_json(w, std::move(previous));
  EXPECT_TRUE(reused == slow) << what << ", written into an earlier text";
  previous = std::move(reused);
}

TEST(WorkspaceWriterDifferential, GeneratedWorkspacesGiveTheReferenceBytes) {
  expect_same(Workspace{}, "an empty record");
  expect_same(seed_workspace(1'000'000'000'000), "the seed");
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    expect_same(testing::generated_workspace(seed * 7, seed), "generated " + std::to_string(seed));
  }
  expect_same(testing::generated_workspace(1'000, 99), "1,000 notes");
}

TEST(WorkspaceWriterDifferential, EscapesAtEveryOffsetGiveTheReferenceBytes) {
  Workspace w = seed_workspace(1'000'000'000'000);
  w.notes.clear();
  auto add = [&](std::string body) { w.notes.push_back(seed_note("n", "t", std::move(body), {}, false, 1)); };
  // Every byte value once, in one text and each alone: controls, the two escaped marks, DEL and
  // bytes above 0x7F (which a signed comparison would take for controls).
  std::string all;
  for (int c = 0; c < 256; ++c) {
    all += static_cast<char>(c);
    add(std::string("ab") + static_cast<char>(c) + "cd");
  }
  add(all);
  // One escape at every offset of texts up to three scan widths long.
  for (const char special : {'\n', '"', '\\', '\x1F', '\x7F', '\x80', ' '}) {
    for (std::size_t len = 1; len <= 48; ++len) {
      for (std::size_t at = 0; at < len; ++at) {
        std::string body(len, 'x');
        body[at] = special;
        add(std::move(body));
      }
    }
  }
  // Runs that end just before, at and after the edge of the writer's buffer, alone and after
  // others; and one long run.
  for (std::size_t run = 490; run <= 520; ++run) {
    add(std::string(run, 'y') + "\n");
    add("\t\t" + std::string(run, 'y') + "\"" + std::string(run / 2, 'z') + "\\");
  }
  std::string dense;
  for (int k = 0; k < 2'000; ++k) dense += "\n\"";
  add(dense);
  add(std::string(100'000, 'w'));
  expect_same(w, "escape table");
}

}  // namespace
}  // namespace orv
