#pragma once
// Figures the window writes to standard error when the process gets SIGUSR1: the passes run,
// the idea-graph layouts started, whether one is under way and how many passes drew while the
// latest one ran, the files the disk check read,
// the notes and the agent calls of the last day. Real-window tests ask for them; nothing in the
// program reads them.
#include <cstdint>
#include <string>

namespace orv {

struct AppState;

void install_counter_request();
// "orvelant counters: passes=N layout_runs=N layout_pending=0|1 passes_during_layout=N disk_reads=N
// notes=N agent_calls_24h=N"
std::string counters_line(const AppState& state, std::uint64_t passes);
// Writes the line once for every request that arrived since the last call.
void report_counters_if_asked(const AppState& state, std::uint64_t passes);

}  // namespace orv
