#pragma once
// What the frame pass asks of the window it runs in. The real window implements it over the
// platform's window; the probe and the UI driver use the recording host, which answers from its
// settings and keeps every command it was sent.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/geometry.hpp"

namespace orv {

// The desktop work area in physical pixels: left, top, right, bottom.
struct WorkArea {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // The window's content area in points.
  virtual Vec2 inner_size() const = 0;
  virtual float pixels_per_point() const = 0;
  virtual std::optional<WorkArea> work_area() const = 0;
  // The monitor the window is on, in points; none until the platform reports it.
  virtual std::optional<Vec2> monitor_size() const = 0;
  virtual std::optional<bool> maximised() const = 0;

  virtual void set_inner_size(Vec2 size) = 0;
  virtual void set_outer_position(Vec2 pos) = 0;
  virtual void start_drag() = 0;
  virtual void set_maximised(bool on) = 0;
  virtual void set_minimised() = 0;
  virtual void close() = 0;
  virtual void request_repaint_after_ms(int ms) = 0;
  virtual void set_clipboard(const std::string& text) = 0;
  // Hands `url` to the system's opener without waiting for it. An opener that could not start
  // or that ended with a failure is told later, once, by `take_open_failure`.
  virtual void open_url(const std::string& url) = 0;
  // The oldest opener failure not told yet, as a sentence for the user.
  virtual std::optional<std::string> take_open_failure() = 0;
};

struct HostCommand {
  enum class Kind { InnerSize, OuterPosition, StartDrag, Maximised, Minimised, Close, RepaintAfter, Clipboard, OpenUrl };
  Kind kind = Kind::RepaintAfter;
  Vec2 value{};
  bool flag = false;
  int ms = 0;
  std::string text;

  static HostCommand of(Kind k, Vec2 v = {}, bool f = false, int ms = 0, std::string t = {}) {
    HostCommand c;
    c.kind = k;
    c.value = v;
    c.flag = f;
    c.ms = ms;
    c.text = std::move(t);
    return c;
  }
};

class RecordingHost : public WindowHost {
 public:
  Vec2 size{1440, 900};
  float ppp = 1.0f;
  std::optional<WorkArea> area;
  std::optional<Vec2> monitor;
  std::optional<bool> is_maximised;
  std::vector<HostCommand> commands;

  Vec2 inner_size() const override { return size; }
  float pixels_per_point() const override { return ppp; }
  std::optional<WorkArea> work_area() const override { return area; }
  std::optional<Vec2> monitor_size() const override { return monitor; }
  std::optional<bool> maximised() const override { return is_maximised; }

  void set_inner_size(Vec2 s) override { commands.push_back(HostCommand::of(HostCommand::Kind::InnerSize, s)); }
  void set_outer_position(Vec2 p) override { commands.push_back(HostCommand::of(HostCommand::Kind::OuterPosition, p)); }
  void start_drag() override { commands.push_back(HostCommand::of(HostCommand::Kind::StartDrag)); }
  void set_maximised(bool on) override {
    commands.push_back(HostCommand::of(HostCommand::Kind::Maximised, Vec2{}, on));
    is_maximised = on;
  }
  void set_minimised() override { commands.push_back(HostCommand::of(HostCommand::Kind::Minimised)); }
  void close() override { commands.push_back(HostCommand::of(HostCommand::Kind::Close)); }
  void request_repaint_after_ms(int ms) override {
    commands.push_back(HostCommand::of(HostCommand::Kind::RepaintAfter, Vec2{}, false, ms));
  }
  void set_clipboard(const std::string& text) override {
    commands.push_back(HostCommand::of(HostCommand::Kind::Clipboard, Vec2{}, false, 0, text));
    clipboard = text;
  }
  void open_url(const std::string& url) override { commands.push_back(HostCommand::of(HostCommand::Kind::OpenUrl, Vec2{}, false, 0, url)); }
  std::optional<std::string> take_open_failure() override {
    if (open_failures.empty()) return std::nullopt;
    std::string f = std::move(open_failures.front());
    open_failures.erase(open_failures.begin());
    return f;
  }

  std::string clipboard;
  std::vector<std::string> open_failures;  // what `take_open_failure` tells, oldest first
};

}  // namespace orv
