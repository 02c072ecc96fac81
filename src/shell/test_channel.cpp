/*
 * Writes what a pass did and drew to a file named by the environment, for a reader outside the
 * process. Each publish replaces the file with one line of figures followed by one line for each
 * text drawn. Both publish methods go through `publish_walk`, which keeps the last texts and their
 * formatted lines so that an unchanged screen costs a comparison only. The exit code goes to a
 * second file beside the first.
 */
#include "shell/test_channel.hpp"

#include <fmt/format.h>

#include "platform/clock.hpp"
#include "platform/env.hpp"
#include "platform/files.hpp"
#include "shell/app_state.hpp"
#include "shell/frame.hpp"

namespace orv {

// One line of `name=value` pairs, with flags as 1 or 0. Values are matched to names by position
// alone, so a new figure needs its name and its argument at the same place in both lists.
std::string channel_figures(const AppState& state, const PassEnd& end, std::uint64_t still, const InputTally& input) {
  // A dash stands for a missing pointer, so the pair is present in every line.
  const std::string pointer =
      input.pointer ? fmt::format("{:.0f},{:.0f}", input.pointer->x, input.pointer->y) : std::string("-");
  const PassCounters& c = end.counters;
  return fmt::format(
      "passes={} presented={} skipped={} still={} idle={} keys={} chars={} buttons={} wheels={} pointer={} "
      "input_pass={} layout_runs={} layout_pending={} passes_during_layout={} layout_steps={} graph_parts={} "
      "graph_shown={} "
      "disk_reads={} notes={} graph_labels={} graph_labels_overlapping={} "
      "agent_calls_24h={} programs_kept={} programs_built={} atlas_kept={}",
      c.passes, c.presented, c.skipped, still, end.idle ? 1 : 0, input.keys, input.chars, input.buttons, input.wheels,
      pointer, input.pass, state.brain.graph_layout_runs, state.brain.graph_layout_pending ? 1 : 0, state.brain.graph_passes_during_run,
      state.brain.graph_layout_steps, state.brain.graph_picture_parts, state.brain.graph_picture_shown ? 1 : 0, state.disk_reads,
      state.workspace.notes.size(), state.brain.graph_labels_drawn, state.brain.graph_labels_overlapping,
      agent_calls_last_day(state, platform::now_ms()), c.programs_kept, c.programs_built, c.atlas_kept);
}

// Ten fields parted by tabs: four for the rectangle, four for the clip, the colour as #rrggbbaa,
// and the text. Coordinates are rounded to whole numbers.
std::string channel_texts(const std::vector<Shape>& shapes) {
  std::string out;
  for (const Shape& s : shapes) {
    if (s.kind != ShapeKind::Text || s.text.empty()) continue;
    const Rect& r = s.rect;
    const Rect& c = s.clip;
    out += fmt::format("{:.0f}\t{:.0f}\t{:.0f}\t{:.0f}\t{:.0f}\t{:.0f}\t{:.0f}\t{:.0f}\t#{:02x}{:02x}{:02x}{:02x}\t", r.x0, r.y0,
                       r.x1, r.y1, c.x0, c.y0, c.x1, c.y1, s.color.r, s.color.g, s.color.b, s.color.a);
    // A tab or line break inside a text would split its record, so each becomes a space. Bytes of
    // multi-byte UTF-8 characters never equal these three and pass unchanged.
    for (char ch : s.text) out += ch == '\n' || ch == '\t' || ch == '\r' ? ' ' : ch;
    out += '\n';
  }
  return out;
}

std::optional<TestChannel> TestChannel::from_environment() {
  const auto path = platform::get_env("ORVELANT_TEST_CHANNEL");
  if (!path || path->empty()) return std::nullopt;
  return TestChannel(platform::utf8_path(*path));
}

namespace {

bool shown_text(const Shape& s) { return s.kind == ShapeKind::Text && !s.text.empty(); }

// Exact comparison: a shift of a fraction of a pixel counts as a move even where the rounded
// output stays the same.
bool same_rect(const Rect& a, const Rect& b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }

// Whether `each` walks exactly the texts of `kept`, in the same order and places.
template <class ForEach>
bool same_texts(const ForEach& each, const std::vector<Shape>& kept) {
  std::size_t k = 0;
  bool same = true;
  each([&](const Shape& s) {
    // The walk cannot be stopped from here, so after the first difference the remaining shapes are
    // just passed over.
    if (!same || !shown_text(s)) return;
    // More texts than were kept; this has to be tested before `kept[k++]` reads past the end.
    if (k == kept.size()) {
      same = false;
      return;
    }
    const Shape& t = kept[k++];
    same = s.text == t.text && same_rect(s.rect, t.rect) && same_rect(s.clip, t.clip) && s.color == t.color;
  });
  // Catches a walk that ended early: with three texts kept and two walked, `k` is 2 and the answer
  // is false.
  return same && k == kept.size();
}

}  // namespace

void TestChannel::publish(const AppState& state, const PassEnd& end, const std::vector<Shape>& shapes) {
  publish_walk(state, end, [&](const auto& f) {
    for (const Shape& s : shapes) f(s);
  });
}

void TestChannel::publish_recorded(const AppState& state, const PassEnd& end, const ShapeRecorder& shapes) {
  publish_walk(state, end, [&](const auto& f) { shapes.for_each(f); });
}

template <class ForEach>
void TestChannel::publish_walk(const AppState& state, const PassEnd& end, const ForEach& each) {
  // Counts publishes in a row without a newly presented frame: presented values of 6, 7, 7, 7 end
  // in 0, 0, 1, 2.
  still_ = end.counters.presented == presented_ ? still_ + 1 : 0;
  presented_ = end.counters.presented;
  // At rest a pass draws the texts of the one before: their lines are formatted again only when
  // one of them moved or changed.
  if (!texts_ready_ || !same_texts(each, kept_texts_)) {
    // The shapes are copied, because the shell clears its recorder at the start of the next frame
    // while the comparison still needs them.
    kept_texts_.clear();
    each([&](const Shape& s) {
      if (shown_text(s)) kept_texts_.push_back(s);
    });
    texts_ = channel_texts(kept_texts_);
    texts_ready_ = true;
  }
  std::string text = channel_figures(state, end, still_, input_);
  text.reserve(text.size() + 1 + texts_.size());
  text += '\n';
  text += texts_;
  // Nothing is flushed to the disk: a reader wants the newest pass, not one that outlives a power cut.
  auto staged = platform::StagedFile::write(file_, text, 0644, platform::StagedFile::Flush::none);
  // A failed write or replace is ignored, and the next publish tries again with a full file.
  if (staged) (void)staged->publish_replace();
}

// Looks the path up afresh, so it needs no channel object from the caller.
void TestChannel::publish_exit_code(int code) {
  const auto channel = from_environment();
  if (!channel) return;
  std::filesystem::path file = channel->file_;
  // Appends to the whole name, extension included: `run.txt` gives `run.txt.exit`.
  file += ".exit";
  auto staged = platform::StagedFile::write(file, fmt::format("{}\n", code), 0644, platform::StagedFile::Flush::none);
  if (staged) (void)staged->publish_replace();
}

}  // namespace orv
