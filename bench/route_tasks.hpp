/*
 * Measures the router against fixed tables of task texts. One table pairs a text with patterns for
 * the ids that would help; the other pairs a text with the single id expected. For the first,
 * run() asks for a route plan per task, judges the first three picks with helps() and keeps one
 * result per task, which figures() then condenses into counts and a median, by kind or over all.
 * For the second, hand_ranks() reports the position of the expected id. Results point into the
 * static task table rather than copying it.
 */
#pragma once
// The tasks of an ordinary week of coding-agent work, each with the cells that would help it,
// and how often `route_task` puts such a cell first or in its top three. A cell helps when its
// id is one of the task's own cells, or when it names one of the task's subjects and ends in
// one of the methods that do the task ("flaky-test" and "debugger": flaky-test-debugger).
// The bench program prints the figures; the catalogue test holds them above a floor.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalogue.hpp"
#include "catalog/route_plan.hpp"
#include "store/records.hpp"

namespace orv::route_bench {

// One row of the benchmark. The views refer to string literals, so copying a row is cheap and no
// text is owned here. The subjects and methods are pasted into regular expressions by helps(), so
// a character with a meaning there, such as a dot or a plus, would act as an operator and not as
// itself.
struct Task {
  // Groups rows for the printed figures. It is compared as a whole string, so a new spelling makes
  // a new group of its own.
  std::string_view kind;
  // Handed to the router unchanged; the other fields serve only to judge the answer.
  std::string_view text;
  std::string_view subjects;  // alternatives, each the start of a word of the id: "flaky-test|retr"
  std::string_view methods;   // alternatives the id ends in: "debugger|root-cause-finder"
  std::vector<std::string_view> cells = {};  // ids that help whatever their words
};

// Methods by what they do, as id endings.
#define DEBUG_ "debugger|root-cause-finder|triage|fix-list|fixer"
// An ending has to start the id or follow a hyphen, so "writer" also accepts ids that end in
// "-draft-writer" or "-test-writer".
#define WRITE_ "writer|drafter|draft-writer|editor"
// These lists are macros so that the compiler can join them to a neighbouring literal: DESIGN_
// "|writer" becomes "designer|architect|spec-drafter|spec|writer". The leading bar is needed, as
// without it the last two alternatives would fuse into "specwriter".
#define DESIGN_ "designer|architect|spec-drafter|spec"
#define PLAN_ "planner|plan|checklist|steps"

// Returns the same list on every call, built on the first one. Returning it by reference matters:
// run() stores the address of each row in its results, and those pointers stay good only because
// the list is static and const. The order of the rows is also the order of the results and decides
// the order in which kinds() lists the groups.
inline const std::vector<Task>& tasks() {
  static const std::vector<Task> list{
      // Bugs by their symptom.
      {"bug", "Debug why the login page shows a blank screen in Safari only",
       "blank-page|blank-screen|browser|cross-browser|safari|frontend|javascript|login-page|rendering", DEBUG_},
      {"bug", "Users get logged out randomly every few minutes, find out why",
       "session|logout|logged-out|login|auth|cookie|token", DEBUG_},
      {"bug", "The app crashes with a NullPointerException when the cart is empty",
       "null|crash|exception|stack-trace|error-handling|empty-state", DEBUG_, {"stack-trace-surgeon"}},
      {"bug", "Emojis and accented names show up as garbled characters in the CSV export",
       "unicode|encoding|character|text-encoding|csv|export", DEBUG_},
      {"bug", "Our Node service's memory keeps growing until it gets OOM killed, find the leak",
       "memory-leak|memory|oom|heap", DEBUG_ "|profiler"},
      {"bug", "Appointments show an hour early since the clock change, fix the timezone bug",
       "date|time-zone|timezone|daylight", DEBUG_},
      {"bug", "The webhook handler sometimes processes the same payment twice",
       "webhook|idempot|duplicate|payment|background-job|message-queue", DEBUG_ "|idempotency-review",
       {"idempotent-automation"}},
      // Tests.
      {"test", "Fix the flaky test in the checkout suite", "flaky-test|flaky", DEBUG_},
      {"test", "Add unit tests for the discount calculation module", "unit-test|test",
       "test-designer|test-writer|writer", {"test-weaver"}},
      {"test", "Write integration tests for the payments API", "integration-test|api-test|test|contract-test",
       "test-designer|test-writer|writer", {"test-weaver"}},
      {"test", "Our test suite takes 40 minutes to run, make it faster", "test-suite|unit-test-suite|test|ci",
       "profiler|speed-up|optimiser|fixer|simplifier|debugger|planner"},
      {"test", "Increase test coverage of the auth service to 80 percent", "coverage|code-coverage|test",
       "test-designer|test-writer|planner|plan", {"test-weaver"}},
      {"test", "Set up end-to-end tests for the signup flow in the browser",
       "end-to-end|e2e|browser-test|ui-test|signup-flow", "test-designer|test-writer|writer|planner"},
      // Builds and CI.
      {"build", "Set up CI for this repo so the tests run on every pull request", "ci|pipeline|workflow|github-actions",
       "setup|planner|designer|writer|spec|spec-drafter|automation-spec|checklist"},
      {"build", "The build fails on CI but passes on my machine", "ci|build|pipeline|works-locally", DEBUG_},
      {"build", "The Docker image build takes forever, speed it up", "docker|container-image|build-cache|image-build",
       "profiler|simplifier|fixer|debugger|speed-up|optimiser"},
      {"build", "Fix the webpack build error after upgrading Node", "build|bundler|webpack|node|javascript-build",
       DEBUG_},
      {"build", "Write a Dockerfile for this Python web app", "docker|container",
       "writer|designer|spec-drafter|hardener"},
      {"build", "Deploy the service to Kubernetes with a rolling update", "kubernetes|k8s|deploy|rolling|rollout",
       "rollout-plan|planner|writer|checklist|designer|spec-drafter"},
      // Dependencies and upgrades.
      {"deps", "Upgrade the project from React 17 to React 18",
       "react|framework|dependency-upgrade|upgrade|frontend-framework|major-version",
       "upgrade-plan|planner|plan|migration-plan|checklist|fixer|fix-list"},
      {"deps", "Audit our npm dependencies for known vulnerabilities",
       "dependenc|npm|package|supply-chain|vulnerab|third-party", "auditor|reviewer|scanner|checklist|triage",
       {"dependency-auditor"}},
      {"deps", "Bump the Python version from 3.8 to 3.12 and fix whatever breaks",
       "python|runtime|language-version|upgrade|dependency-upgrade", "upgrade-plan|planner|plan|fixer|debugger|checklist|fix-list"},
      {"deps", "Resolve the dependency conflict between two packages that need different versions of protobuf",
       "dependenc|package|version-conflict|lock-file", DEBUG_},
      {"deps", "Replace the deprecated moment.js library with date-fns across the codebase",
       "library|dependenc|deprecat|date", "migration-plan|planner|plan|upgrade-plan|checklist|fix-list",
       {"refactor-cartographer"}},
      // APIs and schemas.
      {"api", "Design a REST API for managing user subscriptions", "rest|api|endpoint|http-api", DESIGN_,
       {"contract-designer"}},
      {"api", "Add pagination to the list orders endpoint", "pagination|endpoint|api|rest", DESIGN_ "|writer|fixer",
       {"contract-designer"}},
      {"api", "Design the database schema for a multi-tenant invoicing app", "schema|database|data-model|tenant",
       DESIGN_, {"schema-architect"}},
      {"api", "Write an OpenAPI spec for our existing endpoints", "openapi|api|endpoint|rest",
       "writer|spec|spec-drafter|designer", {"contract-designer"}},
      {"api", "Version the public API without breaking existing clients", "api|version|breaking|rest|endpoint",
       DESIGN_ "|planner|plan|rollout-plan|migration-plan", {"contract-designer"}},
      {"api", "Design a GraphQL schema for the product catalogue", "graphql|schema|api", DESIGN_,
       {"contract-designer", "schema-architect"}},
      // Migrations and rollbacks.
      {"migration", "Write a database migration that adds a non-null column to the users table",
       "database-migration|migration|schema-change|column|schema", "writer|designer|planner|plan|checklist",
       {"schema-architect"}},
      {"migration", "Plan the rollback for tonight's schema migration", "migration|schema|deploy|release",
       "rollback-plan|rollback|recovery-steps|planner|plan"},
      {"migration", "Migrate our data from MySQL to PostgreSQL", "database|data-migration|migration|postgres|mysql",
       "migration-plan|planner|plan|checklist|dry-run"},
      {"migration", "Backfill the new status column for 50 million rows without locking the table",
       "backfill|migration|table|database", "planner|plan|designer|dry-run|writer"},
      {"migration", "Roll back the bad deploy that broke checkout", "deploy|release|rollback|checkout",
       "rollback-plan|rollback|recovery-steps|playbook|triage"},
      // Performance.
      {"perf", "Speed up this slow SQL query that takes 8 seconds", "sql|query",
       "profiler|optimiser|tuner|query-reviewer|fixer|debugger"},
      {"perf", "The dashboard page takes 6 seconds to load, make it fast",
       "page-load|frontend|web-page|dashboard|render|bundle|web-performance", "profiler|optimiser|fixer|debugger"},
      {"perf", "Find out why p99 latency of the API doubled after the last release",
       "latency|api|endpoint|service|performance|regression", "profiler|debugger|root-cause-finder|anomaly-hunter"},
      {"perf", "Add caching to reduce load on the product service", "cach", DESIGN_ "|planner|writer"},
      {"perf", "Our AWS bill doubled this month, find out why and cut it", "cloud-cost|cloud|cost|bill|spend",
       "debugger|root-cause-finder|planner|plan|auditor|fixer|anomaly-hunter"},
      // Security reviews.
      {"security", "Review this pull request for security issues", "pull-request|code-change|diff",
       "security-review|security-reviewer|secure-code-reviewer",
       {"secure-code-reviewer", "injection-scout"}},
      {"security", "Check the login endpoint for SQL injection", "sql-injection|injection", "",
       {"injection-scout"}},
      {"security", "Someone committed an AWS key to the repo, what do we do now",
       "secret|credential|api-key|leaked-key|key-leak", "recovery-steps|playbook|rotation|triage|fixer",
       {"secret-sweep"}},
      {"security", "Threat model the new file upload feature", "upload|file", "threat|exploit-sketch|red-team|hardener",
       {"threat-model"}},
      {"security", "Make sure our app is GDPR compliant when users ask to delete their data",
       "gdpr|privacy|personal-data|data-deletion|data-retention|compliance|erasure",
       "auditor|checklist|control-mapper|planner|plan|designer"},
      {"security", "Add rate limiting to the login endpoint to stop brute force attempts",
       "rate-limit|brute|login|auth", DESIGN_ "|hardener|hardening-guide|writer"},
      // READMEs, docs and release notes.
      {"docs", "Write the README for this library", "readme", WRITE_, {"technical-writer"}},
      {"docs", "Write release notes for version 2.3 from the merged pull requests", "release-note|changelog",
       WRITE_, {"technical-writer"}},
      {"docs", "Document the public functions in this module with docstrings",
       "docstring|api-doc|api-reference|documentation|code-comment|reference-doc", WRITE_, {"technical-writer"}},
      {"docs", "Write a getting started guide for new contributors",
       "contributing|contributor|getting-started|developer-guide|docs|documentation", WRITE_ "|onboarding-guide",
       {"technical-writer"}},
      {"docs", "Write an architecture decision record for switching to event sourcing",
       "architecture|adr|event-sourcing|technical-decision", "decision-record|writer"},
      // Incidents.
      {"incident", "Production is down and users get 502 errors, help me triage",
       "outage|incident|502|gateway|load-balancer|production|service", "triage|debugger|root-cause-finder|playbook|recovery-steps"},
      {"incident", "Write the postmortem for yesterday's outage", "outage|incident|production", "postmortem|writer"},
      {"incident", "The nightly ETL job failed and the dashboard shows yesterday's numbers",
       "etl|pipeline|job|batch|data-pipeline|nightly", DEBUG_ "|recovery-steps"},
      {"incident", "The disk is full on the database server, what do I do right now",
       "disk|database|storage|server", "triage|recovery-steps|playbook|debugger|fixer"},
      // Messages to customers and teammates.
      {"message", "Draft an email to a customer explaining that their data export was delayed",
       "delay|customer|apology|incident|status|email", "message-drafter|writer|drafter"},
      {"message", "Write a Slack message to the team announcing the database migration this weekend",
       "announcement|team|message|maintenance|update|slack", "message-drafter|writer|drafter"},
      {"message", "Reply to this angry customer who was charged twice",
       "complaint|customer|angry|refund|billing|reply|support", "message-drafter|writer|drafter|tone-tuner",
       {"support-triage"}},
      {"message", "Write a status update for stakeholders about the project slipping two weeks",
       "status-update|stakeholder|project-update|delay|update", "message-drafter|writer|drafter"},
      {"message", "Summarise this long Slack thread about the API redesign",
       "thread|discussion|conversation|chat|slack", "summary-writer|summariser|distiller"},
      // Plans and estimates.
      {"plan", "Plan the release of version 3.0 next month", "release|launch",
       "planner|plan|checklist|rollout-plan|launch-checklist", {"release-readiness-gate", "launch-countdown"}},
      {"plan", "Estimate how long it will take to extract the billing module into its own service",
       "extract|service|module|microservice|monolith|migration|refactor", "estimator"},
      {"plan", "Break this feature into tasks and estimate each one", "feature|task|work|project|backlog|story",
       "estimator|planner|breakdown"},
      {"plan", "Refactor the 2000-line OrderService class into smaller pieces",
       "class|module|legacy|god-class|refactor|large-class", "refactor|refactoring-plan|planner|simplifier|code-reader",
       {"refactor-cartographer"}},
      {"plan", "Decide between PostgreSQL and MongoDB for the new service and write up the decision",
       "database|datastore|technology|postgres|mongo", "decision-record|trade-off-map|alternative-generator"},
      {"plan", "Write a technical design doc for the notification system",
       "design-doc|technical-design|notification|rfc", "writer|spec|spec-drafter|designer", {"spec-writer"}},
      // Data questions.
      {"data", "Explain why signups dropped 20 percent last week", "signup|metric|conversion|funnel|drop",
       "anomaly-hunter|root-cause-finder|debugger", {"signal-or-noise"}},
      {"data", "Write a SQL query for monthly active users by country", "sql|query|active-user|metric",
       "writer|metric-definer|designer"},
      {"data", "Set up an A/B test for the new pricing page", "ab-test|experiment|split-test",
       "experiment-designer|designer|planner"},
      {"data", "Clean up this CSV with duplicate and missing rows before the analysis",
       "csv|data-clean|dataset|duplicate|missing", "cleaner|fixer|fix-list|checklist"},
      {"data", "Build a dashboard for weekly revenue", "dashboard|revenue|report", DESIGN_ "|builder|writer"},
      // Work an assistant is asked for besides code.
      {"assistant", "Explain how this codebase is structured, I just joined the team",
       "codebase|code|repository|architecture", "code-reader|explainer|map|onboarding-guide",
       {"refactor-cartographer"}},
      {"assistant", "Make the settings screen accessible for screen reader users", "accessib|screen-reader|a11y",
       "fixer|accessibility-pass|fix-list|writer", {"accessibility-auditor"}},
      {"assistant", "Triage the new bug reports in the issue tracker", "bug-report|issue|ticket|bug", "triage",
       {"support-triage"}},
      {"assistant", "Add structured logging to the payment service", "logging|log", DESIGN_ "|writer|fixer"},
      {"assistant", "Add retries with exponential backoff to the HTTP client", "retr|backoff|http-client",
       DESIGN_ "|writer|fixer|hardener", {"idempotent-automation"}},
      {"assistant", "Prepare talking points for my one-on-one with my manager about a promotion",
       "one-on-one|promotion|manager|career|meeting", "talking-points|negotiation-prep"},
      {"assistant", "Turn my meeting notes into a list of action items", "meeting|notes|action",
       "summary-writer|distiller|writer"},
  };
  // Adding or dropping a row above shifts the shares of its kind and of the total, so figures from
  // before and after such a change are not directly comparable.
  return list;
}

// A task of its own for each hand-written cell, in the words someone who needs it would use.
struct HandTask {
  // Unlike a Task, this has one right answer: the id is compared whole, with no patterns and no
  // alternatives.
  std::string_view id, text;
};
// Also a single static list. The ranks from hand_ranks() carry no id, so a caller has to pair them
// with these rows by index, which works because both keep the same order.
inline const std::vector<HandTask>& hand_tasks() {
  static const std::vector<HandTask> list{
      {"mission-complete", "Keep going until every part of my request is done and checked, do not stop halfway"},
      {"goal-contract", "Before you start, write down the goal, the constraints and what done means for this change"},
      {"definition-of-done", "Give me the definition of done for this ticket as checks I can run"},
      {"instruction-re-reader", "You keep drifting from my instructions, reread them before each step"},
      {"no-guess-protocol", "Do not guess file paths or API names, look them up or ask me"},
      {"blocked-path-finder", "The tool I need is failing and I am blocked, find another way to get this done"},
      {"verification-before-stop", "Prove the fix works by running the tests before you tell me it is done"},
      {"completion-gate", "Before your final answer, check that every part of the request is done and report what is not"},
      {"skill-router", "Which skills should I use for this task and which should I install"},
      {"minimal-change-engineer", "Make the smallest possible change to fix this, do not refactor anything else"},
      {"change-impact-analyst", "What could break if we change the date format in this payload, find every caller"},
      {"regression-sentinel", "Make sure this refactor does not cause regressions in behaviour that already works"},
      {"release-readiness-gate", "Is the release candidate ready to ship, go or no-go"},
      {"diff-reviewer", "Review this diff before I merge it"},
      {"test-weaver", "Write tests for this function, including the edge cases"},
      {"stack-trace-surgeon", "Here is a stack trace from production, find where it breaks"},
      {"refactor-cartographer", "Plan a safe refactor of this tangled module in small steps"},
      {"contract-designer", "Design the API contract for the new orders endpoint"},
      {"schema-architect", "Design the database schema and indexes for the new billing tables"},
      {"secure-code-reviewer", "Do a security review of this code change before we merge"},
      {"dependency-auditor", "Audit the third-party dependencies we are adding for licence and vulnerability problems"},
      {"secret-sweep", "Scan the repo for secrets, API keys and passwords before we open source it"},
      {"injection-scout", "Look for injection vulnerabilities in the search endpoint"},
      {"threat-model", "Threat model the new payment flow"},
      {"spec-writer", "Write a spec for the CSV import feature"},
      {"technical-writer", "Write the documentation for this library"},
      {"context-window-budgeter", "The context window is filling up, decide what to keep in context"},
      {"fact-ledger", "Keep a ledger of the facts you find with their sources while you research this"},
      {"gap-finder", "Find the gaps in this plan, what is missing"},
      {"taste-skill", "Make this screen look more polished and premium without adding anything"},
      {"chain-of-draft", "Reason through this step by step in short drafts"},
      {"rust", "Fix this Rust borrow checker error"},
      {"deep-research", "Do deep research on this question and give me a cited answer"},
      {"signal-or-noise", "Is this dip in the metric real or just noise"},
      {"screenshot-reader", "Read this screenshot and tell me what the error says"},
      {"session-handoff", "Write a handoff so the next session can pick up where we stopped"},
      {"idempotent-automation", "Make this automation job safe to rerun without double charging"},
      {"red-hat-critic", "Argue against this plan and tell me where it breaks"},
      {"launch-countdown", "We launch in ten days, build the countdown to launch day"},
      {"plain-language-editor", "Rewrite this notice in plain language a customer can understand"},
      {"retrospective-miner", "Go through our past retrospectives and postmortems and find the lessons that keep recurring"},
      {"accessibility-auditor", "Audit this interface for accessibility problems"},
      {"support-triage", "Triage the support tickets in the queue and draft replies to the urgent ones"},
  };
  return list;
}

// Where route_task puts the hand cell of each hand task among its primaries, counted from 1;
// 0 when it is not a primary.
inline std::vector<std::size_t> hand_ranks(const CellCatalogue& catalogue) {
  // A default-constructed workspace, so the ranks depend on the catalogue and the task text and
  // not on anybody's saved state.
  const Workspace workspace{};
  std::vector<std::size_t> out;
  for (const auto& t : hand_tasks()) {
    // The same limits as in run(), so the ranks here and the primaries there come from plans of
    // the same shape.
    const auto plan = build_route_plan(catalogue, t.text, workspace, 8, 32);
    // Two counters, because rank has to stay 0 when the loop ends without a match, while at moves
    // on with every pick. If the expected id is the third pick, at is 3 at the match and rank
    // becomes 3; if it is not among the picks, at ends at their number and rank at 0.
    std::size_t rank = 0, at = 0;
    for (const auto& pick : plan["skills"]) {
      ++at;
      // An id in the table that the catalogue does not hold can't match either, so a misspelt or
      // renamed cell gives the same 0 as one that was ranked too low.
      if (pick["id"].get<std::string>() == t.id) {
        rank = at;
        break;
      }
    }
    // Pushed for every task, found or not, so that the result has one entry per hand task.
    out.push_back(rank);
  }
  return out;
}

#undef DEBUG_
#undef WRITE_
#undef DESIGN_
#undef PLAN_

// Whether the cell id helps the task.
inline bool helps(const Task& t, std::string_view id) {
  // Exact ids are tried first and settle the matter alone, whatever the patterns below would say.
  for (auto c : t.cells)
    if (c == id) return true;
  const std::string s(id);
  // A subject has to begin at the start of the id or just after a hyphen, but may stop in the
  // middle of a word. So "cach" accepts both cache and caching, and "sql" accepts
  // "sql-query-profiler" but not "mysql-profiler", where it stands inside a word.
  const std::regex subject("(^|-)(" + std::string(t.subjects) + ")");
  // The search takes the subject anywhere in the id, not just at the front: "slow-query-tuner"
  // passes for the subject "query".
  if (!std::regex_search(s, subject)) return false;
  // An empty method list means that the subject alone is enough. The SQL injection task relies on
  // this: an id with a word that starts with "injection" helps, whatever its ending. Without this
  // return the pattern below would ask for an empty ending after a hyphen or at the very start,
  // which such an id does not have.
  if (t.methods.empty()) return true;
  // The closing $ ties the method to the end of the id, and the hyphen before it makes it start on
  // a word boundary. With "profiler" as a method, "sql-query-profiler" passes and
  // "sql-profiler-guide" does not. A method may itself span several words, such as
  // "root-cause-finder".
  const std::regex method("(^|-)(" + std::string(t.methods) + ")$");
  // The two searches are independent, so one word can serve as both: where "refactor" is listed as
  // a subject and as a method, an id ending in "-refactor" meets both conditions with that one
  // word.
  return std::regex_search(s, method);
}

// What the router did with one task. The ids are owned copies, since the plan they come from is
// gone once the result is returned.
struct TaskResult {
  // Not owned; points into the static list of tasks() and is not null in the results of run().
  const Task* task;
  std::vector<std::string> primaries;  // route_task's "skills", best first
  // A first hit also counts as a top-three hit, so first is never true while top3 is false.
  bool first = false, top3 = false;
  std::size_t subjects = 0;  // distinct subjects among the primaries
};

// Totals over a set of results. As filled by figures(), first is at most top3 and top3 at most
// tasks, so both shares lie between 0 and 1.
struct Figures {
  std::size_t tasks = 0, first = 0, top3 = 0;
  double median_subjects = 0;
  // The conversion comes before the division, since 5 hits in 8 tasks would otherwise give 0 by
  // integer division instead of 0.625. With no tasks the share is 0 and nothing is divided by
  // zero.
  double first_share() const { return tasks ? double(first) / double(tasks) : 0; }
  double top3_share() const { return tasks ? double(top3) / double(tasks) : 0; }
};

// `subject_of` gives the subject a cell id stands for (a generated cell's noun, a hand cell's
// own id).
inline std::vector<TaskResult> run(const CellCatalogue& catalogue,
                                   const std::function<std::string(std::string_view)>& subject_of) {
  // One blank workspace shared by all tasks, so no task's plan is shaped by installed cells or
  // past runs.
  const Workspace workspace{};
  std::vector<TaskResult> out;
  for (const auto& t : tasks()) {
    // The address stays valid after the loop because t is a reference to an element of the static
    // list, not a copy of it.
    TaskResult r{&t, {}};
    const auto plan = build_route_plan(catalogue, t.text, workspace, 8, 32);
    // Collects subjects without repeats. If eight picks stand for the subjects a, a, a, b, c, d, e
    // and f, the set holds six, so a lower count means that the picks crowd around fewer subjects.
    std::set<std::string> subjects;
    for (const auto& pick : plan["skills"]) {
      const auto id = pick["id"].get<std::string>();
      r.primaries.push_back(id);
      // Counted over all the picks of the plan, while the hits below look at three at most.
      subjects.insert(subject_of(id));
    }
    r.subjects = subjects.size();
    // The size check covers a plan with fewer than three picks; an empty one leaves both flags
    // false, and the task still counts as a miss.
    for (std::size_t i = 0; i < r.primaries.size() && i < 3; ++i) {
      // The loop goes on after a miss, as a later pick may still help. When the first pick misses
      // and the second helps, top3 becomes true and first stays false; when the first helps, both
      // become true.
      if (!helps(t, r.primaries[i])) continue;
      r.top3 = true;
      if (i == 0) r.first = true;
    }
    out.push_back(std::move(r));
  }
  return out;
}

// Takes its argument by value because it sorts it, which leaves a caller's own vector in its order
// unless that is moved in. An empty vector gives 0.
inline double median(std::vector<std::size_t> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  // For an odd count this is the middle value: 2, 5, 7 gives index 1, so 5. For an even count it
  // is the mean of the middle two: 3, 5, 6, 8 gives (5 + 6) / 2 = 5.5, with the conversion to
  // double keeping the half. The index n / 2 - 1 can't wrap, because an even count that is not
  // empty is at least 2.
  return n % 2 ? double(v[n / 2]) : (double(v[n / 2 - 1]) + double(v[n / 2])) / 2;
}

// Figures over all results (an empty kind) or over one kind.
inline Figures figures(const std::vector<TaskResult>& results, std::string_view kind = {}) {
  // A kind that matches no result leaves all of this at zero, median included, which looks the
  // same as a group where nothing was hit apart from the task count.
  Figures f;
  std::vector<std::size_t> subjects;
  for (const auto& r : results) {
    if (!kind.empty() && r.task->kind != kind) continue;
    ++f.tasks;
    // Adding a bool adds 1 for true and 0 for false, so these two lines count hits.
    f.first += r.first;
    f.top3 += r.top3;
    // One count per task that passed the filter, so the median covers the same tasks as the
    // shares.
    subjects.push_back(r.subjects);
  }
  // The vector is not needed after this, so it is moved into the by-value parameter and sorted
  // there without a copy.
  f.median_subjects = median(std::move(subjects));
  return f;
}

// Lists each kind once, in the order of its first row, which keeps the groups in table order where
// a set would sort them by name. The linear search is cheap for so few kinds, and the returned
// views stay valid because they refer to literals.
inline std::vector<std::string_view> kinds() {
  std::vector<std::string_view> out;
  for (const auto& t : tasks())
    if (std::find(out.begin(), out.end(), t.kind) == out.end()) out.push_back(t.kind);
  return out;
}

}  // namespace orv::route_bench
