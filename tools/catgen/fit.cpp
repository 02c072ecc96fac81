// Which methods fit which kinds of subject: the one table that decides which cells exist.
// A method not in the table fits nothing, so a new method has to be placed here first.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "catgen.hpp"

namespace catgen {
namespace {

constexpr Kind A = Kind::artefact, S = Kind::system, P = Kind::process, D = Kind::decision,
               R = Kind::risk, C = Kind::idea, K = Kind::claim, M = Kind::measure,
               V = Kind::media, H = Kind::habit;

constexpr bool people = true, agent = false;

}  // namespace

std::span<const Fit> fits() {
  // clang-format off
  static const std::vector<Fit> table{
      // Methods for every family.
      {"Reviewer",               {A, S, P, D, M, V},             agent,  ""},
      {"Checklist",              {A, S, P, D, M, V, H},          agent,  ""},
      {"Playbook",               {S, P, R},                      agent,  ""},
      {"Explainer",              {A, S, P, D, R, C, K, M, V, H}, agent,  ""},
      {"Auditor",                {A, S, P, M},                   agent,  ""},
      {"Simplifier",             {A, S, P},                      agent,  ""},
      {"Critic",                 {A, S, P, D, K},                agent,  ""},
      {"Coach",                  {A, P},                         people, ""},
      {"Triage",                 {A, S, P, R},                   agent,  ""},
      {"Retrospective",          {P, D},                         agent,  ""},
      {"Risk Register",          {A, S, P, D},                   agent,  ""},
      {"Estimator",              {A, S, P},                      agent,  ""},
      {"Trade-off Map",          {A, S, P, D, M},                agent,  ""},
      {"Onboarding Guide",       {A, S, P},                      people, ""},
      {"Planner",                {A, S, P},                      agent,  ""},
      {"Brief",                  {A, S, P, D, R, K, M},          agent,  ""},
      {"Postmortem",             {S, P, R},                      agent,  ""},
      {"Decision Record",        {A, S, P, D, M},                agent,  ""},
      {"Baseline",               {S, P, M},                      agent,  ""},
      {"Interview Guide",        {A, P},                         people, ""},
      {"Health Check",           {A, S, P, M},                   agent,  ""},
      {"Red Team",               {A, S, D},                      agent,  ""},
      {"Scorecard",              {A, S, P, M, V},                agent,  ""},
      {"Rollout Plan",           {A, S, P},                      agent,  ""},
      {"Glossary",               {A, S, P, M},                   agent,  ""},
      {"Question Bank",          {A, S, P, D, K, M, V},          people, ""},
      {"Pitfall Guide",          {A, S, P, D, R, C, K, M, V, H}, agent,  ""},
      {"Worked Example",         {A, S, P, D, R, C, K, M, V, H}, agent,  ""},
      {"FAQ",                    {A, S, P, D, C, M},             agent,  ""},
      {"Practice Drill",         {P, R},                         people, ""},
      {"Warning Signs",          {S, P, R, M, H},                agent,  ""},
      {"Cheat Sheet",            {A, S, P, C, M},                agent,  ""},
      {"Second Opinion",         {A, S, D, R, K, M, V},          agent,  ""},
      {"Confusion Check",        {A, C, K, M, V},                agent,  ""},
      {"Pre-Mortem",             {A, S, P, D},                   agent,  ""},
      {"Sanity Check",           {A, S, P, D, K, M, V},          agent,  ""},
      {"Counter-Example Search", {A, D, C, K},                   agent,  ""},
      {"Fix List",               {A, S, R},                      agent,  ""},
      {"Root Cause Finder",      {S, P, R},                      agent,  ""},
      {"Definition Card",        {C, K, M},                      agent,  ""},
      {"Misuse Spotter",         {C, H},                         agent,  ""},
      {"Prevention Plan",        {R, H},                         agent,  ""},
      {"Recovery Steps",         {S, P, R, H},                   agent,  ""},
      {"Rule Card",              {C, H},                         agent,  ""},
      {"Consequence Map",        {P, D},                         agent,  ""},
      {"Edge Case List",         {A, S, P, D},                   agent,  ""},
      {"Consistency Check",      {A, S, M},                      agent,  ""},
      {"Maintenance Plan",       {A, S},                         agent,  ""},
      {"Ownership Map",          {A, S, P},                      agent,  ""},
      // Engineering.
      {"Profiler",               {S},                            agent,  ""},
      {"Test Designer",          {A, S, R},                      agent,  ""},
      {"Debugger",               {S, R},                         agent,  ""},
      {"Hardener",               {A, S},                         agent,  ""},
      {"Code Reader",            {A, S},                         agent,  ""},
      // Data & AI.
      {"Metric Definer",         {M},                            agent,  ""},
      {"Query Reviewer",         {S, M},                         agent,  ""},
      {"Anomaly Hunter",         {S, R, M},                      agent,  ""},
      {"Experiment Designer",    {A, S, P, D, M},                agent,  ""},
      {"Model Evaluator",        {S, M},                         agent,
       "model llm evaluation grader fine-tuning embedding"},
      // Product.
      {"Spec Drafter",           {A, S},                         agent,  ""},
      {"Scope Cutter",           {A, P, D},                      agent,  ""},
      {"Outcome Framer",         {A, D, M},                      agent,  ""},
      {"Launch Checklist",       {A, S, P},                      agent,  ""},
      {"Stakeholder Map",        {A, P, D, R},                   agent,  ""},
      // Design.
      {"Variation Study",        {A},                            agent,  ""},
      {"Accessibility Pass",     {A, V},                         agent,  ""},
      {"State Designer",         {A, S},                         agent,  ""},
      {"Polish Pass",            {A, V},                         agent,  ""},
      {"Usability Test Plan",    {A, S, P},                      people, ""},
      // Research.
      {"Triangulator",           {A, K, M},                      agent,  ""},
      {"Citation Checker",       {A, K},                         agent,  ""},
      {"Evidence Grader",        {A, K, M, R},                   agent,  ""},
      {"Research Plan",          {A, P, D, K, R},                agent,  ""},
      {"Synthesis",              {A, P, K},                      agent,  ""},
      // Writing.
      {"Line Editor",            {A},                            agent,  ""},
      {"Structural Editor",      {A},                            agent,  ""},
      {"Draft Writer",           {A},                            agent,  ""},
      {"Voice Matcher",          {A},                            agent,  ""},
      {"Reader Test",            {A},                            agent,  ""},
      // Communication.
      {"Message Drafter",        {A},                            agent,  ""},
      {"Tone Tuner",             {A},                            agent,  ""},
      {"Talking Points",         {A, P},                         people, ""},
      {"Summary Writer",         {A, P},                         agent,  ""},
      {"Audience Adapter",       {A},                            agent,  ""},
      // Business.
      {"Negotiation Prep",       {A, P, D},                      people, ""},
      {"Financial Check",        {A, P, D, M},                   agent,  ""},
      {"Contract Review",        {A},                            agent,  ""},
      {"Customer Lens",          {A, P, D},                      agent,  ""},
      {"Operating Review",       {S, P},                         agent,  ""},
      // Security.
      {"Exploit Sketch",         {A, S, R},                      agent,  ""},
      {"Hardening Guide",        {A, S},                         agent,  ""},
      {"Control Mapper",         {A, S, P},                      agent,  ""},
      {"Detection Rule",         {S, R},                         agent,  ""},
      {"Redaction Pass",         {A, P, M, V},                   agent,  ""},
      // Automation.
      {"Idempotency Review",     {S, P},                         agent,  ""},
      {"Failure Mode Map",       {S, P, R},                      agent,  ""},
      {"Monitoring Plan",        {S},                            agent,  ""},
      {"Automation Spec",        {S, P},                         agent,  ""},
      {"Dry Run",                {S, P},                         agent,  ""},
      // Reasoning.
      {"Steelman",               {A, D, C, K},                   agent,  ""},
      {"Assumption Audit",       {A, P, D, K, M},                agent,  ""},
      {"Calibrator",             {D, K, M},                      agent,  ""},
      {"Alternative Generator",  {A, P, D},                      agent,  ""},
      {"Reasoning Trace",        {A, D, C, K, M},                agent,  ""},
      // Vision.
      {"Reader",                 {V},                            agent,  ""},
      {"Data Extractor",         {V},                            agent,  ""},
      {"Authenticity Check",     {V},                            agent,  ""},
      {"Describer",              {V},                            agent,  ""},
      {"Comparison",             {V},                            agent,  ""},
      // Memory.
      {"Distiller",              {A, P},                         agent,  ""},
      {"Budgeter",               {A, S, M},                      agent,  ""},
      {"Freshness Check",        {A, R, M},                      agent,  ""},
      {"Recall Index",           {A, S},                         agent,  ""},
      {"Handoff Writer",         {A, S, P},                      agent,  ""},
      // Modes.
      {"Discipline",             {H, C},                         agent,  ""},
      {"Protocol",               {H, C},                         agent,  ""},
      {"Self-Check",             {A, H},                         agent,  ""},
      {"Signal Reader",          {C, H},                         agent,  ""},
      {"Guardrail",              {H, R},                         agent,  ""},
  };
  // clang-format on
  return table;
}

const Fit* fit_of(std::string_view practice_title) {
  for (const auto& f : fits())
    if (f.title == practice_title) return &f;
  return nullptr;
}

std::string_view kind_name(Kind k) {
  switch (k) {
    case Kind::artefact: return "artefact";
    case Kind::system: return "system";
    case Kind::process: return "process";
    case Kind::decision: return "decision";
    case Kind::risk: return "risk";
    case Kind::idea: return "idea";
    case Kind::claim: return "claim";
    case Kind::measure: return "measure";
    case Kind::media: return "media";
    case Kind::habit: return "habit";
  }
  return "unknown";
}

bool practice_suits(const Practice& p, const Subject& s) {
  const Fit* f = fit_of(p.title);
  if (!f || std::find(f->kinds.begin(), f->kinds.end(), s.kind) == f->kinds.end()) return false;
  if (f->needs.empty()) return true;
  std::string noun(s.noun);
  for (char& c : noun) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view needs = f->needs;
  for (std::size_t at = 0; at < needs.size();) {
    auto end = needs.find(' ', at);
    if (end == std::string_view::npos) end = needs.size();
    if (noun.find(needs.substr(at, end - at)) != std::string::npos) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace catgen
