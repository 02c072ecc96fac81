// Memory: context budgets, recall, provenance and what carries over between sessions.
#include <array>

#include "catgen.hpp"

namespace catgen {
namespace {

// Each row relies on the order of its three strings: a lower-case noun phrase with no leading
// article, a full sentence that says what goes wrong, and a clause with no capital or full stop
// that can follow "when". For the third row this gives "when work will continue tomorrow in a
// fresh session". The size 52 is written by hand and must move with the rows. A fifty-third row
// fails to compile, but removing one without lowering the number is not rejected for its count:
// the last element is then initialised from empty braces, which means blank text rather than a
// shorter table.
constexpr std::array<Subject, 52> kSubjects{{
    {"context window", "A context filled with whole files and old conversation leaves no room for the part of the task that matters now.", "an agent's context is nearly full and the task is only half done"},
    {"session summary", "A summary that records what was discussed rather than what was decided forces the next session to redo the thinking.", "a long working session is about to end"},
    {"handoff note between sessions", "The next session starts from zero on everything the handoff leaves implicit.", "work will continue tomorrow in a fresh session"},
    {"project memory file", "A memory file that only grows becomes a pile that nobody, human or agent, can read in time.", "the project's notes file is longer than anyone reads"},
    {"decision log", "Decisions that are not logged get made again, sometimes differently.", "a team keeps revisiting questions it thought were settled"},
    {"fact provenance", "A fact without its source cannot be rechecked when someone doubts it.", "a fact in the notes is being questioned and nobody knows where it came from"},
    {"stale fact", "Facts that were true last month are repeated with the same confidence today.", "notes contain figures or statuses that may have changed"},
    {"user preference", "Preferences remembered wrongly are worse than preferences not remembered at all.", "an assistant keeps applying a preference the user has changed"},
    {"conversation history", "Old turns of a conversation contain superseded instructions that can override the current one.", "a long conversation has changed direction several times"},
    {"retrieval query", "A retrieval query phrased as the user's question finds documents that repeat the question, not ones that answer it.", "searching past notes returns related but unhelpful results"},
    {"note-taking system", "Notes filed by date are easy to write and hard to find again.", "useful notes exist but cannot be found when needed"},
    {"knowledge base article", "Articles that nobody owns drift out of date and keep being served as truth.", "support staff follow a knowledge base article that no longer matches the product"},
    {"meeting memory", "Decisions made in meetings evaporate unless someone writes them where the next meeting will see them.", "the same agenda item appears meeting after meeting"},
    {"codebase knowledge", "Knowledge about why the code is shaped the way it is lives in the heads of people who may leave.", "a key engineer is leaving and much of the system's history is unwritten"},
    {"glossary memory", "Project-specific terms that are not written down get reinterpreted by every newcomer.", "new team members misunderstand project jargon"},
    {"task ledger", "Without a ledger of done, open and blocked items, a long task loses track of its own state.", "a multi-step task has been running for hours"},
    {"open questions list", "Questions that are not recorded get answered by assumption in the next session.", "several questions are unresolved at the end of a working day"},
    {"assumption record", "Assumptions made early in a task become invisible facts by the end of it.", "a long task depends on choices made at its start"},
    {"evidence archive", "Evidence that supported a claim disappears when links rot or files move.", "a past decision needs defending and its evidence is hard to find"},
    {"personal knowledge graph", "Notes without links become isolated, and ideas that belong together never meet.", "someone has many notes but rarely finds connections"},
    {"reading notes", "Highlights without a summary in one's own words are forgotten along with the book.", "someone reads a lot but remembers little of it"},
    {"spaced repetition deck", "Cards that test recognition rather than recall build an illusion of knowing.", "someone is studying for an exam or learning a new field"},
    {"research notebook", "Lab notebooks that record results without conditions cannot be reproduced.", "an experiment worked once and cannot be repeated"},
    {"customer history", "Support that forgets a customer's past issues makes them explain everything again.", "a returning customer is frustrated at repeating their story"},
    {"lessons learned register", "Lessons recorded but never consulted repeat the same mistakes with better documentation.", "a project is starting that resembles one that went badly"},
    {"prompt library", "Prompts copied between projects without notes lose the reason each line was added.", "a team shares prompts that nobody fully understands"},
    {"agent scratchpad", "Scratch notes that mix hypotheses with confirmed facts mislead the agent that reads them later.", "an agent's working notes are long and mixed"},
    {"long document digest", "Reading a long document once and relying on recall misses details that matter later.", "a long contract, report or requirements document must be worked with over days"},
    {"source chunking", "Chunks cut at fixed lengths split definitions from what they define.", "a large document is being prepared for retrieval"},
    {"summary compression", "Each round of summarising a summary loses the details that were not obviously important.", "notes are being summarised for the third time"},
    {"memory pruning", "Keeping everything makes the important harder to find; deleting carelessly loses what mattered.", "a memory store has grown too large to be useful"},
    {"contradiction in notes", "Two notes that disagree leave the reader to guess which is current.", "notes contain conflicting statements about the same thing"},
    {"onboarding memory", "What a newcomer needs to know is rarely what the team thinks to write down.", "a new person joins and asks the same questions as the last one"},
    {"personal context profile", "A profile that holds too much personal information becomes a privacy risk.", "an assistant stores information about the person it helps"},
    {"citation memory", "Quotes remembered without their source get misattributed.", "someone wants to reuse a quote they read somewhere"},
    {"project timeline", "Timelines reconstructed from memory place events in the order that makes the best story.", "a project history needs writing for a review"},
    {"code change history", "Commit histories record what changed but rarely why.", "someone needs to understand why code is the way it is"},
    {"bookmark collection", "Bookmarks saved without notes become a list of links nobody revisits.", "someone has hundreds of saved links"},
    {"team wiki", "Wikis without structure or ownership fill with duplicates and dead pages.", "the team wiki is hard to navigate"},
    {"token budget", "Spending the context on boilerplate leaves too little for the reasoning the task needs.", "a task requires reading a lot of material within a fixed budget"},
    {"tool output log", "Long tool outputs pasted whole into context crowd out everything else.", "commands produce long outputs during an agent session"},
    {"recall check", "Recall that is never checked drifts from the source until it is confidently wrong.", "someone relies on remembered details for an important answer"},
    {"source of truth", "Two places that both claim to be the source of truth will disagree eventually.", "the same information is kept in several places"},
    {"journal entry", "Journals that only record events miss the thinking that would help later.", "someone keeps a work journal and rarely rereads it"},
    {"brain note link", "Links between notes are only useful if their titles say what the note claims.", "note links exist but the graph is hard to use"},
    {"retrospective archive", "Retrospectives filed away unread are lessons nobody learns.", "a team has years of retrospectives and repeats mistakes"},
    {"model switch handover", "Moving work to another model loses the implicit conventions the first one had settled into.", "a task has to continue with a different model or agent"},
    {"cached answer", "Cached answers are served after the facts behind them have changed.", "a system reuses answers to repeated questions"},
    {"personal task list", "Task lists that mix tiny chores with large projects make both hard to see.", "someone's task list has grown long and stressful"},
    {"memory consent", "Remembering things a person did not agree to have remembered breaks trust.", "an assistant is about to save personal information"},
    {"thread of work", "Work spread across many chats and documents loses its thread.", "a piece of work is scattered across several tools"},
    {"working set", "Keeping too many files and ideas open at once makes every decision slower.", "a task involves more material than can be held in mind"},
}};

// The token {n} stands in the third, fourth and sixth strings of each row, each time after "the",
// which is why subject names carry no article of their own. With "decision log" in its place, the
// first row's third string reads "Distil the decision log to the facts, decisions and open
// questions worth carrying forward." Five practices and 52 subjects allow 260 such pairings, so
// the wording must suit a file, a habit or a conversation alike. Phrases such as "the {n} has
// grown" expect a singular name. The ninth string has no token and ends where a noun phrase can
// follow, as in "Write a handoff for".
constexpr std::array<Practice, 5> kPractices{{
    {"Distiller", "distil",
     "Distil the {n} to the facts, decisions and open questions worth carrying forward.",
     "Reduces the {n} to what the next reader needs: confirmed facts with sources, decisions with dates, open questions and the current next step.",
     "It marks each item as fact, decision, question or guess, drops anything that will not change future work, and keeps sources attached.",
     "when the {n} has grown too long to reread",
     "It produces a distilled note with facts, decisions, open questions and next step, each item sourced.",
     "Give the distilled note to someone who did not see the original and ask them to continue the work; their questions show what was cut too deep.",
     "Distil",
     {"Keep facts with their sources", "Record decisions with dates", "Carry open questions forward"}},
    {"Budgeter", "budget",
     "Spend the context on the {n} where it changes the result and nowhere else.",
     "Plans how much of the available context the {n} deserves, what to load in full, what to summarise and what to leave out.",
     "It estimates the size of each input, ranks inputs by how much they affect the task, and loads summaries before full texts.",
     "when the {n} competes for space with the task itself",
     "It produces a context plan with what to load, in what form, in what order and what to drop first when space runs out.",
     "Check whether the task still succeeds with the plan's lowest-ranked item removed; if it does, drop it.",
     "Budget the context for",
     {"Rank inputs by effect on the task", "Load summaries before full texts", "Decide what to drop first"}},
    {"Freshness Check", "freshness",
     "Check which parts of the {n} are still true and date everything that is.",
     "Goes through the {n} and checks each claim against its source, marks it current, changed or unknown, and dates the check.",
     "It starts with the claims that decisions depend on, rechecks them at the source, and never refreshes a date without checking.",
     "when the {n} is about to be relied on after some time has passed",
     "It produces an updated version with each item dated, changed items corrected and unknown items flagged.",
     "Pick two items marked current and check them again independently; if either has changed, the check was not done at the source.",
     "Check what is still true in",
     {"Recheck claims at their source", "Date every verified item", "Flag items that cannot be verified"}},
    {"Recall Index", "recall",
     "Make the {n} findable again with titles, tags and links that match how it will be searched.",
     "Organises the {n} so that later searches find it: descriptive titles, consistent tags, links to related items and a short summary at the top.",
     "It imagines three future questions that should lead to the material and makes sure each question's words appear in the titles or tags.",
     "when the {n} exists but cannot be found when needed",
     "It produces retitled, tagged and linked material with a summary line on each item.",
     "Search for the material using the three imagined questions; each search should find it on the first page.",
     "Index",
     {"Write titles that state the claim", "Tag by how the material will be searched", "Link related items"}},
    {"Handoff Writer", "handoff",
     "Write the handoff that lets the next session pick up the {n} without rereading everything.",
     "Writes a handoff for the {n}: the goal, the current state, what was tried and ruled out, the next step and the traps to avoid.",
     "It records what was ruled out as carefully as what worked, because that is what the next session would otherwise retry.",
     "at the end of any session that leaves work on the {n} unfinished",
     "It produces a handoff note with goal, state, ruled-out paths, next step, open questions and file or source pointers.",
     "Start a fresh session with only the handoff and see whether the first action matches the stated next step.",
     "Write a handoff for",
     {"Record what was ruled out", "State the exact next step", "Point to the files and sources involved"}},
}};

// These six phrases contain no {n}, so they state rules for the whole family and read the same
// whichever subject or practice they appear beside. They follow the style of the three-item lists
// that close the practice rows: an imperative with a capital and no full stop. "Carry open
// questions forward" is also in the first practice's list, so code that joins both lists for that
// practice meets the phrase twice. The views point at string literals, which live for the whole
// program. A row removed without lowering the 6 would leave an empty view at the end, and that
// still compiles.
constexpr std::array<std::string_view, 6> kCaps{
    "Attach a source and date to each fact", "Separate facts from guesses",
    "Keep notes short and current", "Never store secrets",
    "Make material findable by future questions", "Carry open questions forward",
};

// Joins the family name to the three tables, in the order subjects, practices, capabilities. It
// has to come after them because a namespace-scope name must be declared before it is used. The
// tables are constexpr, so their contents are fixed at compile time and ready even if this object
// is built during program start-up. The string "memory" is written separately from the accessor's
// name, so renaming one does not change the other. Being const in an unnamed namespace, the object
// is private to this source file and can share its name with the one in the modes source without a
// link clash.
const FamilyWords kWords{"memory", kSubjects, kPractices, kCaps};

}  // namespace

// Stands outside the unnamed namespace because it needs external linkage: it is the one name here
// that other source files can link to, and the tables are reached through what it returns. Each
// call hands back a reference to the same static object, so nothing is built per call and the
// caller must not free it. The reference stays valid until static objects are destroyed at program
// exit. Since kWords is const but not constexpr, its declaration alone does not promise
// compile-time initialisation; call this once start-up initialisation is over, not from another
// file's static initialiser.
const FamilyWords& memory_words() { return kWords; }

}  // namespace catgen
