// Automation: triggers, retries, integrations and agents.
#include <array>

#include "catgen.hpp"

namespace catgen {
namespace {

// Each row is positional: a noun phrase, a full sentence on what goes wrong, and a symptom clause
// that starts in lower case and has no full stop. The phrase is singular and carries no article,
// because the practice texts below supply one: "backup job" put into "Make sure the {n} can run
// twice" reads "Make sure the backup job can run twice". The size must follow the rows. A 53rd row
// without raising 52 does not compile, but a row removed without lowering it does, and leaves a
// value-initialised entry at the end.
constexpr std::array<Subject, 52> kSubjects{{
    {"cron schedule", "Jobs scheduled in local time run twice or not at all on the night the clocks change.", "a scheduled job skipped a run or ran twice around a clock change"},
    {"webhook handler", "Providers retry webhooks, so a handler that is not idempotent books the same order twice.", "duplicate records appear after a provider's webhook retries"},
    {"retry with backoff", "Retries without a cap or jitter synchronise clients into waves that keep a recovering service down.", "a service that recovers keeps falling over again under retry traffic"},
    {"idempotency key", "Without a key that survives the retry, the server cannot tell a repeat from a new request.", "a network time-out leaves the client unsure whether a payment went through"},
    {"dead letter queue", "Messages moved to a dead letter queue that nobody watches are simply lost more slowly.", "failed messages pile up somewhere nobody looks"},
    {"workflow orchestration", "Workflows chained by timers rather than completion events break whenever one step runs long.", "a multi-step process fails when one step is slower than usual"},
    {"ETL schedule", "Jobs that start at fixed times assume upstream data is ready and silently load yesterday's.", "reports sometimes show stale data after the morning load"},
    {"email automation rule", "Rules that fire on every matching event send the same person five emails in an hour.", "customers complain about receiving the same email several times"},
    {"spreadsheet macro", "Macros that only one person understands become critical infrastructure without anyone deciding so.", "a business process depends on a macro written by someone who has left"},
    {"no-code integration", "Integrations clicked together without version control cannot be reviewed, tested or rolled back.", "a change to an integration broke a process and nobody knows what changed"},
    {"API polling loop", "Polling too often burns rate limits; polling too rarely misses events.", "an integration keeps hitting rate limits while still missing updates"},
    {"rate limit handling", "Clients that ignore retry-after headers get blocked for longer.", "an automation is throttled by a third-party API"},
    {"data sync job", "Two-way sync without a conflict rule lets the last writer silently overwrite the other side.", "records change back after being edited in one of two systems"},
    {"CRM automation", "Automations that update records on every field change create loops between systems.", "records in the CRM update themselves in a loop"},
    {"chatbot handoff", "Bots that cannot hand over to a person with context make customers repeat themselves.", "customers escalate from the bot and have to start again"},
    {"AI agent task loop", "Agents without a step limit or a stop condition repeat actions and run up costs.", "an agent keeps repeating the same action without progress"},
    {"agent tool call", "Tool calls with loosely described arguments get filled with guesses that look plausible.", "an agent calls a tool with arguments it invented"},
    {"agent memory write", "Agents that save everything they see to memory fill it with noise and occasional secrets.", "an agent's saved notes contain irrelevant or sensitive text"},
    {"human approval step", "Approval requests without context get rubber-stamped or ignored.", "an automated process needs a person to approve risky actions"},
    {"deployment pipeline", "Pipelines that deploy on green tests but never check the running service promote broken releases.", "a deploy passed every check and still broke production"},
    {"infrastructure provisioning", "Resources created by hand drift from the code that is supposed to describe them.", "the real infrastructure no longer matches its definition"},
    {"alert routing", "Alerts sent to a shared channel are seen by everyone and handled by nobody.", "alerts fire but nobody responds"},
    {"on-call runbook automation", "Runbook steps that are always the same and always manual are waiting to be scripted.", "on-call engineers repeat the same manual fix every week"},
    {"backup job", "Backups reported as successful can still be empty, partial or unrestorable.", "nobody has restored from backup in over a year"},
    {"file watcher", "Watchers that react to every write event process half-written files.", "a job processes files before they are fully written"},
    {"event-driven trigger", "Triggers without deduplication fire once per duplicate event.", "the same event produces several runs of a workflow"},
    {"batch job window", "Batch jobs that grow with the data eventually run past their window and collide with the next one.", "the nightly batch now finishes after the morning starts"},
    {"queue worker pool", "Worker pools sized for average load fall behind at peak and never catch up.", "the queue backlog grows every afternoon"},
    {"scraper job", "Scrapers break silently when a page changes and keep saving empty results.", "a scraping job reports success but collects no data"},
    {"report generation job", "Reports generated on a schedule nobody reads cost compute and attention.", "several automated reports go out and nobody opens them"},
    {"invoice automation", "Automated invoices with wrong data reach customers faster than a person can catch them.", "customers received incorrect invoices from an automated run"},
    {"onboarding automation", "Account setup scripts that fail halfway leave new users with partial access.", "new employees start without access to the tools they need"},
    {"offboarding automation", "Access left open after someone leaves is a security hole and a compliance finding.", "a leaver still had access weeks after departing"},
    {"ticket routing rule", "Rules that route by keyword send tickets to the wrong team whenever customers use different words.", "tickets bounce between teams before reaching the right one"},
    {"status page update", "Status pages updated by hand lag the incident and lose customer trust.", "the status page said all systems operational during an outage"},
    {"feature flag automation", "Flags flipped automatically on metrics can oscillate when the metric is noisy.", "an automatic rollback keeps switching a feature on and off"},
    {"database maintenance job", "Vacuum, reindex and archive jobs that nobody monitors stop running without anyone noticing.", "database performance degrades gradually over months"},
    {"log rotation", "Logs that are never rotated fill disks at the worst moment.", "a server ran out of disk space because of log files"},
    {"certificate renewal", "Certificates renewed by a job that fails silently expire in production.", "a certificate expired and took a service down"},
    {"dependency update bot", "Update bots that open hundreds of pull requests get ignored, including for security fixes.", "automated dependency updates pile up unmerged"},
    {"test automation suite", "Automated tests that nobody maintains go red and get disabled one by one.", "more and more automated tests are skipped"},
    {"robotic process automation", "Bots that click through interfaces break every time the interface changes.", "a desktop automation breaks after a software update"},
    {"approval workflow", "Approvals that wait for someone on holiday stall everything behind them.", "requests sit pending for days waiting for one approver"},
    {"notification fan-out", "Sending one event to many channels multiplies every bug by the number of channels.", "one event produced notifications in every channel several times"},
    {"integration test environment", "Shared test environments break when one team's automation leaves bad data.", "automated tests fail because of data another team created"},
    {"secrets injection in pipelines", "Secrets exposed to every step of a pipeline are exposed to every tool it runs.", "a pipeline gives all its steps access to all its credentials"},
    {"data pipeline retry", "Retrying a pipeline step that already wrote partial output duplicates data.", "a rerun of a failed pipeline doubled some rows"},
    {"scheduled report email", "Reports that email large attachments to many people leak data and clog inboxes.", "a scheduled report goes to a large distribution list"},
    {"agent handoff between tools", "When one agent passes work to another without its context, the second repeats or undoes the first.", "two automated agents work on the same task and conflict"},
    {"automation ownership", "Automations without an owner keep running long after the process they served has changed.", "nobody knows who owns a running automation"},
    {"job failure alert", "Alerts on every failure train people to mute them; no alerts let failures go unseen.", "job failure alerts are either constant or absent"},
    {"time-out setting", "Time-outs set too long hold resources for dead requests; too short, they kill slow but healthy work.", "requests fail with time-outs during normal slowdowns"},
}};

// A row runs: title, lower-case hyphenated key, seven texts, then three short imperative steps.
// The marker {n} stands in the first, second and fourth texts, each time after "the", so a subject
// phrase fits without further grammar. The fourth is a clause opening with "before" or "when" and
// takes no full stop. The seventh is a verb phrase left open for an object: "Plan monitoring for"
// can be followed by "log rotation", and a full stop would close it too early. Five rows against
// 52 subjects allow 260 pairs, so wording that suits only one kind of automation would misfit many
// of them.
constexpr std::array<Practice, 5> kPractices{{
    {"Idempotency Review", "idempotency",
     "Make sure the {n} can run twice without doing anything twice.",
     "Checks the {n} for side effects that repeat on a retry or a duplicate trigger, and proposes keys, guards or upserts that make each effect happen once.",
     "It lists every side effect, asks what happens if the step runs again after each one, and adds a guard wherever the answer is a duplicate.",
     "before retries or duplicate events are allowed to reach the {n}",
     "It produces a list of side effects with their duplicate risk and the guard that prevents each one.",
     "Run the same input twice in a test environment; the second run must leave no new side effects.",
     "Remove duplicate side effects from",
     {"List every side effect", "Add keys or guards against duplicates", "Test with a repeated input"}},
    {"Failure Mode Map", "failure-modes",
     "Map how the {n} fails and what happens to the work in flight when it does.",
     "Enumerates the ways the {n} can fail (time-out, partial write, crash, bad input, dependency down) and states what happens to in-flight work for each.",
     "It walks one unit of work through the automation and asks at each step what happens if the process dies right there.",
     "before the {n} is trusted to run without someone watching",
     "It produces a failure mode table with detection, impact, recovery and the change that makes each one safe.",
     "Kill the process at two points mid-run in a test environment and check that recovery matches the table.",
     "Map the failure modes of",
     {"Enumerate failure points", "State what happens to in-flight work", "Define recovery for each failure"}},
    {"Monitoring Plan", "monitoring",
     "Decide what to watch on the {n} so that a silent failure becomes a loud one.",
     "Defines monitoring for the {n}: the signal that shows it ran, the signal that shows it did the right thing, and who is told when either is missing.",
     "It monitors outcomes as well as execution, alerts on absence as well as errors, and routes each alert to one owner.",
     "when the {n} could stop working without anyone noticing for days",
     "It produces a monitoring plan with signals, thresholds, alert owners and the check for a run that never happened.",
     "Disable the automation briefly in a safe environment; the monitoring must notice within the stated time.",
     "Plan monitoring for",
     {"Monitor outcomes, not only execution", "Alert on missing runs", "Route every alert to one owner"}},
    {"Automation Spec", "automation-spec",
     "Specify the {n} completely: trigger, inputs, steps, outputs, limits and owner.",
     "Writes a spec for the {n}: what triggers it, what it reads, what it changes, its limits, its failure behaviour and its owner.",
     "It writes the trigger and the stop condition first, then the steps, and states every external system the automation touches.",
     "before the {n} is built or handed to someone else to maintain",
     "It produces a spec with trigger, inputs, steps, outputs, limits, failure behaviour, owner and a test case.",
     "Someone new should be able to predict from that spec alone what the automation does with the test case.",
     "Specify",
     {"Define trigger and stop condition", "List every external system touched", "Name an owner"}},
    {"Dry Run", "dry-run",
     "Run the {n} in a mode that shows every action it would take without taking any.",
     "Designs a dry-run mode for the {n} that performs all reads and decisions, logs the writes it would make, and changes nothing.",
     "It separates deciding from doing in the code path, then makes doing switchable, and compares the dry-run log with a real run.",
     "before the {n} touches real data for the first time or after a major change",
     "It produces a dry-run report listing every intended action with its target and the reason for it.",
     "Compare the dry-run report with the actions of a real run on the same input; any difference means the dry run is lying.",
     "Dry-run",
     {"Separate deciding from doing", "Log every intended write", "Compare dry-run output with a real run"}},
}};

// These phrases carry no {n} marker and name no subject or practice, so each one has to hold for
// the whole family. They are imperatives without a full stop, in the same style as the three steps
// that end each practice row. One pair of braces is enough here because the elements are plain
// literals; the two tables above need the second pair, since with one the first braced row would
// be taken for the whole inner array. Dropping a phrase without lowering the 6 still compiles and
// leaves an empty string_view in last place.
constexpr std::array<std::string_view, 6> kCaps{
    "Make steps safe to retry", "Alert a named owner on failure",
    "Stop before irreversible actions", "Log inputs and outcomes of every run",
    "Respect rate limits and budgets", "Support a dry-run mode",
};

// Gathers the three tables under the family name, and so has to stand after them. The name should
// stay equal to this file's base name: imported_source("automation") formats the path
// "tools/catgen/words/automation.cpp", and renaming only the string or only the file would make
// that path point nowhere. The tables are constexpr, so they are ready before this object is
// initialised, whatever its own initialisation needs. The unnamed namespace gives all four names
// internal linkage, so another source file can define its own kSubjects or kWords without a clash
// at link time.
const FamilyWords kWords{"automation", kSubjects, kPractices, kCaps};

}  // namespace

// The only way to reach the tables from another source file, since everything above has internal
// linkage. It returns a reference to the one kWords object, so repeated calls yield the same
// address and build nothing; the object lasts until static destruction at program exit, and a
// caller may keep the reference until then without owning it. Bind the result to a const
// reference, because plain auto would copy the FamilyWords object. Call it once main has started:
// the order of dynamic initialisation between source files is not fixed, so another file's static
// initialiser cannot count on kWords being ready.
const FamilyWords& automation_words() { return kWords; }

}  // namespace catgen
