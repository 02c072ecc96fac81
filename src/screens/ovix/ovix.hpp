#pragma once
#include <span>
#include <string>
#include <vector>

namespace orv {

struct AppState;
struct OvixSettings;
struct ThemeState;
class LogTailCache;
class Ui;

// The Ovix screen: how routing uses the classifier sidecar, the managed process with its log
// tail, a live rule classification of a fixed task, and the notices so far.
void ovix_screen(AppState& state, Ui& ui);

// The "process" card in the first column and the "log tail" card in the second.
void sidecar_panel(AppState& state, std::span<Ui> columns);

}  // namespace orv
