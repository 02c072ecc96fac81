/*
 * Prints the window's counters to standard error on request. The request only sets a flag, and
 * report_counters_if_asked, called with the current state, does the formatting and writing later,
 * so the callback never touches AppState.
 */
#include "shell/counters.hpp"

#include <atomic>
#include <cstdio>

#include <fmt/format.h>

#include "platform/clock.hpp"
#include "platform/process.hpp"
#include "shell/app_state.hpp"
#include "shell/frame.hpp"

namespace orv {

namespace {

std::atomic<bool> g_asked{false};

void ask() { g_asked.store(true); }

}  // namespace

void install_counter_request() { platform::on_counter_request(ask); }

std::string counters_line(const AppState& state, std::uint64_t passes) {
  return fmt::format(
      "orvelant counters: passes={} layout_runs={} layout_pending={} passes_during_layout={} disk_reads={} notes={} "
      "agent_calls_24h={}",
      passes, state.brain.graph_layout_runs, state.brain.graph_layout_pending ? 1 : 0,
      state.brain.graph_passes_during_run, state.disk_reads, state.workspace.notes.size(),
      agent_calls_last_day(state, platform::now_ms()));
}

void report_counters_if_asked(const AppState& state, std::uint64_t passes) {
  // Reads and clears the flag in one step, so a request that arrives during the writing stays for
  // the next call.
  if (!g_asked.exchange(false)) return;
  const std::string line = counters_line(state, passes) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace orv
