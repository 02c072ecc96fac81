#pragma once
// The one way a test or a bench watches a running window: ORVELANT_TEST_CHANNEL names a file the
// window replaces (write beside, then rename) after every pass, so a reader always gets one whole
// pass. Its first line holds the figures as `name=value` pairs; every further line is one text the
// pass drew with where it lies. Nothing in the program reads it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/geometry.hpp"
#include "shell/painter.hpp"

namespace orv {

struct AppState;

// What the window's loop counts of its passes.
struct PassCounters {
  std::uint64_t passes = 0;
  std::uint64_t presented = 0;  // passes that rendered and swapped
  std::uint64_t skipped = 0;    // passes whose frame equalled the one on screen
  std::uint64_t programs_kept = 0;   // renderer programs linked from their kept forms
  std::uint64_t programs_built = 0;  // and built from their sources
  std::uint64_t atlas_kept = 0;      // 1 when the first atlas was read back as an earlier run kept it
};

// The input the window handed to its passes: key presses and releases, characters, button
// presses and releases, wheel steps, and where the pointer was last seen (none once it left).
struct InputTally {
  std::uint64_t keys = 0;
  std::uint64_t chars = 0;
  std::uint64_t buttons = 0;
  std::uint64_t wheels = 0;
  std::optional<Vec2> pointer;
  std::uint64_t pass = 0;  // the pass that took the latest of them
};

// How the loop left the pass: `idle` when it waits for the next event or its timer (nothing is
// queued, moving or asked for at once).
struct PassEnd {
  PassCounters counters;
  bool idle = false;
};

// "passes=N presented=N skipped=N still=N idle=0|1 keys=N chars=N buttons=N wheels=N pointer=X,Y|-
// input_pass=N layout_runs=N layout_pending=0|1 passes_during_layout=N layout_steps=N graph_parts=N
// graph_shown=0|1 disk_reads=N notes=N agent_calls_24h=N programs_kept=N programs_built=N atlas_kept=0|1".
// `still` counts the passes since the last one that presented a frame; `layout_steps` grows while
// the idea graph's layout runs.
std::string channel_figures(const AppState& state, const PassEnd& end, std::uint64_t still, const InputTally& input);

// One line per text shape, "x0 y0 x1 y1 clip-x0 clip-y0 clip-x1 clip-y1 #rrggbbaa" and the text,
// separated by tabs (tabs and line breaks in a text become spaces).
std::string channel_texts(const std::vector<Shape>& shapes);

class TestChannel {
 public:
  // The channel ORVELANT_TEST_CHANNEL names, if it names one.
  static std::optional<TestChannel> from_environment();
  explicit TestChannel(std::filesystem::path file) : file_(std::move(file)) {}

  InputTally& input() { return input_; }
  // Publishes the pass; a failed write is dropped (the file only serves those who watch).
  void publish(const AppState& state, const PassEnd& end, const std::vector<Shape>& shapes);
  // The same, walking the recorder's shapes where they are.
  void publish_recorded(const AppState& state, const PassEnd& end, const ShapeRecorder& shapes);
  // Writes the code the program is about to exit with into the channel's file with ".exit"
  // appended, when ORVELANT_TEST_CHANNEL names one. A watcher that cannot see the process's own
  // status as the program set it (a system layer that ends the process's remains after the
  // program has returned) reads it there.
  static void publish_exit_code(int code);

 private:
  template <class ForEach>
  void publish_walk(const AppState& state, const PassEnd& end, const ForEach& each);

  std::filesystem::path file_;
  InputTally input_;
  std::uint64_t presented_ = 0;
  std::uint64_t still_ = 0;
  // The texts of the latest pass published, and their lines.
  std::vector<Shape> kept_texts_;
  std::string texts_;
  bool texts_ready_ = false;
};

}  // namespace orv
