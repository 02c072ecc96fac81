// Which methods fit which kinds of subject: the one table that decides which cells exist.
// A method not in the table fits nothing, so a new method has to be placed here first.
#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

#include "catgen.hpp"

namespace catgen {
namespace {

// One-letter names keep each row of the tables below to one line, so the kinds a method takes can
// be read across like a grid. Not every letter is the first of its kind: F is craft, C is idea and
// K is claim, because T, R and M are taken by text, risk and measure. Check a letter here before
// adding it to a row, since a wrong one still compiles and quietly opens or closes cells.
constexpr Kind A = Kind::artefact, T = Kind::text, F = Kind::craft, S = Kind::system, P = Kind::process, D = Kind::decision,
               R = Kind::risk, C = Kind::idea, K = Kind::claim, M = Kind::measure,
               V = Kind::media, H = Kind::habit;

constexpr Moment any = Moment::any, before = Moment::before, during = Moment::during,
                 after = Moment::after;
// The output column steers two later choices. In practice_suits, whatever is not work is refused
// for a subject that is wanted for itself. In trigger_of, others and people are treated alike, as
// writing meant for someone else, which does not take over a signal about a fault that is
// happening or has happened. Plans falls between the two: it is refused for wanted subjects but
// keeps such a signal.
constexpr Output work = Output::work, plans = Output::plans, others = Output::others,
                 people = Output::people;

}  // namespace

// Each row gives the title, the kinds it fits, the moment it belongs to, who its output serves and
// a list of stems. The stems are lower case and separated by spaces; practice_suits wants at least
// one of them inside the subject's noun, and an empty list asks nothing of the noun. The vector is
// a function-local static, built on the first call and kept until the program ends, so the span
// and the row pointers from fit_of stay good. Titles are the key and are compared exactly, so keep
// them unique.
std::span<const Fit> fits() {
  // clang-format off
  static const std::vector<Fit> table{
      // Methods for every family.
      {"Reviewer",             {A, T, F, S, P, D, M, V},           any,    work,  ""},
      {"Checklist",            {A, T, F, S, P, D, M, V, H},        any,    work,  ""},
      {"Playbook",             {S, P, R},                          any,    work,  ""},
      {"Explainer",            {A, T, F, S, P, D, R, C, K, M, V, H},any,    others,""},
      {"Auditor",              {A, T, F, S, P, M},                 any,    work,  ""},
      {"Simplifier",           {A, T, S, P},                       any,    work,  ""},
      {"Critic",               {A, F, S, P, D, K, M},              any,    work,  ""},
      {"Coach",                {T, P},                             any,    people,""},
      {"Triage",               {A, S, P, R},                       during, work,  ""},
      {"Retrospective",        {P, D},                             after,  plans, ""},
      {"Risk Register",        {A, S, P, D},                       before, plans, ""},
      {"Estimator",            {A, S, P},                          before, plans, ""},
      {"Trade-off Map",        {A, F, S, P, D, M},                 any,    plans, ""},
      {"Onboarding Guide",     {S, P},                             any,    people,""},
      {"Planner",              {A, S, P},                          before, plans, ""},
      {"Brief",                {P, D, R, K, M},                    any,    others,""},
      {"Postmortem",           {S, P, R},                          after,  plans, ""},
      {"Decision Record",      {A, F, S, P, D, M},                 any,    plans, ""},
      {"Baseline",             {S, M},                             any,    plans, ""},
      {"Interview Guide",      {P},                                before, people,""},
      {"Health Check",         {A, S, P, M},                       any,    work,  ""},
      {"Red Team",             {A, S},                             any,    work,  ""},
      {"Scorecard",            {A, T, F, S, P, M, V},              any,    work,  ""},
      {"Rollout Plan",         {S},                                before, plans, ""},
      {"Glossary",             {M},                                any,    others,""},
      {"Question Bank",        {P, D, K},                          before, people,""},
      {"Pitfall Guide",        {A, T, F, S, P, D, R, C, K, M, V, H},any,    others,""},
      {"Worked Example",       {A, T, F, S, P, D, R, C, K, M, V, H},any,    others,""},
      {"FAQ",                  {A, F, S, P, D, C, M},              any,    others,""},
      {"Practice Drill",       {P, R},                             any,    people,""},
      {"Warning Signs",        {S, P, R, M, H},                    before, work,  ""},
      {"Cheat Sheet",          {A, F, S, P, C, M},                 any,    others,""},
      {"Second Opinion",       {A, T, F, S, D, R, K, M, V},        any,    work,  ""},
      {"Confusion Check",      {A, T, F, C, K, M, V},              any,    work,  ""},
      {"Pre-Mortem",           {A, S, P, D},                       before, plans, ""},
      {"Sanity Check",         {A, T, F, S, P, D, K, M, V},        any,    work,  ""},
      {"Counter-Example Search",{D, C, K},                          any,    work,  ""},
      {"Fix List",             {A, T, F, S, R},                    any,    work,  ""},
      {"Root Cause Finder",    {S, P, R, M},                       during, work,  ""},
      {"Definition Card",      {C, K, M, H},                       any,    others,""},
      {"Misuse Spotter",       {C, H},                             any,    work,  ""},
      {"Prevention Plan",      {R},                                before, plans, ""},
      {"Recovery Steps",       {S, P, R, H},                       after,  plans, ""},
      {"Rule Card",            {C, H},                             any,    work,  ""},
      {"Consequence Map",      {P, D, R},                          any,    plans, ""},
      {"Edge Case List",       {A, F, S, P, D, M},                 any,    plans, ""},
      {"Consistency Check",    {A, T, F, M},                       any,    work,  ""},
      {"Maintenance Plan",     {A, S},                             any,    work,  ""},
      {"Ownership Map",        {A, S, P},                          any,    plans, ""},
      // Engineering.
      {"Profiler",             {S},                                any,    work,  ""},
      {"Test Designer",        {A, F, S, R},                       any,    work,  ""},
      {"Debugger",             {S, R},                             during, work,  ""},
      {"Hardener",             {A, F, S},                          any,    work,  ""},
      {"Code Reader",          {A, F, S},                          any,    work,  ""},
      // The work itself, in the families that build things (words/doing.cpp).
      {"Fixer",                {A, S, R},                          during, work,  ""},
      {"Designer",             {A, S},                             any,    work,  ""},
      {"Writer",               {A, T},                             any,    work,  ""},
      {"Test Writer",          {A, S, R, F},                       any,    work,  ""},
      {"Upgrade Plan",         {A, S, F},                          before, plans, "framework runtime package dependenc version library image database client sdk language python java kotlin rust typescript react kubernetes registry cluster browser node"},
      {"Migration Plan",       {A, S, P},                          before, plans, "database schema data migration storage warehouse queue library framework service config api version cache index pipeline table store cluster"},
      {"Rollback Plan",        {S, P},                             any,    plans, ""},
      {"Optimiser",            {A, S},                             any,    work,  ""},
      // Data & AI.
      {"Metric Definer",       {M},                                any,    work,  ""},
      {"Query Reviewer",       {S, M},                             any,    work,  ""},
      {"Anomaly Hunter",       {S, R, M},                          during, work,  ""},
      {"Experiment Designer",  {A, S, P, D, M},                    before, work,  ""},
      {"Model Evaluator",      {S, M},                             any,    work,  "model llm evaluation grader fine-tuning embedding"},
      // Product.
      {"Spec Drafter",         {A, S},                             any,    work,  ""},
      {"Scope Cutter",         {A, P, D},                          any,    work,  ""},
      {"Outcome Framer",       {A, D, M},                          any,    work,  ""},
      {"Launch Checklist",     {A, S, P},                          before, work,  ""},
      {"Stakeholder Map",      {A, P, D, R},                       any,    work,  ""},
      // Design.
      {"Variation Study",      {A, T, F},                          any,    work,  ""},
      {"Accessibility Pass",   {A, T, F, V},                       any,    work,  ""},
      {"State Designer",       {A, S},                             any,    work,  ""},
      {"Polish Pass",          {A, T, F, V},                       any,    work,  ""},
      {"Usability Test Plan",  {A, F, S},                          before, people,""},
      // Research.
      {"Triangulator",         {A, T, K, M},                       any,    work,  ""},
      {"Citation Checker",     {A, T, K},                          any,    work,  ""},
      {"Evidence Grader",      {A, T, K, M, R},                    any,    work,  ""},
      {"Research Plan",        {A, P, D, K, R},                    any,    work,  ""},
      {"Synthesis",            {A, T, P, K},                       any,    work,  ""},
      // Writing.
      {"Line Editor",          {T},                                any,    work,  ""},
      {"Structural Editor",    {T},                                any,    work,  ""},
      {"Draft Writer",         {T},                                any,    work,  ""},
      {"Voice Matcher",        {T},                                any,    work,  ""},
      {"Reader Test",          {T},                                any,    work,  ""},
      // Communication.
      {"Message Drafter",      {T},                                any,    work,  "email message note update reply letter invite request announcement newsletter release statement comment ask saying apology briefing communication"},
      {"Tone Tuner",           {T},                                any,    work,  ""},
      {"Talking Points",       {T, P},                             before, work,  "call meeting conversation interview talk presentation pitch kickoff speech demo panel session hall briefing questions"},
      {"Summary Writer",       {T, P},                             any,    work,  "meeting summary thread call update briefing kickoff session conversation interview note history"},
      {"Audience Adapter",     {T},                                any,    work,  ""},
      // Business.
      {"Negotiation Prep",     {A, P, D},                          before, people,"contract deal price pricing renewal vendor supplier offer compensation budget procurement quote discount partner licence"},
      {"Financial Check",      {A, P, D, M},                       any,    work,  ""},
      {"Contract Review",      {T},                                any,    work,  ""},
      {"Customer Lens",        {A, T, P, D},                       any,    work,  ""},
      {"Operating Review",     {S, P},                             any,    work,  ""},
      // Security.
      {"Exploit Sketch",       {A, S, R},                          any,    work,  ""},
      {"Hardening Guide",      {A, S},                             any,    work,  ""},
      {"Control Mapper",       {A, T, S, P},                       any,    plans, ""},
      {"Detection Rule",       {S, R},                             any,    work,  ""},
      {"Redaction Pass",       {A, T, P, M, V},                    any,    work,  ""},
      // Automation.
      {"Idempotency Review",   {S, P},                             any,    work,  ""},
      {"Failure Mode Map",     {S, P, R},                          any,    plans, ""},
      {"Monitoring Plan",      {S},                                any,    plans, ""},
      {"Automation Spec",      {S, P},                             any,    work,  ""},
      {"Dry Run",              {S, P},                             before, work,  ""},
      // Reasoning.
      {"Steelman",             {A, T, D, C, K},                    any,    work,  ""},
      {"Assumption Audit",     {A, T, P, D, K, M},                 any,    work,  ""},
      {"Calibrator",           {D, K, M},                          any,    work,  ""},
      {"Alternative Generator",{A, D},                             any,    work,  ""},
      {"Reasoning Trace",      {A, T, D, C, K, M},                 any,    work,  ""},
      // Vision.
      {"Reader",               {V},                                any,    work,  ""},
      {"Data Extractor",       {V},                                any,    work,  ""},
      {"Authenticity Check",   {V},                                any,    work,  ""},
      {"Describer",            {V},                                any,    work,  ""},
      {"Comparison",           {V},                                any,    work,  ""},
      // Memory.
      {"Distiller",            {A, T, P},                          any,    work,  ""},
      {"Budgeter",             {A, T, S, M},                       any,    work,  ""},
      {"Freshness Check",      {A, T, R, M},                       any,    work,  ""},
      {"Recall Index",         {A, T},                             any,    work,  ""},
      {"Handoff Writer",       {A, T, S, P},                       any,    work,  ""},
      // Modes.
      {"Discipline",           {H, C},                             any,    work,  ""},
      {"Protocol",             {H, C},                             any,    work,  ""},
      {"Self-Check",           {A, T, H},                          any,    work,  ""},
      {"Signal Reader",        {C, H},                             any,    work,  ""},
      {"Guardrail",            {H, R},                             any,    work,  ""},
  };
  // clang-format on
  return table;
}

namespace {

// What people write when they want a method's work done, in the tokeniser's forms where it
// differs ("debug", not "debugging"; "estimate", not "estimator"), and a capability that says
// it in those words.
struct MethodWords {
  // The title has to be spelled as it is in fits(), as nothing ties the two tables together and a
  // mismatch just looks like a method with no words. The words are separated by spaces, the form
  // split_words takes apart. The capability may be empty while the words are not, as for
  // "Explainer".
  std::string_view title, words, capability;
};
// This covers only some of the methods in fits(). One that is left out is not an error: both
// lookups below answer it with an empty view. The views point at string literals, so what the
// lookups hand out outlives any call.
const std::vector<MethodWords>& method_table() {
  static const std::vector<MethodWords> table{
      {"Debugger", "debug fix why", "Find and debug bugs, errors, crashes, leaks and whatever fails, and fix them at the cause"},
      {"Fixer", "fix bug broken", "Fix bugs, errors and crashes where something is broken or fails"},
      {"Fix List", "fix broken", "List the fixes for what is broken"},
      {"Root Cause Finder", "why cause", "Find out why it went wrong, keeps failing or broke"},
      {"Triage", "prioritise bug", "Triage and prioritise bugs and problems"},
      {"Writer", "write draft document", "Write, draft and document it from scratch"},
      {"Draft Writer", "write document", "Write and document it in a whole draft"},
      {"Message Drafter", "write draft reply", "Write, draft or reply"},
      {"Designer", "design create build", "Design, create and build it"},
      {"Test Writer", "write unit coverage", "Write unit tests and add coverage"},
      {"Test Designer", "cases add", "Add test cases"},
      {"Planner", "plan steps", "Plan the steps of the work"},
      {"Estimator", "estimate long", "Estimate how long it will take"},
      {"Upgrade Plan", "upgrade bump", "Upgrade or bump the version"},
      {"Migration Plan", "migrate move", "Migrate and move it"},
      {"Rollback Plan", "rollback revert", "Roll back a bad deploy or revert a change"},
      {"Optimiser", "speed slow fast", "Speed up what is slow and make it fast"},
      {"Profiler", "slow speed performance", "Profile slow performance"},
      {"Summary Writer", "summarise summary", "Summarise it in a short summary"},
      {"Postmortem", "write incident", "Write the postmortem of an incident"},
      {"Recovery Steps", "recover restore", "Recover and restore service"},
      {"Spec Drafter", "spec write", "Write a spec for it"},
      {"Anomaly Hunter", "why drop", "Find out why a number rose or dropped"},
      {"Code Reader", "explain understand", "Explain the code so it is understood"},
      {"Explainer", "explain", ""},
      {"Simplifier", "refactor simplify", "Refactor and simplify it"},
      {"Experiment Designer", "design", "Design the experiment"},
      {"Metric Definer", "define", "Define the metric"},
      {"Hardener", "harden secure", "Harden and secure it"},
      {"Data Extractor", "extract", ""},
      {"Decision Record", "decide decision", "Decide and record the decision"},
      {"Trade-off Map", "compare choose", "Compare the options and choose"},
      {"Rollout Plan", "deploy rollout", "Deploy and roll out in stages"},
      {"Automation Spec", "automate set", "Automate it and set it up"},
      {"Structural Editor", "edit restructure", ""},
      {"Line Editor", "edit", ""},
      {"Tone Tuner", "tone reply", ""},
      {"Onboarding Guide", "onboard", ""},
  };
  return table;
}

}  // namespace

// A linear search on the exact title, case included: "Debugger" gives "debug fix why", while
// "debugger" gives nothing. The result is one string of words separated by spaces, not a list.
std::string_view method_words(std::string_view title) {
  for (const auto& m : method_table())
    if (m.title == title) return m.words;
  // An empty view stands for a title with no row. Passed on to split_words it becomes an empty
  // vector, so a caller that loops over the words needs no special case.
  return {};
}

std::string_view method_capability(std::string_view title) {
  for (const auto& m : method_table())
    if (m.title == title) return m.capability;
  // The same empty answer comes back for a title with no row and for a row whose capability is "",
  // such as "Line Editor". A caller that must tell them apart can ask method_words, which is not
  // empty for the second.
  return {};
}

// Cuts at the space character only; tabs and punctuation stay inside a word. The pieces are views
// into the caller's text and nothing is copied, so that text has to outlive the returned vector.
std::vector<std::string_view> split_words(std::string_view words) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0; at < words.size();) {
    auto end = words.find(' ', at);
    // The last word has no space after it, so its end is the end of the text. This has to happen
    // before the step at the bottom of the loop: npos + 1 wraps round to 0 and would start the
    // scan again from the beginning.
    if (end == std::string_view::npos) end = words.size();
    // Skips the empty pieces that leading or doubled spaces leave. In "fix  bug" the first word
    // ends at 3, the scan goes on at 4, finds a space right there and adds nothing, then picks up
    // "bug" at 5.
    if (end > at) out.push_back(words.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// This list is kept by hand and does not follow the output column of fits(): "Planner" has output
// plans and is listed, "Reviewer" has output work and is not. A new method therefore counts as not
// doing the work until its title is added here, spelled exactly as in the table.
bool does_work(std::string_view title) {
  static constexpr std::string_view kDoes[] = {
      "Debugger", "Fixer", "Fix List", "Writer", "Draft Writer", "Message Drafter", "Designer", "Test Writer",
      "Test Designer", "Planner", "Estimator", "Upgrade Plan", "Migration Plan", "Rollback Plan", "Rollout Plan",
      "Recovery Steps", "Root Cause Finder", "Triage", "Profiler", "Optimiser", "Hardener", "Spec Drafter",
      "Automation Spec", "Experiment Designer", "Metric Definer", "Summary Writer", "Data Extractor",
      "Line Editor", "Structural Editor", "Simplifier", "Anomaly Hunter", "Describer", "Handoff Writer",
      "Distiller", "Redaction Pass", "Detection Rule", "State Designer", "Polish Pass", "Tone Tuner",
      "Audience Adapter", "Voice Matcher", "Postmortem", "Playbook", "Monitoring Plan", "Prevention Plan",
      "Accessibility Pass", "Usability Test Plan", "Research Plan", "Synthesis", "Talking Points",
      "Scope Cutter", "Dry Run", "Variation Study", "Maintenance Plan", "Hardening Guide"};
  for (auto t : kDoes)
    if (t == title) return true;
  return false;
}

// No title is in both this list and the one in does_work, and some, such as "Explainer", are in
// neither, so a false here does not mean that the method does the work. practice_suits uses the
// answer to keep these methods away from a wanted text that still has to be written. That can only
// matter for titles whose kinds include text, because only text rows in kind_table are marked as
// wanted.
bool reviews(std::string_view title) {
  static constexpr std::string_view kReviews[] = {
      "Reviewer", "Checklist", "Auditor", "Critic", "Sanity Check", "Second Opinion", "Health Check", "Scorecard",
      "Confusion Check", "Consistency Check", "Query Reviewer", "Financial Check", "Contract Review",
      "Citation Checker", "Evidence Grader", "Authenticity Check", "Freshness Check", "Reader Test",
      "Idempotency Review", "Operating Review", "Self-Check", "Red Team", "Counter-Example Search",
      "Customer Lens", "Launch Checklist", "Triangulator", "Assumption Audit", "Model Evaluator"};
  for (auto t : kReviews)
    if (t == title) return true;
  return false;
}

// Hands back a pointer into the static table, so it stays valid and must not be freed. The search
// stops at the first row with the title; a second row with the same title would never be reached.
const Fit* fit_of(std::string_view practice_title) {
  for (const auto& f : fits())
    if (f.title == practice_title) return &f;
  // Null means the title has no row. Callers have to test for it before using the result, as
  // practice_suits does when it lets such a method fit nothing.
  return nullptr;
}

// The switch has no default, so a compiler that checks switches over enums can point out a kind
// added without a name here.
std::string_view kind_name(Kind k) {
  switch (k) {
    case Kind::artefact: return "artefact";
    case Kind::text: return "text";
    case Kind::craft: return "craft";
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
  // Reached only by a value that matches none of the cases; it also gives the function a result on
  // every path.
  return "unknown";
}

std::string_view moment_name(Moment m) {
  switch (m) {
    case Moment::any: return "any";
    case Moment::before: return "before";
    case Moment::during: return "during";
    case Moment::after: return "after";
  }
  return "unknown";
}

// The flag after the family marks a subject that is wanted for itself. The last three phrases are
// the before, during and after triggers, with {n} standing where fill puts the noun. An empty
// phrase means the kind has no trigger for that moment, and trigger_of then returns nothing
// instead of making one up. A row with an empty family is the general one for its kind, and each
// kind needs exactly one; a row that names a family replaces the general row whole, so it must
// carry all its phrases itself.
std::span<const KindWords> kind_table() {
  // What each kind of subject has to check, what a change to one must keep, and the
  // trigger for each moment the kind has. A message has a reader, dates and a next step; an
  // image has regions and readings made with more or less confidence; only a measure has
  // units and totals; only something that runs has behaviour a caller relies on. A message
  // or a text is wanted for itself: the user asks for it, not for an explainer of it.
  // clang-format off
  static const std::vector<KindWords> table{
      {A, "", false,
       "its purpose, its parts and what each part must say or do",
       "what it is for and what relies on it",
       "a change to the {n} is about to go out",
       "the {n} is in use and keeps causing the same problems",
       ""},
      {T, "", false,
       "its reader, its claims and where each claim comes from",
       "what the reader must take away and the sources behind it",
       "the {n} is about to be shared or relied on",
       "the {n} is in use and readers keep misreading it",
       ""},
      {T, "writing", true,
       "its reader, its claims and the order they come in",
       "what the reader must take away",
       "the {n} is about to be published",
       "the {n} is in use and readers keep misreading it",
       ""},
      {T, "communication", true,
       "its reader, its dates and its next step",
       "the ask, the dates and the next step",
       "the {n} is about to be sent",
       "the {n} is out and the replies show a misreading",
       ""},
      {A, "design", false,
       "its states, its labels and the task a user must finish",
       "every state and the task a user must finish",
       "the {n} is about to be built",
       "the {n} is in use and people keep getting stuck on it",
       ""},
      {F, "", false,
       "where it applies, the rule it follows and the cases that break it",
       "the rule it follows and the cases it must still handle",
       "work that relies on the {n} is about to start",
       "the {n} is in use and the same faults keep coming back",
       ""},
      {S, "", false,
       "its inputs, outputs, limits and failure behaviour",
       "the behaviour its callers rely on",
       "a change to the {n} is about to go live",
       "the {n} is running and misbehaving",
       "the {n} has failed, slowed down or surprised someone"},
      {P, "", false,
       "its steps, owners, hand-offs and dates",
       "every step someone relies on and who owns it",
       "the {n} is about to start",
       "the {n} is under way and slipping",
       "the {n} has run its course and its results are in"},
      {D, "", false,
       "its options, criteria, owner and date",
       "the options weighed and the reason for the choice",
       "the {n} is about to be made",
       "the {n} is being weighed and the options keep changing",
       "the {n} was made and its results are known"},
      {R, "", false,
       "its trigger, its reach and what would detect it",
       "every control that stands in its way",
       "work that could set off the {n} is about to start",
       "the {n} is showing up in live work",
       "the {n} has caused an incident or a near miss"},
      {C, "", false,
       "where it applies, where it does not and how it is misused",
       "the case it is meant for",
       "a decision that turns on the {n} is about to be made",
       "the {n} is shaping a decision under way",
       ""},
      {K, "", false,
       "its source, its scope and the evidence behind it",
       "what the evidence supports",
       "the {n} is about to be repeated or relied on",
       "the {n} is being repeated without its evidence",
       ""},
      {M, "", false,
       "its units, totals, dates and the period covered",
       "its definition and the totals it reports",
       "the {n} is about to be reported or acted on",
       "the {n} is moving in a way nobody can explain yet",
       ""},
      {V, "", false,
       "its regions, its legible text and the confidence of each reading",
       "every region and reading that matters",
       "the {n} is about to be relied on",
       "the {n} is the only record at hand",
       ""},
      {H, "", false,
       "the moment it applies, the step it changes and the sign that it slipped",
       "the step it changes",
       "a task that calls for the {n} is about to begin",
       "the {n} is slipping in the middle of a task",
       "the {n} slipped and the work suffered for it"},
  };
  // clang-format on
  return table;
}

// Looks for the row of this kind and family and falls back on the general row of the kind. Text in
// "writing" gets the writing row; text in "design" gets the general text row, because the design
// row belongs to artefacts. The reference points into the static table and stays valid.
const KindWords& kind_words(Kind k, std::string_view family) {
  const KindWords* general = nullptr;
  for (const auto& w : kind_table()) {
    if (w.kind != k) continue;
    if (w.family == family) return w;
    // The general row is only remembered, not returned, so a family row further down can still
    // win. That makes the order of rows within a kind unimportant.
    if (w.family.empty()) general = &w;
  }
  // Relies on the general row having been found. A new Kind therefore needs its row with an empty
  // family in kind_table before any subject may use it.
  return *general;  // every kind has a row for every family
}

namespace {

// The added spaces let a pattern such as " was " match the first or last word of a clause too:
// "Was late" becomes " was late ". Punctuation is left as it is, so " had " does not match "had,"
// while " broke" does match "broke.".
std::string padded_lower(std::string_view s) {
  std::string out = " ";
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, and a plain char can be negative for bytes outside ASCII.
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out + " ";
}

// A plain substring search that respects case, so the text must already be in lower case and the
// patterns must be written so. The spaces in a pattern set how strict it is: " lost " matches the
// whole word only, " crash" matches words that begin with it, such as "crashes", and "duplicat"
// matches anywhere, even inside a word.
bool holds_any(const std::string& text, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (text.find(w) != std::string::npos) return true;
  return false;
}

}  // namespace

// Sorts a clause into before, after or during by fixed phrases, tried in that order; it never
// answers any. "The server crashed" has no phrase for the future, matches " crashed" and is after.
// "The build broke and the team wants to replace it" holds both " broke" and " wants to", and is
// before because that list is tried first.
Moment moment_of(std::string_view clause) {
  const std::string t = padded_lower(clause);
  // Something still to come decides the moment even after a past event: "a competitor
  // launched something and the team wants to respond" is before the response.
  if (holds_any(t, {"about to", " will ", " before ", " is planned", " are planned", " plans to", "upcoming",
                    " is coming", " is starting", " are starting", " soon", " wants to", " want to",
                    " is proposed", " is considering", " are considering", " is being planned", " to launch",
                    "next week", "next month", "tomorrow", " is scheduled", " is preparing"}))
    return Moment::before;
  if (holds_any(t, {" was ", " were ", " has been ", " have been ", " had ", " ended", " went ", " happened",
                    " has failed", " have failed", " broke", " came back", " caused", " slipped", " launched",
                    " shipped", " has run", " finished", " is over", " already ", " came in",
                    " has left", " have left", " went wrong", " got ", " turned out", " received", " reported",
                    " leaked", " lost ", " deleted", " crashed", " noticed", " discovered", " missed", " found ",
                    " spent ", " produced", " reached production", " stopped", " proposed to"}))
    return Moment::after;
  // During is what is left when neither list matches, so a clause in the plain present tense lands
  // here, and so does an empty one. It does not say that anything is wrong; reports_fault answers
  // that separately.
  return Moment::during;
}

// The order of the arguments matters: first the moment the method is made for, then the moment the
// signal speaks of. A during method accepts an after signal, but an after method does not accept a
// during one.
bool moment_meets(Moment method, Moment trigger) {
  switch (method) {
    case Moment::any: return true;
    case Moment::before: return trigger == Moment::before;
    // Anything but before will do, because a fault that has already struck still calls for the
    // methods that work on faults. With " crashed" in the signal, moment_of says after and
    // "Debugger" still meets it.
    case Moment::during: return trigger != Moment::before;
    case Moment::after: return trigger == Moment::after;
  }
  return false;
}

// True when the clause says that something must happen and an action follows those words. In "the
// invoice needs to be checked", " need" is found and the rest, "s to be checked ", holds "check".
// In "the review needs money" the action word comes before the need, so the answer is false.
bool asks_for_action(std::string_view clause) {
  const std::string t = padded_lower(clause);
  static constexpr std::string_view kAsks[] = {" need", " must be", " has to be", " have to be"};
  // These are stems, looked for anywhere in the rest of the clause: "writ" takes in write, writing
  // and written. A shorter stem catches more words, also ones that only contain it, so weigh that
  // before cutting one down.
  static constexpr std::string_view kActions[] = {
      "identif", "extract", "typed up", "pull", "reading", "taken", "recover", "turned into", "turning into",
      "caption", "transcri", "letter", "summar", "writ", "reprocess", "declin", "told", "fix", "repair",
      "translat", "check", "review", "verif", "validat", "redact", "draft", "repl", "answer",
      // a message the user wants written: "needs to reach a person", "needs to hear"
      "to reach", "to hear"};
  for (auto ask : kAsks) {
    auto at = t.find(ask);
    if (at == std::string::npos) continue;
    // Looking at the first place where the phrase occurs is enough. The rest runs to the end of
    // the clause, so it already contains whatever follows a later occurrence.
    const std::string rest = t.substr(at + ask.size());
    for (auto a : kActions)
      if (rest.find(a) != std::string::npos) return true;
  }
  return false;
}

// Looks for words of trouble, whatever the tense. trigger_of uses it on the subject's signal and
// also on the kind's own during phrase once the noun is filled in. Rewording a during phrase in
// kind_table can therefore change which methods fit: "the {n} is running and misbehaving" passes
// through "misbehav", and without such a word the phrase would no longer serve a during method.
bool reports_fault(std::string_view clause) {
  const std::string t = padded_lower(clause);
  return holds_any(t, {" still ", " keeps ", " keep ", " fails", " failing", " is down", " errors", " error rate",
                       " crash", "time out", "times out", " stall", " hang", " slow", " climb", " drop",
                       " missing", "duplicat", " stale", " leak", " stuck", " wrong", " broken", " spike",
                       "showing up", "misbehav", " rejected", " cut off", " off by", " differ", " complain",
                       " confus", " freez", " stops responding", " blocked", " degrad", " flood", " overwhelm",
                       " vanish", " disappear", " throttled", " logged out", " rejects", " breaks", " garbled",
                       " nobody can", " behave differently", " lag", " fewer ", " grow", " slipping",
                       " runs out", "piles up", " never ", " twice", " appear", " failed", " left last", "doubled",
                       " fail", " error", " rising", " rises", " rejecting"});
}

// Picks the sentence that calls for the method. If the subject's own signal suits, it is returned
// as it stands; otherwise the matching phrase of the kind is filled with the noun; if there is
// none, the result is empty and practice_suits drops the cell. For "Planner" on a service whose
// signal is "the service crashed", the signal is after, the method wants before, and the result is
// "a change to the service is about to go live".
std::optional<std::string> trigger_of(const Fit& f, const Subject& s, std::string_view family) {
  const Moment said = moment_of(s.signal);
  // A fault that is happening or has happened calls for the work: a before-method, a text
  // for someone else or a drill takes the kind's own trigger instead of the subject's.
  const bool fault = said == Moment::after || reports_fault(s.signal);
  // Covers both kinds of output that are written for other people, such as "Explainer" and
  // "Practice Drill". Plans is not among them, which is why "Decision Record" is named by its
  // title in the checks below.
  const bool for_others = f.output == Output::others || f.output == Output::people;
  // Starts from the moments alone. The checks that follow can only turn this from true to false,
  // so their order among themselves does not matter; the early returns further down do depend on
  // where they stand.
  bool fits = moment_meets(f.moment, said);
  // A thing still to be made calls for making it, not for a text about it; a decision is
  // recorded when one is being made, not when something broke.
  const bool to_be_made = holds_any(padded_lower(s.signal), {" is needed", " are needed", " needs to be", " need to be"});
  // For "Explainer" on a general text with the noun "summary" and the signal "a summary is
  // needed", this drops the signal, and the result becomes "the summary is about to be shared or
  // relied on".
  if (for_others && to_be_made) fits = false;
  if (f.title == "Decision Record" && fault && said != Moment::before) fits = false;
  if (f.moment == Moment::before && fault && said != Moment::before) fits = false;
  // An any-moment method passes moment_meets with every signal, so this is what keeps a text for
  // others from being triggered by a crash. A signal that looks ahead is kept even when it
  // mentions a fault.
  if (for_others && fault && said != Moment::before) fits = false;
  // moment_of also says during for a calm clause in the present tense. "The queue is serving
  // traffic" meets "Debugger" by its moment but reports no fault, so the kind's phrase is used:
  // "the queue is running and misbehaving".
  if (f.moment == Moment::during && !fault) fits = false;
  if (f.moment == Moment::after && said != Moment::after) fits = false;
  // A root cause is of a fault; a summary is of what has been said; a profile or a speed-up
  // is for something slow or costly.
  if (f.title == "Root Cause Finder" && !reports_fault(s.signal)) fits = false;
  // Returns at once instead of clearing the flag, because no phrase of the kind may step in here:
  // with nothing said yet the method is to drop out altogether.
  if (f.title == "Summary Writer" && said == Moment::before) return std::nullopt;
  // Stands before the test of the flag, so a signal with none of these words is replaced even if
  // its moment suits. The replacement is the same sentence for each kind and does not come from
  // kind_table. A signal that has one of the words goes on to the ordinary rules.
  if ((f.title == "Profiler" || f.title == "Optimiser") &&
      !holds_any(padded_lower(s.signal), {"slow", "latency", "seconds", "minutes", "memory", "climb", "load",
                                          "cost", "bill", "spend", "takes", "time", "faster", "cpu", "size"}))
    return fill("the {n} is slower or costs more than it should", s.noun);
  if (fits) return std::string(s.signal);
  // From here on the subject's own signal has been turned down and only the phrases for its kind
  // and family are left to choose from.
  const auto& w = kind_words(s.kind, family);
  // A method for a fault under way takes the kind's trigger only when that reports a fault.
  if (f.moment == Moment::during && !reports_fault(fill(w.during, s.noun))) return std::nullopt;
  // An any-moment method has no phrase of its own to pick, so these take the before phrase. They
  // are also the only any-moment methods that can get this far, since no check above clears the
  // flag for the others.
  if ((for_others || f.title == "Decision Record") && f.moment == Moment::any)
    return w.before.empty() ? std::nullopt : std::optional(fill(w.before, s.noun));
  // The last branch stands for after alone: any-moment methods have either returned their signal
  // or left through the line above. If any could still arrive here, it would be given the after
  // phrase by mistake.
  std::string_view t = f.moment == Moment::before ? w.before : f.moment == Moment::during ? w.during : w.after;
  // Many kinds have no after phrase. An after method placed on such a kind in fits() would suit
  // only subjects whose own signal is already after.
  if (t.empty()) return std::nullopt;
  return fill(t, s.noun);
}

// Decides whether one cell exists. The method needs a row that lists the subject's kind and a
// trigger that can be made; after that each check can only refuse, and the stems of the row have
// the last word. Refusing early is final, so a noun that matches a stem cannot bring back a method
// turned down above.
bool practice_suits(const Practice& p, const Subject& s, std::string_view family) {
  const Fit* f = fit_of(p.title);
  if (!f || std::find(f->kinds.begin(), f->kinds.end(), s.kind) == f->kinds.end()) return false;
  // Only the existence of a trigger counts here; the sentence itself is thrown away. Any change to
  // when trigger_of returns nothing therefore changes which cells exist, not just their wording.
  if (!trigger_of(*f, s, family)) return false;
  // The user asked for the thing itself, not for a text about it for someone else.
  if (f->output != Output::work && kind_words(s.kind, family).wanted) return false;
  // A message that still has to be written is written, not reviewed.
  if (kind_words(s.kind, family).wanted && reviews(p.title) &&
      holds_any(padded_lower(s.signal), {" needs to be", " need to be", " must be", " has to be", " needs to reach"}))
    return false;
  // "The contract needs to be checked" asks for the checking, so an "Explainer" or a drill about
  // the contract is refused. Methods with output plans are let through, because a plan can be part
  // of getting the action done.
  if ((f->output == Output::others || f->output == Output::people) && asks_for_action(s.signal)) return false;
  // Talking points are for something said aloud, not for a text that is sent.
  if (p.title == "Talking Points" && holds_any(padded_lower(s.noun), {"summary", "invite", "email", "message", "note",
                                                                     "letter", "post", "reply", "memo", "template",
                                                                     "comment", "proposal", "statement", "release"}))
    return false;
  // A description for readers who cannot see the image is what a describer hands back: it
  // takes only a trigger about publishing an image or its readers, not one that asks for
  // the image to be read, identified, extracted, compared or diagnosed.
  if (p.title == "Describer" && (!holds_any(padded_lower(s.signal), {"publish", "description", "listing", "website",
                                                                   "screen reader", "alt text", "caption", "accessib",
                                                                   "blind", "cannot see", "nobody understands"}) ||
                                 holds_any(padded_lower(s.signal), {"transcri", "identif", "extract", "compar",
                                                                   "evidence", "read"})))
    return false;
  if (f->needs.empty()) return true;
  std::string noun(s.noun);
  // The stems in fits() are in lower case, so the noun has to be as well: "Kubernetes" would
  // otherwise miss "kubernetes". No padding is needed, as the stems hold no spaces.
  for (char& c : noun) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view needs = f->needs;
  for (std::size_t at = 0; at < needs.size();) {
    auto end = needs.find(' ', at);
    if (end == std::string_view::npos) end = needs.size();
    // One stem is enough, and it may sit anywhere in the noun: "package dependencies" suits
    // "Upgrade Plan" through "package", and "dependenc" alone would do, for the singular and the
    // plural. Only the noun is searched, so the same word in the signal does not count.
    if (noun.find(needs.substr(at, end - at)) != std::string::npos) return true;
    at = end + 1;
  }
  // The row asks for certain things and the noun names none of them. "Upgrade Plan" ends here for
  // a "checkout page", although the kind and the trigger may both have suited.
  return false;
}

}  // namespace catgen
