// Writing: prose, documentation and editing.
#include <array>

#include "catgen.hpp"

namespace catgen {
namespace {

// Supplies the vocabulary for the writing family as constant tables, which feed one object that
// writing_words() hands out by reference; nothing is computed here beyond building that object. A
// row below pairs a noun phrase with a full sentence on how such a text goes wrong and a
// lower-case clause describing the situation that calls for help. The noun carries no article
// because the practice templates write "the" before their {n} marker: "headline" turns
// "Restructure the {n} so that" into "Restructure the headline so that". The clause has no closing
// full stop, so it can sit inside a longer sentence. Keep the array size equal to the number of
// rows.
constexpr std::array<Subject, 52> kSubjects{{
    {"changelog entry", "An entry that says fixed bugs or improved performance tells users nothing about whether they should upgrade.", "a release is ready and its changelog lists commit messages"},
    {"README", "A README that starts with the project's history makes the reader scroll past the story to find how to install it.", "newcomers open issues asking how to get the project running"},
    {"API reference page", "Reference pages that list parameters without types, defaults or an example force readers to experiment.", "developers keep asking what a parameter does or what it returns"},
    {"tutorial", "A tutorial that skips a step the author no longer notices strands every reader at the same point.", "readers report getting stuck halfway through a tutorial"},
    {"how-to guide", "How-to guides that mix explanation with steps make the reader hunt for the next action.", "a guide is long but readers still cannot complete the task"},
    {"conceptual overview", "Overviews full of features and short on the underlying model leave readers unable to predict behaviour.", "users understand individual features but not how they fit together"},
    {"error message text", "An error that says what went wrong but not what to do next sends the user to support.", "support tickets quote error messages and ask what to do"},
    {"first draft", "First drafts bury the point in the third paragraph because that is where the writer found it.", "a draft is complete but reviewers say they cannot find the point"},
    {"opening paragraph", "The opening decides whether the reader continues; throat-clearing there loses most of them.", "readers drop off before the second paragraph"},
    {"headline", "Clever headlines that need the article to make sense get skipped by everyone who has not read it.", "an article is ready but its headline does not say what it is about"},
    {"essay outline", "An outline that lists topics instead of claims produces an essay that wanders.", "an essay draft reads as a tour of topics without an argument"},
    {"paragraph structure", "Paragraphs that make two points at once blur both.", "readers summarise a section differently from what the writer meant"},
    {"sentence length", "Long sentences stacked together exhaust readers, and short ones stacked together sound curt.", "text reads as dense or choppy"},
    {"passive voice", "Passive constructions hide who did what, which matters most in instructions and incident reports.", "a document describes actions without saying who takes them"},
    {"jargon", "Insider terms make writing faster for the author and slower for everyone else.", "readers outside the team find a document hard to follow"},
    {"style guide", "A style guide nobody can find or remember becomes a list of arguments waiting to happen.", "reviewers keep correcting the same style issues"},
    {"technical blog post", "Posts that narrate the author's journey make readers wait for the lesson.", "an engineering blog post is drafted but feels long"},
    {"product announcement", "Announcements that list features without saying who benefits get skimmed and forgotten.", "a new feature is launching next week"},
    {"landing page copy", "Copy that describes the product's features makes visitors do the work of translating them into benefits.", "visitors read the landing page and still cannot say what the product does"},
    {"onboarding email copy", "Welcome emails that try to explain everything explain nothing.", "new users ignore the onboarding emails"},
    {"FAQ page", "FAQs collected from the team's guesses answer questions nobody asks.", "the FAQ exists but support still gets the same questions"},
    {"grant proposal", "Proposals that describe the work without the problem it solves lose to those that make reviewers care.", "a funding application is due and the draft reads like a work plan"},
    {"cover letter", "Cover letters that repeat the resume waste the one page where the writer could say why this job.", "a job application needs a letter by the end of the week"},
    {"book chapter", "Chapters that end without a reason to turn the page lose readers at every boundary.", "a chapter draft is complete but feels flat"},
    {"short story scene", "A scene without a change, where nobody wants anything, is a description.", "a scene reads smoothly but nothing seems to happen"},
    {"dialogue", "Dialogue where every character sounds like the author flattens the people on the page.", "characters in a draft are hard to tell apart"},
    {"speech draft", "Writing meant to be heard needs shorter sentences and more repetition than writing meant to be read.", "a speech reads well on paper but sounds stiff aloud"},
    {"executive summary", "A summary that previews the document instead of stating its conclusions forces executives to read the rest.", "a long report needs a summary for people who will only read one page"},
    {"meeting notes", "Notes that record who said what miss what was decided and who does what next.", "people leave meetings with different ideas of what was agreed"},
    {"policy document", "Policies written to cover every case become too long to follow in any case.", "staff do not follow a policy because they cannot find the rule that applies"},
    {"terms of service summary", "Summaries that soften the real terms mislead the users they are meant to inform.", "users need a plain-language summary of legal terms"},
    {"translation brief", "Translators given text without context translate words and lose meaning.", "content is going to be translated into several languages"},
    {"plain language rewrite", "Official text written in formal register blocks the readers who most need it.", "a notice or form is confusing the people who must act on it"},
    {"docstring", "Docstrings that restate the function name add noise without explaining contracts or side effects.", "the code has comments, but nobody can tell a function's preconditions"},
    {"commit message", "Messages like fix or update make the history useless for finding why something changed.", "someone needs to know why a line changed and the history does not say"},
    {"release announcement post", "Posts that bury breaking changes under new features leave users to discover them in production.", "a release with breaking changes is about to be announced"},
    {"case study", "Case studies without numbers or a named problem read like advertising.", "sales wants a customer story for a new market"},
    {"white paper", "White papers that promise insight and deliver a product pitch lose the reader's trust.", "the team is producing a long-form piece to establish expertise"},
    {"newsletter issue", "Newsletters that cover everything that happened cover nothing the reader cares about.", "newsletter open rates are falling"},
    {"social media post", "Posts that need context from elsewhere to make sense get scrolled past.", "a short post must carry an announcement on its own"},
    {"book blurb", "A blurb that summarises the plot gives away the book without selling it.", "a book needs back-cover copy"},
    {"product description", "Descriptions copied from the manufacturer say the same thing as every other seller's.", "product pages convert poorly"},
    {"instruction manual", "Manuals organised by feature force users to know which feature solves their problem.", "users skip the manual and call support"},
    {"troubleshooting guide", "Guides that list fixes without symptoms make users try everything in order.", "users cannot match their problem to any section of the guide"},
    {"glossary entry", "Definitions that use the term being defined, or other undefined terms, go in circles.", "readers look up a term and come away no clearer"},
    {"proofreading pass", "Reading for errors while reading for meaning catches neither reliably.", "a document full of small errors is about to be sent"},
    {"tone of voice", "A tone that shifts between formal and casual within one document unsettles the reader.", "a document written by several people reads unevenly"},
    {"argumentative essay", "An argument that ignores the strongest objection convinces only people who already agreed.", "an opinion piece needs to persuade sceptical readers"},
    {"abstract for a paper", "Abstracts that describe what the paper covers rather than what it found get skipped in search results.", "a paper is ready for submission"},
    {"content outline", "Writing without an outline produces sections in the order ideas arrived, not the order readers need.", "a long document is about to be drafted"},
    {"editorial calendar", "Calendars filled with topics instead of reader questions produce content nobody searches for.", "a team publishes regularly but traffic is flat"},
    {"migration guide", "Guides that list what changed without the steps to adapt leave every user to work out the same steps alone.", "users are stuck upgrading between major versions"},
}};

// Strings here are matched to fields by position alone, so two swapped sentences would still
// compile and end up in the wrong place. The marker {n} stands in the third, fourth and sixth
// strings; the others say "it" or name no subject, so they read the same for any noun. The sixth
// is a fragment starting with "when" or "before" and has no full stop, unlike the sentences around
// it. The ninth is a verb phrase that needs a noun after it, which is why "Match the voice of" and
// "Run a reader test on" end in a preposition. Test new wording with both "README" and "short
// story scene".
constexpr std::array<Practice, 5> kPractices{{
    {"Line Editor", "editing",
     "Edit the {n} line by line for clarity, concision and rhythm without changing the meaning.",
     "Edits the {n} sentence by sentence: cuts redundancy, replaces vague words with precise ones, fixes rhythm and keeps the author's voice.",
     "It reads aloud, marks every sentence that makes the reader work, and offers one rewrite per marked sentence.",
     "when the {n} says the right things but reads heavily",
     "It produces the edited text with tracked changes and a short note on the patterns it fixed most.",
     "Compare word counts and ask a fresh reader to summarise both versions; the edit should be shorter and summarised the same way.",
     "Line-edit",
     {"Cut redundancy and filler", "Replace vague words with precise ones", "Preserve the author's voice"}},
    {"Structural Editor", "structure",
     "Restructure the {n} so that the reader gets what they need in the order they need it.",
     "Looks at the {n} as a whole: what the reader needs first, which sections carry the argument, what is missing and what belongs elsewhere.",
     "It writes a reverse outline of the current draft, compares it with the reader's questions, and proposes a new order.",
     "when the {n} has good material in the wrong order",
     "It produces a reverse outline, a proposed structure, and notes on what to cut, move or add.",
     "Give the new structure to a reader as headings only; they should be able to say where each answer will be found.",
     "Restructure",
     {"Write a reverse outline", "Order sections by reader need", "Identify missing and misplaced material"}},
    {"Draft Writer", "drafting",
     "Write a first complete draft of the {n} from notes, ready for editing.",
     "Writes a full draft of the {n} from the notes, facts and goals given, with the point stated early and every claim traceable to the notes.",
     "It confirms the reader and the single purpose first, writes straight through without polishing, and marks every gap with a bracketed question.",
     "when material for the {n} exists but the blank page does not move",
     "The result is a complete draft with bracketed questions where facts are missing and a one-line statement of its purpose.",
     "Check every factual sentence in the draft against the notes; anything not in the notes is either removed or marked as a question.",
     "Draft",
     {"Draft straight through from notes", "Mark missing facts as questions", "State the purpose in one line"}},
    {"Voice Matcher", "voice",
     "Make the {n} sound like the brand or author it belongs to.",
     "Compares the {n} with examples of the target voice and adjusts word choice, sentence shape and formality to match.",
     "It extracts the traits of the target voice from real samples, lists them, and applies them without copying phrases.",
     "when the {n} is correct but sounds like someone else wrote it",
     "It produces the revised text and a short voice profile with do and avoid examples.",
     "Mix the revised text with genuine samples; a reader familiar with the voice should not be able to pick it out.",
     "Match the voice of",
     {"Extract voice traits from samples", "Adjust formality and sentence shape", "Write a do-and-avoid voice profile"}},
    {"Reader Test", "readability",
     "Test the {n} with its intended reader before it ships.",
     "Plans and runs a quick test of the {n} with representative readers: what they understood, where they stopped and what they did next.",
     "It asks readers to explain the text back and to act on it, and records where their version differs from the intended one.",
     "before the {n} goes to a large or important audience",
     "It produces reader findings with the misread passages, the questions readers asked and the fixes.",
     "After the fixes, test with one new reader; the passages that were misread before should now come back correctly.",
     "Run a reader test on",
     {"Ask readers to explain the text back", "Record where readers stop", "Fix the misread passages"}},
}};

// These phrases hold for the family as a whole, whereas the three at the end of a practice row
// belong to that practice. They therefore contain no {n} and must make sense beside any subject,
// from "commit message" to "dialogue". Keep the same form as the per-practice ones: an imperative,
// a capital first letter and no full stop. The size is written out, so a seventh phrase without
// raising the 6 stops the build, while raising it without adding a phrase compiles and leaves an
// empty string_view at the end. The views point at string literals, which live as long as the
// program.
constexpr std::array<std::string_view, 6> kCaps{
    "Lead with the point", "Cut filler and redundancy",
    "Keep one idea per paragraph", "Write for a named reader",
    "Mark missing facts instead of inventing them", "Match the required tone",
};

// Ties the family name to its three tables, and must stay below them because it uses their names.
// The tables have static storage, so they remain valid for the whole run even if this object
// refers to them instead of copying. It is const and not constexpr, so the language does not
// require it to be built at compile time; code that runs during static initialisation in another
// source file should not count on it being ready. Once main has started it is complete and does
// not change. A new table row needs no edit here, since the arrays are passed whole.
const FamilyWords kWords{"writing", kSubjects, kPractices, kCaps};

}  // namespace

// The tables and kWords sit in an unnamed namespace and have internal linkage, so other source
// files reach them through this function. That also lets short names such as kSubjects and kCaps
// be reused in another source file without a link clash. It returns a reference to the one static
// object: a call copies nothing, cannot fail and gives the same address each time. Callers may
// keep the reference after the call but do not own it and must not delete it. Binding the result
// to a plain auto variable would copy the FamilyWords object; use const auto& to avoid that.
const FamilyWords& writing_words() { return kWords; }

}  // namespace catgen
