/*
 * Builds the sample workspace from fixed text and one input, the time `now`. No clock is read
 * here, so equal inputs give equal workspaces, and every sample date is an offset back from `now`.
 * The two small builders fill in what all sample runs or notes share, seed_workspace assembles the
 * whole, and reset_to_sample puts the user's custom themes on top of a new one.
 */
#include "store/seed.hpp"

namespace orv {

// The values go in by position, so their order must follow the members of Run. The std::nullopt is
// `tokens`: sample runs carry no token count.
Run seed_run(std::string id, std::string skill_id, std::string skill_name, std::string prompt,
             std::string status, std::uint64_t duration_ms, std::uint32_t completion, std::int64_t created_at) {
  return Run{std::move(id), std::move(skill_id), std::move(skill_name), std::move(prompt), std::move(status),
             duration_ms, std::nullopt, completion, created_at, "seed"};
}

// `at` fills both createdAt and updatedAt, so a sample note reads as never edited.
Note seed_note(std::string id, std::string title, std::string body, std::vector<std::string> tags, bool stub,
               std::int64_t at) {
  return Note{std::move(id), std::move(title), std::move(body), std::move(tags), stub, "seed", at, at};
}

// Of `current` only the custom themes survive; the selected theme and accent go back to their
// defaults. The revision drops to 0, yet a save still counts on from the disk: with the file at
// revision 7 it takes the larger of 0 and 7 and writes 8.
Workspace reset_to_sample(const Workspace& current, std::int64_t now) {
  Workspace w = seed_workspace(now);
  w.appearance.customThemes = current.appearance.customThemes;
  return w;
}

Workspace seed_workspace(std::int64_t now) {
  // In milliseconds, so 24 * hour is 86,400,000. A small `now` gives negative times, which the
  // signed fields can hold: with 0 the oldest install lands at -345,600,000.
  constexpr std::int64_t hour = 3'600'000;
  Workspace w;
  w.schemaVersion = 2;
  w.revision = 0;
  w.name = "Orvelant Lab";
  w.createdAt = now;
  w.installed = {
      {"mission-complete", now - 24 * hour},
      {"taste-skill", now - 72 * hour},
      {kSeedOwnershipCellId, now - 96 * hour},
  };
  // Named copies, because seed_run takes its strings by value and two of the runs below need both.
  const std::string own_id = kSeedOwnershipCellId, own_name = kSeedOwnershipCellName;
  // Newest first, from 3 h 20 min (12,000,000 ms) to 57 h 20 min before `now`. A run need not
  // belong to an installed cell: "chain-of-draft" has two runs here but no entry in `installed`,
  // and each run carries its own display name.
  w.runs = {
      seed_run("run_seed_1", "mission-complete", "Mission Complete",
               "Prove the migration is complete and stop only when every check passes.", "success", 1840, 100,
               now - 12'000'000),
      seed_run("run_seed_2", "taste-skill", "Taste Skill",
               "Rewrite the onboarding copy so it sounds like the product, not a landing page.", "success", 2410,
               100, now - 33'600'000),
      seed_run("run_seed_3", "chain-of-draft", "Chain-of-Draft", "Find the one assumption the pricing model rests on.",
               "success", 1120, 100, now - 48'000'000),
      seed_run("run_seed_4", own_id, own_name,
               "Read this module the way the borrow checker does and name the lifetime that will fight me.",
               "success", 3050, 100, now - 98'400'000),
      seed_run("run_seed_5", "mission-complete", "Mission Complete",
               "Audit the release checklist. Stop at the first unverified claim.", "failed", 940, 60,
               now - 127'200'000),
      seed_run("run_seed_6", "taste-skill", "Taste Skill", "Give this screen a hierarchy that survives a 1024px window.",
               "success", 2020, 100, now - 156'000'000),
      seed_run("run_seed_7", "chain-of-draft", "Chain-of-Draft", "Draft the decision record for the island interaction.",
               "success", 1460, 100, now - 184'800'000),
      seed_run("run_seed_8", own_id, own_name, "Trace where this clone costs us a frame in the graph redraw.",
               "success", 2760, 100, now - 206'400'000),
  };
  // Also newest first, one hour apart. Text in double brackets names another note by its title,
  // and each such link here matches a sample title, so renaming a title means changing the bodies
  // that mention it. The last note is the sample stub: empty body, no tags, and no other note
  // links to it.
  w.notes = {
      seed_note("note_seed_1", "Orvelant",
      "Orvelant is a workstation for thinking, not a chat window. It is always running, dense and calm, and it never asks for your full attention.\n\n"
      "The catalogue holds reasoning cells an agent can install; the brain holds the ideas those cells work on. Both are scoped to this one workspace.",
                {"identity", "product"}, false, now - hour),
      seed_note("note_seed_2", "Dynamic island",
      "The window has no side rail and no system bar. One floating capsule carries the mark, the MCP readout, the current screen and the launcher. It opens downward, never wider.\n\n"
      "A capsule that grows a second storey stays one object — its corner radius never changes, only its height, so the eye keeps reading one thing that breathes as it opens.\n\n"
      "Everything in a capsule hangs from [[Orvelant]].",
                {"interface", "chrome"}, false, now - 2 * hour),
      seed_note("note_seed_3", "Reasoning cells",
      "A skill is packaged reasoning: a cell an agent loads instead of guessing how to approach the job. The catalogue is curated, so every cell earns its own place in it.\n\n"
      "The presets are the operating discipline. They are computed rather than installed, so a manifest can never omit them. The rules behind them all live in [[Doctrine]].",
                {"catalogue"}, false, now - 3 * hour),
      seed_note("note_seed_4", "Second brain",
      "Notes are ideas and links are the threads between them. Writing [[Dynamic island]] in a body draws an edge between two notes; a title that does not exist yet becomes a stub note until somebody writes it.\n\n"
      "The same graph is exposed to agents over MCP, so they can read, search, and extend these ideas in the same way that you do here.",
                {"brain", "mcp"}, false, now - 4 * hour),
      seed_note("note_seed_5", "Doctrine",
      "The rules that hold work to its instruction: restate the mission, keep a ledger, route around blockers, verify every claim, and stop only when the goal is done and verified.\n\n"
      "Mission Complete is the first preset; the rest make the rule testable.",
                {"modes"}, false, now - 5 * hour),
      seed_note("note_seed_6", "Signal & Noise", "", {}, true, now - 6 * hour),
  };
  // Whatever was not set above keeps its default from the record: no muted presets, no custom
  // packs, no agent calls and the default appearance.
  return w;
}

}  // namespace orv
