// Which practices suit which subjects. A subject gets one kind from its family and the
// words of its noun; a practice lists the kinds it reads well with. Pairs outside that
// list ("estimate the build graph", "coach someone through the clarifying question") are
// never generated.
#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <string>

#include "catgen.hpp"

namespace catgen {
namespace {

enum Kind : unsigned {
  kArtefact = 1,  // something a person writes or builds: a spec, a message, a schema
  kSystem = 2,    // something that runs: a pipeline, a service, a model, a job
  kProcess = 4,   // something people do or hold: a meeting, a launch, a hiring loop
  kIdea = 8,      // a concept, judgement or stance: a base rate, a mode, an analogy
  kFault = 16,    // a failure pattern: a leak, a bias, a drifting instruction
  kData = 32,     // numbers and records: a metric, a cohort, a log
  kMedia = 64,    // something looked at: a screenshot, a photo, a chart image
  kAny = 127,
};

struct Rule {
  unsigned kind;
  std::array<std::string_view, 40> words;
};

// Checked in order; the first rule with a word of the noun decides. Words match whole
// words of the noun, with a plural "s" dropped.
constexpr std::array<Rule, 6> kRules{{
    {kFault, {"flaky", "leak", "deadlock", "race", "drift", "bias", "fallacy", "overconfidence",
              "people-pleasing", "distraction", "blocker", "imbalance", "contradiction", "stale",
              "silent", "strawman", "sunk", "conflict", "dispute", "outlier", "anomaly", "guess",
              "workaround", "disagreement", "ambiguous"}},
    {kData, {"metric", "cohort", "funnel", "readout", "size", "dashboard", "kpi", "log",
             "lineage", "inventory", "data", "curve", "leaderboard", "elasticity", "relevance",
             "latency", "cost", "ledger", "register", "archive", "history", "timeline"}},
    {kProcess, {"meeting", "conversation", "interview", "call", "kickoff", "session", "hiring",
                "onboarding", "launch", "sprint", "workflow", "negotiation", "handover", "rotation",
                "cadence", "planning", "release", "migration", "upgrade", "backfill", "campaign",
                "renewal", "enrolment", "moderation", "mediation", "facilitation", "exercise",
                "run", "rhythm", "task", "request", "loop", "review", "step", "switch"}},
    {kIdea, {"claim", "assumption", "hypothesis", "analogy", "inference", "rate", "estimate",
             "decision", "trade-off", "counterfactual", "belief", "stance", "mode", "framing",
             "uncertainty", "reasoning", "calibration", "intent", "tone", "preference", "compression",
             "chunking", "pruning", "question", "criteria", "principle", "effect", "breakdown",
             "value", "rule", "option", "priority", "order", "boundary", "condition", "admission",
             "disclosure", "consent", "quality", "check"}},
    {kSystem, {"model", "pipeline", "job", "index", "harness", "grader", "prompt", "system",
               "automation", "bot", "trigger", "queue", "cache", "service", "endpoint", "limiter",
               "pool", "scheduler", "integration", "agent", "watcher"}},
    {kArtefact, {"note", "summary", "file", "article", "digest", "deck", "list", "profile",
                 "library", "scratchpad", "wiki", "journal", "link", "answer", "notebook", "glossary",
                 "statement", "report", "plan", "charter", "criteria"}},
}};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

unsigned family_kind(std::string_view family) {
  static const std::map<std::string_view, unsigned> kinds{
      {"engineering", kSystem}, {"data", kData},          {"product", kArtefact},
      {"design", kArtefact},    {"research", kArtefact},  {"writing", kArtefact},
      {"communication", kArtefact}, {"business", kProcess}, {"security", kSystem},
      {"automation", kSystem},  {"reasoning", kIdea},     {"vision", kMedia},
      {"memory", kArtefact},    {"modes", kIdea}};
  auto it = kinds.find(family);
  return it == kinds.end() ? kArtefact : it->second;
}

// Kinds each practice reads well with, by title. A practice not listed suits everything.
const std::map<std::string_view, unsigned>& practice_fit() {
  constexpr unsigned A = kArtefact, S = kSystem, P = kProcess, I = kIdea, F = kFault, D = kData,
                     M = kMedia;
  static const std::map<std::string_view, unsigned> fit{
      {"Reviewer", A | S | P | D | I | M},
      {"Checklist", A | S | P | D | M},
      {"Playbook", S | P | F | D | M},
      {"Auditor", A | S | P | D | M},
      {"Simplifier", A | S | P},
      {"Critic", A | P | I},
      {"Coach", A | P},
      {"Triage", S | P | F | D | M},
      {"Retrospective", S | P},
      {"Risk Register", A | S | P},
      {"Estimator", S | P},
      {"Trade-off Map", A | S | P | I},
      {"Onboarding Guide", S | P},
      {"Planner", A | S | P},
      {"Postmortem", S | P | F},
      {"Decision Record", A | S | P | I},
      {"Baseline", S | P | D},
      {"Interview Guide", A | S | P | F},
      {"Health Check", A | S | P | D},
      {"Red Team", A | S | I},
      {"Scorecard", A | S | P | D | M},
      {"Rollout Plan", S | P},
      {"Glossary", A | S | P | D},
      {"Question Bank", A | S | P | D | I | M},
      {"Second Opinion", A | S | P | D | I | M},
      {"Confusion Check", kAny},
      // Family practices whose wording assumes one kind of subject.
      {"Metric Definer", D},
      {"Query Reviewer", D | S},
      {"Model Evaluator", S},
      {"Experiment Designer", A | S | P | D},
      {"Profiler", S | P},
      {"Hardener", S | A},
      {"Test Designer", S | A | F},
      {"Debugger", S | F},
      {"Code Reader", S | A},
      {"Dry Run", S | P},
      {"Idempotency Review", S | P},
  };
  return fit;
}

}  // namespace

unsigned subject_kind(std::string_view family, std::string_view noun) {
  std::string text = lower(noun);
  std::vector<std::string> words;
  std::string w;
  for (char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '\'') {
      w += c;
    } else if (!w.empty()) {
      if (w.size() > 3 && w.back() == 's' && w[w.size() - 2] != 's') w.pop_back();
      words.push_back(w);
      w.clear();
    }
  }
  for (const auto& rule : kRules)
    for (auto word : rule.words)
      if (!word.empty() && std::find(words.begin(), words.end(), word) != words.end()) return rule.kind;
  return family_kind(family);
}

bool practice_suits(const Practice& p, std::string_view family, std::string_view noun) {
  const auto& fit = practice_fit();
  auto it = fit.find(p.title);
  unsigned kinds = it == fit.end() ? kAny : it->second;
  unsigned kind = subject_kind(family, noun);
  // A vision subject stays something looked at, whatever its words say.
  if (family == "vision") kind = kMedia;
  if (p.title == "Model Evaluator")
    return noun.find("model") != std::string_view::npos || noun.find("LLM") != std::string_view::npos ||
           noun.find("evaluation") != std::string_view::npos || noun.find("grader") != std::string_view::npos ||
           noun.find("fine-tuning") != std::string_view::npos || noun.find("embedding") != std::string_view::npos;
  return (kinds & kind) != 0;
}

}  // namespace catgen
