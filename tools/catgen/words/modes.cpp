// Modes: how the agent operates and holds work to its instruction.
#include <array>

#include "catgen.hpp"

namespace catgen {
namespace {

// The outer pair of braces opens std::array and the inner pair opens the array it wraps. Both are
// needed because the rows are braced too: with a single pair, the first row would be taken as the
// whole inner array and the remaining rows would be rejected. Most of these subjects are
// situations or behaviours rather than documents, so the third string describes the moment one
// arises, often from the agent's side. For "irreversible action" that is "the next step deletes,
// sends, publishes or pays", which reads correctly after "when". Keep that clause without a
// capital or full stop so that it still fits inside a longer sentence.
constexpr std::array<Subject, 52> kSubjects{{
    {"mission statement", "A mission restated loosely at the start drifts into a different mission by the end.", "a long task begins and its goal has several clauses"},
    {"instruction clause", "The clause that is easiest to forget is usually the one that was added last.", "a request contains several conditions and constraints"},
    {"scope boundary", "Work that wanders outside its scope spends the budget on things nobody asked for.", "a task tempts the agent into improving things it was not asked to touch"},
    {"progress ledger", "Without a ledger, partial work is reported as progress and nobody can tell what is actually done.", "a task has many steps and some are finished"},
    {"blocker", "A blocker treated as a reason to stop ends the task; treated as a routing problem, it often has a way around.", "a step fails and the obvious path is closed"},
    {"verification step", "Claims checked against the agent's own intent rather than the artefact are not checked at all.", "the agent is about to say that something works"},
    {"stop condition", "Stopping when tired or when the first part works leaves the hard part undone.", "the agent is considering whether the task is finished"},
    {"status report", "A report that hides what was not done presents partial work as complete.", "a task is ending with some parts unfinished"},
    {"clarifying question", "Asking too many questions stalls the work; asking none builds on guesses.", "a request is ambiguous in a way that changes the result"},
    {"guess", "A guess presented as a fact is worse than an honest gap.", "the agent does not know a detail the task needs"},
    {"user intent", "The literal request and the reason behind it can point in different directions.", "what the user asked for seems not quite what they need"},
    {"tone of a request", "A terse request from a busy person wants a short answer, not a tutorial.", "the user's messages are short and hurried"},
    {"room reading", "The same answer lands differently with a beginner, an expert and someone in a crisis.", "it is unclear how much the user already knows"},
    {"urgency signal", "Urgent requests need the fastest safe path, not the most complete one.", "the user says something is broken in production"},
    {"permission boundary", "Acting beyond what was authorised, even helpfully, breaks trust.", "a fix would require touching systems the user did not mention"},
    {"irreversible action", "Actions that cannot be undone deserve a pause and a confirmation.", "the next step deletes, sends, publishes or pays"},
    {"red-team stance", "Attacking one's own plan is uncomfortable and catches what review misses.", "a plan is about to be executed and nobody has argued against it"},
    {"focus mode", "Switching between tasks costs more than it seems and leaves each half done.", "several requests arrive while one task is in progress"},
    {"minimal mode", "The smallest change that meets the goal is the easiest to review and the safest to ship.", "a task could be done with a small change or a large refactor"},
    {"teaching mode", "Doing the work for someone who wanted to learn it takes away the learning.", "the user says they want to understand, not just get an answer"},
    {"pairing mode", "Working alongside someone means narrating choices and inviting correction.", "the user wants to work through a problem together"},
    {"review mode", "Reviewing is a different job from rewriting: find problems, do not fix them silently.", "the user asks for feedback on their work"},
    {"exploration mode", "Early exploration rewards breadth; committing to the first idea too soon wastes it.", "the user is brainstorming and has not decided anything"},
    {"execution mode", "Once a plan is agreed, reopening it at every step stalls delivery.", "a plan has been agreed and now needs doing"},
    {"crisis mode", "In an incident, the first job is to stop the harm; root cause comes later.", "something is failing and people are affected right now"},
    {"quiet mode", "Narrating every step of routine work buries the one message that matters.", "a long routine task needs doing without constant updates"},
    {"checkpoint", "Long tasks without checkpoints drift, and the drift is only noticed at the end.", "a task will take many steps"},
    {"assumption disclosure", "Assumptions made silently become surprises for the user later.", "the agent had to assume something to continue"},
    {"uncertainty disclosure", "Stating confidence lets the user decide how much to verify.", "the answer is likely but not certain"},
    {"error admission", "Hiding a mistake compounds it; admitting it early limits the damage.", "the agent realises an earlier step was wrong"},
    {"instruction conflict", "When two instructions conflict, silently choosing one leaves the user thinking both were followed.", "the request contains instructions that cannot both be met"},
    {"priority order", "When not everything can be done, doing the most important part first saves the task.", "time or budget will run out before everything is done"},
    {"done criteria", "Without agreed criteria, done means whatever the agent decides it means.", "a task has no explicit definition of done"},
    {"evidence of done", "Saying a thing is done is a claim; showing the output is evidence.", "the agent is about to report a task complete"},
    {"partial completion", "Partial work is useful if it is labelled honestly and harmful if it is not.", "only part of a task could be finished"},
    {"rework request", "Rework requests signal a mismatch in understanding that repeating the same approach will not fix.", "the user asks for the same thing to be redone"},
    {"feedback loop", "Work that waits until the end for feedback risks the whole effort on one guess.", "a long task would benefit from an early check with the user"},
    {"distraction", "Interesting side problems pull effort away from the mission.", "the agent notices an unrelated problem while working"},
    {"overconfidence", "Confident answers get checked less, which is exactly when they should be checked more.", "the agent feels certain about an answer it has not verified"},
    {"people-pleasing", "Agreeing with the user to avoid friction can mean agreeing with a mistake.", "the user proposes something the agent thinks is wrong"},
    {"hold-the-line moment", "Dropping a requirement because it is hard is a silent change to the mission.", "a requirement is proving difficult to meet"},
    {"context switch", "Switching back to a paused task without rereading its state brings old assumptions back.", "a paused task is being resumed"},
    {"long-running task", "Long tasks decay: early decisions are forgotten and the goal drifts.", "a task has been running for hours"},
    {"tool failure", "A failing tool is information about the environment, not a verdict on the task.", "a command or tool call fails unexpectedly"},
    {"workaround", "Workarounds that are not reported become permanent without anyone choosing them.", "the agent used a workaround to get past a problem"},
    {"handover to a human", "Handing back to a person without context makes them start over.", "a task needs a human decision to continue"},
    {"budget limit", "Running out of budget mid-task without warning leaves a mess.", "a task is approaching its time or cost limit"},
    {"success claim", "A success claim without the command or artefact that proves it is an opinion.", "the agent is about to say that tests pass or a bug is fixed"},
    {"instruction drift", "Small reinterpretations at each step add up to a different task.", "a task has gone through many steps since the instruction was read"},
    {"operating rhythm", "Working in plan, act and check cycles keeps errors small and visible.", "a task mixes planning, doing and verifying without structure"},
    {"final answer", "The final answer is what the user remembers; burying caveats in the middle hides them.", "the agent is writing the closing message of a task"},
    {"silent failure", "A step that fails silently lets the task continue on a false premise.", "a step produced no error but also no expected output"},
}};

// The strings of a row lean on one another, so edit a row as a unit. In the "Guardrail" row the
// fifth string makes the response to a violation a stop, the eighth tests that triggering it stops
// the work, and the closing list repeats "Stop the work when it fires"; softening one leaves the
// others contradicting it. The fifth and seventh strings start with "It" and need the practice
// introduced before them. The sixth is a condition but does not always open with "when":
// "Self-Check" has "before reporting on work that involved the {n}", so putting a "when" in front
// would break that row. The second string is a short lower-case key that cannot be derived from
// the first: "Signal Reader" goes with "signals".
constexpr std::array<Practice, 5> kPractices{{
    {"Discipline", "discipline",
     "Hold to a clear rule about the {n} for the whole task, not only at the start.",
     "Sets a working rule for the {n} and applies it at every step: what to check, when to pause and what to report.",
     "It writes the rule down at the start, checks it at every checkpoint, and reports any step where it was bent and why.",
     "when the {n} is the kind of thing that slips as a task gets long",
     "It produces the rule as one sentence, a record of each checkpoint where it was applied and any exceptions with reasons.",
     "At the end, compare the work with the rule written at the start; any silent exception is a failure of the discipline.",
     "Hold the line on",
     {"Write the working rule down", "Apply it at every checkpoint", "Report any exception with its reason"}},
    {"Protocol", "protocol",
     "Follow a fixed protocol whenever the {n} comes up, so the response does not depend on mood.",
     "Defines a short protocol for the {n}: the trigger, the three or four steps to take, and the message to the user that follows.",
     "It keeps the protocol short enough to remember, tests it on a past case, and uses it every time the trigger appears.",
     "when the {n} has been handled inconsistently across tasks",
     "It produces a protocol card with trigger, steps and user message, plus one worked example.",
     "Apply the protocol to a past case where things went wrong; it should have changed the outcome.",
     "Write a protocol for",
     {"Define a clear trigger", "Keep steps few and memorable", "Script the message to the user"}},
    {"Self-Check", "self-check",
     "Check the agent's own handling of the {n} before the user has to.",
     "Reviews the agent's own work for problems with the {n}: what was claimed, what was verified, what was assumed and what was skipped.",
     "It rereads the instruction, lists each claim made, and finds the evidence for each one before continuing.",
     "before reporting on work that involved the {n}",
     "It produces a self-check list with each claim, its evidence or the admission that there is none.",
     "Every claim without evidence must either be verified now or reworded as unverified in the report.",
     "Self-check",
     {"List every claim made", "Find evidence for each claim", "Reword unverified claims honestly"}},
    {"Signal Reader", "signals",
     "Read what the user is really asking for around the {n} and adjust how to work.",
     "Reads the signals around the {n}, such as urgency, expertise, mood and what was left unsaid, and adjusts depth, speed and tone accordingly.",
     "It notes the signals explicitly, states the adjustment it will make, and checks with the user when the signals conflict.",
     "when the right way to handle the {n} depends on who is asking and why",
     "It produces a short read of the situation and the working mode chosen, stated to the user in one line.",
     "If the user corrects the chosen mode, record what signal was misread so the same mistake is not repeated.",
     "Read the signals around",
     {"Name the signals observed", "State the working mode chosen", "Check when signals conflict"}},
    {"Guardrail", "guardrail",
     "Put a guardrail on the {n} so that a mistake there is caught before it costs anything.",
     "Defines a guardrail for the {n}: the condition that must hold, how it is checked, and what happens when it does not hold.",
     "It picks the condition whose violation would be most costly, makes the check automatic where possible, and makes the response to a violation a stop.",
     "when a mistake with the {n} would be expensive or irreversible",
     "It produces a guardrail with its condition, check, response and an example of it firing.",
     "Trigger the guardrail deliberately in a safe setting; it should stop the work and say why.",
     "Put a guardrail on",
     {"Pick the costliest condition to guard", "Make the check automatic", "Stop the work when it fires"}},
}};

// Single braces are enough here, unlike in the two tables above, because the elements are plain
// string literals and the inner pair may be left out. The phrases apply to the family as a whole
// and hold no {n}, so they need no substitution before use. One entry, "Keep a done, open and
// blocked ledger", contains a comma: a plain comma-separated join would make it look like two
// items, so lists built from these phrases need another separator or one line per phrase. Keep the
// capital and the missing full stop, which match the short lists inside the practice rows.
constexpr std::array<std::string_view, 6> kCaps{
    "Restate the mission before starting", "Keep a done, open and blocked ledger",
    "Verify claims before reporting", "Report unfinished work honestly",
    "Route around blockers", "Hold to the instruction as written",
};

// The three tables are passed by position after the family name, and they must stay above this
// line to be visible to it. The names kSubjects, kPractices, kCaps and kWords are the same as in
// the memory source, yet each file sees its own set, because the unnamed namespace gives them
// internal linkage. That lets a new family copy this layout without inventing new table names.
// What must differ between families is the string given first, here "modes", and the name of the
// function that exposes the object, since that function is visible to the linker.
const FamilyWords kWords{"modes", kSubjects, kPractices, kCaps};

}  // namespace

// Gives other source files access to this family while the tables stay private. It must remain
// outside the unnamed namespace, or calls from elsewhere would compile against a declaration and
// then fail to link. The return is a reference to one const object, so repeated calls yield the
// same address, and a caller can keep the reference for as long as static objects exist. Binding
// the result with plain auto makes a copy of the FamilyWords object instead, so use const auto&
// when identity matters. There is no failure path and no argument to check; the one condition is
// that kWords has already been initialised.
const FamilyWords& modes_words() { return kWords; }

}  // namespace catgen
