// Engineering: code, tests, builds and the systems they run on.
#include <array>

#include "catgen.hpp"

namespace catgen {
namespace {

// Names start in lower case unless the first word is a proper name or an abbreviation, as in "Rust
// lifetime annotation" or "SQL query plan", because they are worded for the middle of a sentence.
// Code that changes their case should not flatten those capitals. "C++ move semantics" is the one
// name here with characters other than letters and spaces, so anything that derives an identifier
// from a name must decide what to do with the plus signs; dropping them leaves "C move semantics".
// Many symptom clauses join two signs with "or", so they still need to read as one condition after
// a word such as "when".
constexpr std::array<Subject, 52> kSubjects{{
    {"pull request description", "A description that only restates the diff leaves the reviewer to reverse-engineer the intent, the risk and the test plan.", "reviewers keep asking what a change is for and how it was tested"},
    {"flaky test", "A test that fails one run in twenty teaches the team to press retry, and the day it catches a real bug nobody believes it.", "the same test fails on one run and passes on the next without a code change"},
    {"retry policy", "Retries without jitter, a cap and a budget turn one slow dependency into a self-inflicted outage.", "one slow dependency already pushes the error rate of its callers up"},
    {"database migration", "A migration that rewrites a large table under a lock stalls every write behind it, and a migration without a reverse step makes a bad deploy permanent.", "a schema change has to ship without downtime on a table that is written every second"},
    {"feature flag", "Flags that outlive their rollout multiply the code paths nobody tests and hide dead code behind a condition nobody remembers.", "the codebase carries flags whose owners have left and whose default nobody dares change"},
    {"CI pipeline", "A slow or unreliable pipeline taxes every change, and the team starts merging around it.", "the pipeline takes longer than the change it verifies and fails for reasons unrelated to the code"},
    {"API pagination", "Offset pagination skips and repeats rows when data changes between pages, and unbounded page sizes let one client exhaust the database.", "clients report missing or duplicated items when paging through a large collection"},
    {"error handling path", "The error path runs rarely, so it is the least tested code in the system and the code that runs when things are already going wrong.", "a failure in production produced a stack trace nobody could act on, or no log line at all"},
    {"caching layer", "A cache that has no clear invalidation rule serves stale data at the worst moment, and one with no size bound becomes a memory leak.", "users see old data after an update, or memory climbs until the process restarts"},
    {"logging format", "Logs written as free text cannot be filtered or joined, and logs that include request bodies leak data into every system that stores them.", "an incident investigation spent longer searching logs than fixing the fault"},
    {"dependency upgrade", "Upgrades deferred for a year arrive as one giant jump across breaking changes, security fixes and deprecated behaviour at once.", "a major version of a core library is several releases behind and a security notice just landed"},
    {"monorepo build graph", "A build graph with hidden edges rebuilds everything on every change or, worse, skips something that changed.", "a one-line change triggers a full rebuild, or a stale artefact reached production"},
    {"Rust lifetime annotation", "Lifetimes that are added until the compiler stops complaining usually encode the wrong ownership and come back as a redesign later.", "the borrow checker rejects a change and the lifetimes in the signatures keep multiplying"},
    {"Go goroutine leak", "A goroutine blocked forever on a channel nobody closes keeps its stack and everything it references alive.", "memory and goroutine counts climb slowly under steady traffic"},
    {"TypeScript union type", "Unions without a discriminant force checks scattered across the code, and a missing case compiles silently.", "adding a new variant to a type broke behaviour in places the compiler never pointed at"},
    {"Python async event loop", "One blocking call inside an async handler stalls every other request sharing the loop.", "latency spikes for all requests whenever one slow endpoint is called"},
    {"C++ move semantics", "A missing noexcept on a move constructor makes containers copy instead of move, and a moved-from object used later is a quiet bug.", "profiling shows unexpected copies of large objects inside container operations"},
    {"Java generic signature", "Raw types and unchecked casts push type errors from compile time to a ClassCastException in production.", "the build log is full of unchecked warnings that everyone has learned to ignore"},
    {"Kotlin coroutine scope", "Coroutines launched in the wrong scope outlive their screen or request and keep working on results nobody will read.", "work keeps running after the user has left the screen that started it"},
    {"SQL query plan", "A query that is fast on a small table can turn into a full scan when the planner's estimates drift with the data.", "one query's latency grew with the table while the code stayed the same"},
    {"connection pool", "A pool sized by guesswork either queues requests under load or opens more connections than the database can hold.", "requests time out waiting for a connection while the database reports spare capacity"},
    {"memory leak", "A leak that grows by kilobytes per request only shows after days of uptime, long after the change that caused it.", "a long-running service needs periodic restarts to stay within its memory limit"},
    {"race condition", "Races depend on timing, so they pass every test on a quiet machine and fail under real load.", "a bug appears only under load or only on machines with more cores"},
    {"deadlock", "Two locks taken in different orders on different paths freeze the process with no error message at all.", "the service occasionally stops responding and a thread dump shows threads waiting on each other"},
    {"unit test suite", "A suite that tests implementation details breaks on every refactor and still misses behaviour changes.", "refactoring without a behaviour change breaks dozens of tests"},
    {"integration test", "Integration tests that share state across cases pass alone and fail together, or the reverse.", "integration tests pass individually but fail when run as a suite"},
    {"test fixture", "Fixtures that grow into shared mini-databases couple every test to every other and hide what each one depends on.", "nobody can tell which part of a fixture a failing test actually needs"},
    {"code coverage report", "Coverage counts lines executed, not behaviour checked, so a high number can hide untested decisions.", "coverage is high but bugs keep reaching production through tested files"},
    {"REST endpoint", "Endpoints that return different shapes for the same resource, or status codes that lie, push guesswork onto every client.", "client teams keep adding special cases for one endpoint's responses"},
    {"GraphQL resolver", "Resolvers that fetch per field turn one query into hundreds of database calls.", "one nested query generates a burst of near-identical database calls"},
    {"message queue consumer", "A consumer that acknowledges before processing loses messages on a crash, and one that never acknowledges poison messages blocks the queue.", "messages are lost after restarts or one bad message stalls the queue"},
    {"container image", "Images built from a moving base tag change without a commit, and images that carry build tools ship an attack surface nobody needs.", "the same commit produced two images that behave differently"},
    {"deployment manifest", "Manifests copied between services drift apart, and resource limits set once are never revisited.", "services are killed for memory limits, or idle services reserve resources they never use"},
    {"infrastructure module", "Infrastructure code without pinned versions and reviewed plans applies changes nobody intended.", "a routine apply proposed to destroy and recreate a resource"},
    {"build script", "A build that depends on tools installed by hand works on one laptop and fails on a fresh machine.", "a new team member needs a day of fixes before the project builds"},
    {"release branch", "Long-lived release branches collect fixes that never reach the main line, and the next release reintroduces old bugs.", "a bug fixed in the last release came back in the current one"},
    {"semantic version bump", "A breaking change shipped as a minor version breaks every consumer who trusted the number.", "a dependent project broke on an upgrade that the version number said was safe"},
    {"public package", "A package with undocumented exports and no changelog makes every upgrade a research project for its users.", "users of a library open issues asking what changed between versions"},
    {"code review comment", "Comments that mix blocking problems with taste leave the author unsure what must change before merging.", "reviews drag on for days over comments nobody marked as blocking or optional"},
    {"legacy module", "Code nobody understands gets wrapped instead of changed, and every wrapper adds a layer the next person has to read.", "every change to an old module takes days and breaks something unrelated"},
    {"call graph", "Without a map of who calls what, the blast radius of a change is a guess.", "a change to a shared function needs an estimate of everything that could break"},
    {"config file schema", "Configuration read without a schema fails at the first request that needs the misspelled key, not at start.", "a typo in configuration reached production and failed hours after the deploy"},
    {"command line interface", "Flags with inconsistent names, exit codes that are always zero and errors printed to standard output break every script built on the tool.", "scripts that wrap a tool keep breaking when its output or flags change"},
    {"websocket connection", "Long-lived connections without heartbeats and reconnect backoff pile up half-open sockets and reconnect storms.", "clients reconnect all at once after a deploy and overwhelm the server"},
    {"rate limiter", "A limiter keyed on the wrong identity either blocks honest users behind a shared address or lets one client bypass it with new keys.", "legitimate users are throttled while abusive traffic gets through"},
    {"background job queue", "Jobs that are not idempotent run twice after a retry and charge, email or write twice.", "a retried job produced duplicate side effects"},
    {"date and time handling", "Times stored without a zone, or arithmetic that ignores daylight saving, produce bugs that appear twice a year.", "reports are off by an hour around a clock change or across regions"},
    {"floating point calculation", "Money or counts held in binary floating point drift by cents and fail equality checks.", "totals differ by a cent between two systems that should agree"},
    {"Unicode text handling", "Code that assumes one byte per character truncates names, breaks sorting and miscounts lengths.", "names with accents or emoji are cut off or rejected"},
    {"async error propagation", "An error thrown in a detached task disappears, and the caller waits for a result that never arrives.", "requests hang without any error in the logs"},
    {"build cache", "A cache keyed on too little reuses stale outputs; one keyed on too much never hits.", "builds are slow despite a cache, or a stale artefact was reused"},
    {"service health endpoint", "A health check that always answers ok keeps a broken instance in rotation; one that checks every dependency takes the whole fleet down with one database.", "a broken instance kept receiving traffic, or all instances were marked unhealthy at once"},
}};

// The Test Designer row also has {n} in its eighth string, "Break the {n} on purpose in three
// ways", where the other four rows have none. Replacement that covered just the third, fourth and
// sixth strings would leave the raw braces in that one sentence. The ninth string is the start of
// a request and has no trailing space or article: "Harden" and "rate limiter" need " the " between
// them to give "Harden the rate limiter". Adjacent string literals merge in C++, so a missing
// comma between two lines joins their texts and moves each later value one position forward.
constexpr std::array<Practice, 5> kPractices{{
    {"Profiler", "performance",
     "Profile the {n} and find where the time or memory actually goes.",
     "Measures the {n} under a realistic load, attributes time and memory to specific code, and separates the real hot spot from the suspected one.",
     "It reproduces the slow case first, profiles before changing anything, and changes one thing per measurement.",
     "before anyone optimises the {n} on intuition",
     "The output is a profile summary with the top costs, the evidence for each and the change expected to help most.",
     "Measure again after the change on the same load; an optimisation that shows no difference in the profile is reverted.",
     "Profile",
     {"Reproduce the slow case under realistic load", "Attribute cost to specific code", "Verify each optimisation with a second measurement"}},
    {"Test Designer", "testing",
     "Design the tests that pin down the behaviour of the {n}, edge cases first.",
     "Designs a set of tests for the {n} that covers normal behaviour, boundaries and failure modes, each test named after the behaviour it proves.",
     "It lists behaviours before writing any test, picks boundary values for each input, and adds one test per known past bug.",
     "when the {n} is about to change and the current tests would not notice a regression",
     "It produces a test plan and test code, one behaviour per test, with the fixtures each test needs kept local.",
     "Break the {n} on purpose in three ways; each break should fail at least one test with a message that names the behaviour.",
     "Design tests for",
     {"Enumerate behaviours before writing tests", "Pick boundary values for each input", "Name each test after the behaviour it proves"}},
    {"Debugger", "debugging",
     "Find the cause of a fault in the {n} by narrowing it down, not by guessing.",
     "Locates the cause of a fault in the {n} by reproducing it, shrinking the reproduction and testing one hypothesis at a time.",
     "It writes down each hypothesis before testing it, bisects changes or inputs when the space is large, and keeps a log of what was ruled out.",
     "when a fault in the {n} has resisted the first obvious fix",
     "The result is the root cause, a minimal reproduction, the fix and a test that fails without the fix.",
     "The fix is confirmed only when the minimal reproduction passes and the new test fails on the old code.",
     "Debug",
     {"Shrink the failing case to a minimal reproduction", "Test one written hypothesis at a time", "Add a test that fails without the fix"}},
    {"Hardener", "reliability",
     "Make the {n} fail safely: bounded, observable and recoverable.",
     "Reviews the {n} for unbounded resources, missing time-outs, silent failures and unsafe defaults, and proposes a limit or guard for each.",
     "It asks for every input, queue and call what happens when it is too large, too slow or missing, and writes the answer down.",
     "before the {n} meets traffic, data or users it was not tested with",
     "It produces a hardening list of limits, time-outs, fallbacks and alerts, each tied to the failure it prevents.",
     "Inject each failure the list names in a test environment; a guard that never fires under its own failure is not a guard.",
     "Harden",
     {"Bound every queue, input and call", "Add time-outs and fallbacks", "Make failures observable"}},
    {"Code Reader", "codebase",
     "Read the {n} and explain how it works, where it is fragile and how to change it safely.",
     "Reads the code around the {n} and writes down its entry points, data flow, invariants and the places where a change ripples furthest.",
     "It starts from a real call, follows the data rather than the file layout, and notes every invariant the code relies on without checking.",
     "when someone has to change the {n} without the people who wrote it",
     "The output is a reading note with entry points, a data-flow sketch, the invariants and a list of safe and unsafe change points.",
     "Pick one planned change and predict from the note which files it touches; the prediction should match the eventual diff.",
     "Walk me through",
     {"Trace data flow from a real entry point", "List unchecked invariants", "Mark safe and unsafe change points"}},
}};

// A comma lost between the first two strings would merge them into "Cite file and line for every
// findingKeep diffs minimal and reversible". The array would then receive five values for six
// places, and the sixth would become an empty view with no compile error, so check the commas when
// reordering. The lines apply to the family as a whole and name no subject, so they need no
// replacement step. Each std::string_view points at a string literal, which lives for the whole
// program; text built at run time would need an owner that lives at least as long.
constexpr std::array<std::string_view, 6> kCaps{
    "Cite file and line for every finding", "Keep diffs minimal and reversible",
    "Run the relevant tests before claiming success", "Flag behaviour changes for reviewers",
    "Separate refactoring from behaviour change", "Explain the blast radius of a change",
};

// The three tables have the same element types and sizes as those in design.cpp: 52 subjects, 5
// practices and 6 capability lines. When one size changes here, check what FamilyWords accepts,
// and any code that assumes the families match, before building on the difference. The definition
// has to stay below the tables, since their names must be declared before they are used. Because
// kWords is const, the words are fixed once it is built, and a change of wording means editing the
// tables and rebuilding.
const FamilyWords kWords{"engineering", kSubjects, kPractices, kCaps};

}  // namespace

// The function sits outside the unnamed namespace but inside catgen, which gives it external
// linkage while kWords stays private to this file. Its signature has to match the declaration that
// callers compile against: a changed name or parameter list here would define a different function
// and leave those callers unresolved at link time. The reference stays valid while the program
// runs normally, but a destructor of another global should not rely on it during shutdown, when
// kWords may already have been destroyed.
const FamilyWords& engineering_words() { return kWords; }

}  // namespace catgen
