/*
 * Runs one pass of the interface without a window and prints the shapes it drew to standard output
 * as text. A recording host stands in for the window, and a folder under the system's temporary
 * one, named by process id, holds the workspace. The pass's shapes become lines first; printing
 * starts only after the shell and its state are gone, and the folder is removed last.
 */
#include "shell/probe.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "shell/app_state.hpp"
#include "shell/window.hpp"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxListed = 401;

std::string_view kind_name(ShapeKind k) {
  switch (k) {
    case ShapeKind::Vec:
      return "vec";
    case ShapeKind::Circle:
      return "circle";
    case ShapeKind::Line:
      return "line";
    case ShapeKind::Path:
      return "path";
    case ShapeKind::Rect:
      return "rect";
    case ShapeKind::Text:
      return "text";
    default:
      return "other";
  }
}

// A value that rounds to zero prints without a sign.
std::string fixed(float v, int decimals) {
  std::string s = fmt::format("{:.{}f}", v, decimals);
  // With one decimal, -0.04 formats as "-0.0" and becomes "0.0"; -0.26 gives "-0.3", whose 3 stops
  // the match, so its sign stays.
  if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

}  // namespace

Status prepare_probe_folder(const fs::path& folder) {
  // Loading and saving report any other failure to make it.
  return platform::make_private_folder(folder);
}

std::string probe_shape_line(const Shape& s) {
  const Rect& r = s.rect;
  const Rect& c = s.clip;
  return fmt::format("  {:<6} x={:>7} y={:>7} w={:>7} h={:>7} clip=({},{},{},{})", kind_name(s.kind), fixed(r.x0, 1),
                     fixed(r.y0, 1), fixed(r.width(), 1), fixed(r.height(), 1), fixed(c.x0, 0), fixed(c.y0, 0),
                     fixed(c.width(), 0), fixed(c.height(), 0));
}

std::vector<std::string> probe_listing(const std::vector<Shape>& shapes) {
  std::vector<std::string> lines;
  lines.push_back(fmt::format("shapes: {}", shapes.size()));
  for (const Shape& s : shapes) {
    // A shape thinner than 1 in either direction gets no line, yet the count in the first line
    // includes it.
    if (s.rect.width() < 1 || s.rect.height() < 1) continue;
    lines.push_back(probe_shape_line(s));
    // The extra one is the "shapes:" line, so the loop ends after 401 shape lines.
    if (lines.size() == kMaxListed + 1) break;
  }
  return lines;
}

Status run_probe_ui(const ScreenDrawer& draw_screen) {
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  if (ec || tmp.empty()) return fail(fmt::format("no temporary folder: {}", ec ? ec.message() : "empty path"));
  const fs::path folder = tmp / fmt::format("orvelant-probe-{}", platform::current_pid());
  ORV_TRY(prepare_probe_folder(folder));

  // Declared outside the block so that the listing outlives the shell whose recorder it is read
  // from.
  std::vector<std::string> lines;
  {
    auto host = std::make_unique<RecordingHost>();
    Shell shell(std::make_shared<FontRegistry>(), std::move(host), std::make_unique<SystemClock>());
    AppState state = new_app_state(shell, WorkspaceStore{folder, {}});
    shell.run_pass(state, draw_screen);
    lines = probe_listing(shell.recorder().shapes());
  }
  for (const std::string& line : lines) {
    if (auto written = platform::write_all(1, line + "\n"); !written) {
      return fail(fmt::format("failed printing to stdout: {}", written.error()));
    }
  }
  // The outcome is ignored: a folder that cannot be removed does not fail the probe.
  fs::remove_all(folder, ec);
  return {};
}

}  // namespace orv
