// The fixed vocabulary: families, preset lists and packs.
#include <array>

#include "catgen.hpp"

namespace catgen {

// Supplies constant tables: the families, two lists of preset ids and two lists of packs. Each
// function keeps its table in a function-local static and returns a span over it, so a caller gets
// a read-only view without a copy, and the functions can be called in any order. The tables are
// tied together only by the text of their ids: apart from the always-on-presets entries, a pack
// names its family by an id from families(), and many packs name presets from the two preset
// lists. A renamed id therefore has to change wherever it is repeated; secret-sweep, for one,
// stands in named_presets() and in one pack of each pack list.
std::span<const Family> families() {
  static const std::array<Family, 14> list{{
      {"engineering", "Engineering", "Build, ship and operate software: languages, frameworks, tests, infrastructure and the review before merge.", 26},
      {"data", "Data & AI", "Numbers, pipelines and models: schemas, metrics, analytics, training, evaluation and inference.", 42},
      {"product", "Product", "Discovery to spec: the problem, the scope, the proof of done and the plan that ships it.", 280},
      {"design", "Design", "Interface, visual and interaction craft: hierarchy, tokens, states, accessibility and brand.", 312},
      {"research", "Research", "Find, triangulate and cite \u2014 and say what the evidence does not support.", 214},
      {"writing", "Writing", "Prose, documentation and the edit that makes a reader act: structure first, then sentence, then voice.", 232},
      {"communication", "Communication", "Email, meetings, decks and the update that reaches the person who has to decide.", 190},
      {"business", "Business", "Commercial facts: pricing, revenue, contracts, marketing, sales, hiring and operations.", 148},
      {"security", "Security", "Audit, verify, redact and probe before anything leaves the building.", 2},
      {"automation", "Automation", "Triggers, retries, integrations and agents: the plumbing that runs without a person watching.", 108},
      {"reasoning", "Reasoning", "How an agent argues with itself: assumptions, alternatives, critique, calibration and the decision record.", 168},
      {"vision", "Vision", "Read images, charts, screenshots, documents and video \u2014 and mark what the pixels do not settle.", 254},
      {"memory", "Memory", "Context budgets, recall, provenance and the facts worth carrying into the next session.", 126},
      {"modes", "Modes", "How the agent operates: mission discipline, reading the room, and the rules that hold work to its instruction.", 337},
  }};
  // The span points into the static array, so it stays valid after the return; with a plain local
  // it would dangle at once.
  return list;
}

// These eight ids share none with named_presets(), so the two lists can be joined without
// duplicates. Seven of them, all but mission-complete, are repeated in the goal-discipline-pack
// entry of base_packs(), so a change here usually needs one there too.
std::span<const std::string_view> base_presets() {
  // Being constexpr, the array is filled at compile time and needs no set-up on the first call.
  // Its views point at string literals, which live as long as the program. Keep 8 equal to the
  // number of ids: with 9 and the same ids, the last element would be an empty view that a loop
  // takes for an id.
  static constexpr std::array<std::string_view, 8> list{
      "mission-complete", "goal-contract", "definition-of-done", "instruction-re-reader",
      "no-guess-protocol", "blocked-path-finder", "verification-before-stop", "completion-gate"};
  return list;
}

// Holds bare ids with no name or text of their own. Packs in both lists draw on them, and one id
// may serve several packs: release-readiness-gate is in release-and-licensing and in launch-room.
std::span<const std::string_view> named_presets() {
  // The same size rule holds as in base_presets(): 21 has to match the ids listed, since too many
  // fail to compile and too few leave empty views at the end.
  static constexpr std::array<std::string_view, 21> list{
      "skill-router", "minimal-change-engineer", "change-impact-analyst", "regression-sentinel",
      "release-readiness-gate", "diff-reviewer", "test-weaver", "stack-trace-surgeon",
      "refactor-cartographer", "contract-designer", "schema-architect", "secure-code-reviewer",
      "dependency-auditor", "secret-sweep", "injection-scout", "threat-model", "spec-writer",
      "technical-writer", "context-window-budgeter", "fact-ledger", "gap-finder"};
  return list;
}

// The id always-on-presets also stands in preset_packs(), with another text and 26 in place of 8,
// so code that joins both lists and looks packs up by id alone meets two entries for it. No other
// pack id is in both lists; safety-and-trust here and trust-and-safety there are separate packs.
std::span<const PackSpec> base_packs() {
  // A vector takes its length from the entries, so a pack can be added without a count to update.
  // It is built once, on the first call, and the language makes that safe when several threads
  // call at the same time. Values are matched to fields by position, so an unused list in the
  // middle of an entry has to stay as {}: ship-it-pack names five ids and leaves its last two
  // lists empty. In each entry the second number is at least the count of ids listed, as with 5
  // and one id in deep-research-pack.
  static const std::vector<PackSpec> list{
      {"deep-research-pack", "Deep Research Pack", "Question to cited brief: scope the question, triangulate sources and say what the evidence does not support.", 214, 5,
       {"deep-research"}, "research", {"source", "citation", "evidence", "claim", "literature"}, {"Triangulator", "Citation Checker", "Evidence Grader", "Synthesis", "Research Plan"}},
      {"ship-it-pack", "Ship It Pack", "Small diffs that land: the minimal change, its blast radius, the tests it needs and the review before merge.", 26, 5,
       {"minimal-change-engineer", "change-impact-analyst", "diff-reviewer", "test-weaver", "regression-sentinel"}, "engineering", {}, {}},
      {"writing-studio", "Writing Studio", "Structure first, then sentence, then voice: drafts that a reader can act on.", 232, 4,
       {"technical-writer"}, "writing", {"draft", "paragraph", "headline", "essay", "outline"}, {"Line Editor", "Structural Editor", "Draft Writer"}},
      {"decision-pack", "Decision Pack", "Name the options, the assumption each rests on and the record that explains the choice later.", 306, 4,
       {"chain-of-draft"}, "reasoning", {"decision", "option", "assumption", "trade"}, {"Decision Record", "Trade-off Map", "Assumption Audit", "Calibrator"}},
      {"codebase-whisperer", "Codebase Whisperer", "Read an unfamiliar codebase the way its authors do: map it, trace it and change it without surprises.", 26, 4,
       {"refactor-cartographer", "stack-trace-surgeon"}, "engineering", {"module", "dependency", "legacy", "call"}, {"Code Reader", "Reviewer"}},
      {"signal-and-noise", "Signal & Noise", "Tell a real change in the numbers from noise before anyone acts on it.", 42, 5,
       {"signal-or-noise"}, "data", {"metric", "anomaly", "experiment", "dashboard", "cohort"}, {"Anomaly Hunter", "Metric Definer", "Experiment Designer"}},
      {"vision-pack", "Vision Pack", "Screenshots, charts, scans and video frames read carefully, with what the pixels do not settle marked.", 254, 8,
       {"screenshot-reader"}, "vision", {}, {"Reader", "Data Extractor", "Authenticity Check", "Describer", "Comparison"}},
      {"memory-and-context-pack", "Memory & Context Pack", "Carry the right facts between sessions and keep the context window for the work.", 126, 8,
       {"session-handoff"}, "memory", {}, {"Distiller", "Budgeter", "Handoff Writer", "Recall Index", "Freshness Check"}},
      {"polyglot-engineer", "Polyglot Engineer", "Language-specific judgement: ownership, concurrency, types and idioms, one language at a time.", 26, 8,
       {"rust"}, "engineering", {"rust", "goroutine", "typescript", "python", "java", "kotlin", "move", "lifetime", "coroutine", "generic"}, {"Code Reader", "Reviewer", "Debugger"}},
      {"product-studio", "Product Studio", "From the problem to the requirements that ship: scope, acceptance criteria, roadmap and launch.", 280, 8,
       {"spec-writer"}, "product", {}, {"Spec Drafter", "Scope Cutter", "Outcome Framer", "Launch Checklist", "Stakeholder Map"}},
      {"automation-and-ops", "Automation & Ops", "Jobs that run unattended and fail loudly: triggers, retries, idempotency and alerts.", 108, 8,
       {"idempotent-automation"}, "automation", {}, {"Idempotency Review", "Failure Mode Map", "Monitoring Plan", "Automation Spec", "Dry Run"}},
      {"safety-and-trust", "Safety & Trust", "Review, audit and probe before code or data leaves the building.", 2, 9,
       {"secure-code-reviewer", "threat-model", "secret-sweep", "injection-scout", "dependency-auditor"}, "security", {}, {"Exploit Sketch", "Hardening Guide", "Detection Rule", "Redaction Pass", "Control Mapper"}},
      {"data-and-analysis", "Data & Analysis", "Schemas, queries, metrics and models that hold up when someone checks the numbers.", 150, 8,
       {"schema-architect"}, "data", {}, {"Query Reviewer", "Metric Definer", "Model Evaluator"}},
      {"red-hat-pack", "Red Hat Pack", "Argue against the plan on purpose: find the failure before the user does.", 337, 6,
       {"red-hat-critic"}, "modes", {}, {"Red Team", "Critic", "Self-Check", "Guardrail"}},
      {"goal-discipline-pack", "Goal Discipline Pack", "Hold the work to its instruction from the first read to the last check.", 72, 7,
       {"goal-contract", "definition-of-done", "instruction-re-reader", "no-guess-protocol",
        "blocked-path-finder", "verification-before-stop", "completion-gate"}, "modes", {}, {}},
      {"always-on-presets", "Always-On Presets", "The mission doctrine every workspace starts with.", 60, 8, {}, "", {}, {}},
  };
  // The span refers to the vector's own storage, which is const and so never reallocates; it holds
  // until static objects are destroyed at exit.
  return list;
}

// Has the same entry layout as base_packs() but is a separate table, so a caller that wants all
// packs has to read both. Ids may recur across the two: session-handoff is in
// memory-and-context-pack there and in model-portability here.
std::span<const PackSpec> preset_packs() {
  // Built on the first call to this function, independently of the table in base_packs(). The
  // numbers follow the same pattern as there: model-portability has 9 with two ids listed, and
  // always-on-presets has 26 with none.
  static const std::vector<PackSpec> list{
      {"always-on-presets", "Always-On Presets", "The engineering, security, writing and memory presets every workspace starts with.", 60, 26, {}, "", {}, {}},
      {"model-portability", "Model Portability", "Work that survives a change of model: budgets, handoffs and instructions that do not depend on one vendor's habits.", 44, 9,
       {"context-window-budgeter", "session-handoff"}, "memory", {}, {"Budgeter", "Handoff Writer", "Distiller"}},
      {"release-and-licensing", "Release & Licensing", "Ship a version you can stand behind: readiness, changelog, dependencies and licence terms.", 12, 7,
       {"release-readiness-gate", "dependency-auditor"}, "engineering", {"release", "version", "changelog", "dependency", "package"}, {"Checklist", "Reviewer", "Auditor", "Rollout Plan"}},
      {"evidence-chain", "Evidence Chain", "Every claim with its source, every gap named: facts that a reviewer can follow back.", 198, 7,
       {"fact-ledger", "gap-finder"}, "research", {"source", "citation", "evidence", "claim"}, {"Citation Checker", "Triangulator", "Evidence Grader"}},
      {"catalogue-ops", "Catalogue Ops", "Choose, install and retire cells with a reason: the smallest active set that changes the task.", 168, 7,
       {"skill-router"}, "reasoning", {}, {"Trade-off Map", "Decision Record", "Assumption Audit", "Alternative Generator"}},
      {"launch-room", "Launch Room", "The last week before a launch: checklist, announcement, support plan and the rollback nobody wants.", 28, 7,
       {"launch-countdown", "release-readiness-gate"}, "product", {"launch", "release", "beta", "announcement"}, {"Launch Checklist", "Rollout Plan", "Checklist", "Risk Register"}},
      {"trust-and-safety", "Trust & Safety", "Keep secrets out, inputs honest and the blast radius of a mistake small.", 0, 7,
       {"secret-sweep", "injection-scout"}, "security", {}, {"Redaction Pass", "Detection Rule", "Hardening Guide", "Red Team"}},
      {"writing-desk", "Writing Desk", "Plain, accurate prose for readers who have somewhere else to be.", 212, 7,
       {"plain-language-editor", "technical-writer"}, "writing", {}, {"Line Editor", "Reader Test", "Structural Editor"}},
      {"learning-loop", "Learning Loop", "Turn what happened into what the next session knows: retrospectives, lessons and recall.", 268, 7,
       {"retrospective-miner"}, "memory", {}, {"Retrospective", "Distiller", "Recall Index", "Freshness Check"}},
      {"a11y-and-craft", "Accessibility & Craft", "Interfaces that everyone can use and that still look considered.", 318, 7,
       {"accessibility-auditor", "taste-skill"}, "design", {"contrast", "focus", "keyboard", "screen", "motion", "label"}, {"Accessibility Pass", "State Designer", "Polish Pass", "Usability Test Plan"}},
      {"support-desk", "Support Desk", "Answer the customer, fix the cause and tell the team what the tickets say.", 148, 6,
       {"support-triage"}, "communication", {}, {"Message Drafter", "Tone Tuner", "Summary Writer", "Triage"}},
  };
  return list;
}

}  // namespace catgen
