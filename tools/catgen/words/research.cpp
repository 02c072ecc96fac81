// Research: finding, weighing and citing evidence.
#include <array>

#include "catgen.hpp"

namespace catgen {
namespace {

// Each row holds three strings told apart only by position: a name, a full sentence on what tends
// to go wrong, and a lower-case clause without a full stop saying when the topic comes up. The
// name has to be a bare noun phrase because the templates in kPractices already supply the
// article: "Confirm the {n} from" with "primary source" reads "Confirm the primary source from",
// while "a primary source" would give "the a primary source". Keep names singular as well, since
// templates say "the {n} matters" and "the {n} is about to be used", and a plural would break the
// grammar.
constexpr std::array<Subject, 52> kSubjects{{
    {"research question", "A question too broad to answer invites a survey of everything and a conclusion about nothing.", "a research task starts with a topic rather than a question"},
    {"source list", "A list of sources gathered by the first search page repeats the same few claims in different words.", "every source in a draft traces back to the same original report"},
    {"primary source", "Summaries drift from the original with every retelling, and only the primary source shows what was actually said.", "a widely quoted statistic has no link to where it came from"},
    {"citation trail", "A citation that points to a secondary article that points to a blog post is a chain of hearsay.", "a claim is cited but following the citation does not reach any data"},
    {"literature review", "Reviews that list papers one by one never say where the field agrees, disagrees or has not looked.", "a review is due and the reading pile is growing faster than the synthesis"},
    {"evidence table", "Evidence kept in prose cannot be compared side by side, so contradictions go unnoticed.", "several sources disagree and nobody has laid them out together"},
    {"claim verification", "A plausible claim repeated by several outlets is still one claim if they all copied it.", "a surprising claim is about to be repeated in published work"},
    {"statistic in the news", "A headline number usually lacks its denominator, its time frame and the study behind it.", "a news figure is being used to support an internal decision"},
    {"academic paper", "An abstract states what the authors hoped to show; the methods section shows what they could show.", "a paper's conclusion is being quoted without anyone reading its methods"},
    {"preprint", "Preprints have not been reviewed, and some are revised or withdrawn after publication.", "a decision is being built on a study that has not yet been peer reviewed"},
    {"meta-analysis", "Pooling studies of different quality and populations can produce a precise-looking average of incomparable things.", "a single pooled effect size is being treated as settled"},
    {"survey methodology", "Question wording, order and who responds can move survey results more than the underlying views do.", "a survey result seems too good or too bad to be true"},
    {"expert interview", "Experts are most confident at the edge of their expertise, where they are least reliable.", "an expert's opinion outside their field is being treated as authoritative"},
    {"market research report", "Paid reports often extrapolate from small samples and the vendor's own customers.", "a bought report is the only source for a key market figure"},
    {"competitor teardown", "Judging a competitor from its marketing site measures its copywriters, not its product.", "the team is drawing conclusions about a rival product nobody has used"},
    {"patent search", "Patents are written to be broad, and keyword searches miss the ones phrased in other terms.", "a new feature may overlap with existing patents"},
    {"regulatory guidance", "Guidance changes by jurisdiction and date, and a summary from last year may no longer hold.", "a product decision depends on what a regulation requires"},
    {"historical record", "Records written by one side of an event preserve that side's account.", "an account of past events is based on a single archive"},
    {"data set provenance", "A public data set without a collection method may be scraped, biased or silently revised.", "an analysis relies on a data set downloaded from an aggregator"},
    {"benchmark comparison", "Benchmarks chosen by a vendor favour that vendor's product.", "two tools are being compared using each vendor's own numbers"},
    {"user research synthesis", "Synthesis that counts how many people said something misses what the quotes say about why.", "a stack of interview notes needs turning into findings"},
    {"field observation", "What people say they do and what they actually do can differ sharply.", "decisions rest on how people describe their work rather than how they do it"},
    {"diary study", "Diary entries fade after the first week unless the prompts stay short and specific.", "a team needs to understand behaviour over weeks, not minutes"},
    {"hypothesis", "A hypothesis that no result could disprove is a belief in research clothing.", "the team expects a study to confirm what they already think"},
    {"search query strategy", "A search built from the researcher's vocabulary misses work that uses the field's terms.", "searches keep returning the same handful of results"},
    {"conflicting evidence", "When sources disagree, the temptation is to pick the one that suits the argument.", "two credible sources reach opposite conclusions"},
    {"uncertainty statement", "Conclusions stated without confidence levels invite readers to treat guesses as facts.", "a report presents estimates with the same certainty as measured facts"},
    {"fact-check request", "A fact-check that only confirms the claim exists somewhere online confirms nothing.", "a statement must be verified before it is published"},
    {"quote attribution", "Quotes are frequently misattributed to famous people who never said them.", "a memorable quote is about to be used with a famous name attached"},
    {"image provenance", "Photos are often reused from older events with new captions.", "an image is circulating as evidence of a recent event"},
    {"company background check", "A company's own site describes its ambitions; registries and filings describe its reality.", "the team is about to partner with or buy from an unfamiliar company"},
    {"technology landscape scan", "A landscape drawn from press releases lists what is announced, not what works.", "leadership wants an overview of options in a fast-moving field"},
    {"open question log", "Questions that are not written down get answered by assumption.", "research findings keep being revisited because nobody recorded what was unresolved"},
    {"research brief", "Briefs that do not say what decision the research informs produce interesting answers to the wrong question.", "a research request arrives without saying what it is for"},
    {"annotated bibliography", "A bibliography without annotations forces every reader to reread every source.", "a team shares a reading list nobody has time to read"},
    {"effect size", "A statistically significant effect can be too small to matter in practice.", "a study's headline result is significant but its practical impact is unclear"},
    {"sample bias", "A sample drawn from the people easiest to reach answers questions about those people only.", "a study's participants are unlike the population it talks about"},
    {"replication status", "Findings that have not been replicated, or failed replication, are still widely cited.", "a famous finding is the basis of a plan"},
    {"source credibility", "Credibility depends on the claim: a source reliable on one topic may be poor on another.", "sources of mixed quality are being weighted equally"},
    {"counterargument search", "Looking only for support produces a one-sided picture that collapses at first challenge.", "a position paper cites only sources that agree with it"},
    {"timeline reconstruction", "Events remembered out of order create false causes.", "a report needs an accurate sequence of what happened when"},
    {"glossary of field terms", "A field's jargon hides disagreements inside shared words.", "researchers from two fields use the same term differently"},
    {"desk research summary", "Summaries that list findings without sources cannot be checked or updated.", "a quick scan of existing work is needed before committing to a study"},
    {"research ethics review", "Studies that record people without clear consent damage trust and can break the law.", "a study involves recording, personal data or vulnerable participants"},
    {"citation format", "Inconsistent citations make it hard to find the source and easy to doubt the work.", "a document mixes three citation styles and broken links"},
    {"dead link recovery", "Sources cited by link disappear, and the claim loses its support.", "cited pages in an older report no longer load"},
    {"numeric claim", "Numbers quoted without units, dates or denominators cannot be compared or checked.", "a figure appears in a draft without saying what it counts"},
    {"trend claim", "A trend drawn from two points or a cherry-picked window is not a trend.", "a report claims something is rising fast from a short time window"},
    {"causal claim", "Claims that one thing drives another often rest on data that only shows they move together.", "a document says a factor causes an outcome on correlational evidence"},
    {"expert consensus", "Consensus is often asserted rather than shown, and the loudest experts are not always the majority.", "someone says the experts agree without citing who"},
    {"evidence gap", "The absence of evidence is easy to mistake for evidence of absence.", "nobody has found studies on a question and the conclusion is that there is no effect"},
    {"source summary", "A summary written to support a conclusion leaves out what the source says against it.", "a source is summarised by someone with a strong view on the topic"},
}};

// A row is nine strings and then a list of three short phrases, matched by order alone. The
// placeholder {n} stands in the third, fourth and sixth strings, so those change with the subject
// while the others read the same for all of them. The sixth is a clause opening with "when" or
// "before" and has no full stop, so it can follow other words. The ninth is an unfinished phrase
// such as "Check the citations behind", which needs an object after it. No template names a
// particular subject, so 52 subjects and 5 practices can combine in 52 x 5 = 260 ways.
constexpr std::array<Practice, 5> kPractices{{
    {"Triangulator", "triangulation",
     "Confirm the {n} from at least three independent directions before trusting it.",
     "Checks the {n} against independent sources, methods or data, and reports where they agree, where they conflict and where only one exists.",
     "It traces each source to its origin so that two articles copying one report count as one, then compares the origins.",
     "when the {n} matters to a decision and rests on a single line of evidence",
     "It produces a triangulation table with each source, its origin, what it supports and an overall confidence rating.",
     "Count the independent origins in the table; if there is only one, the confidence rating cannot be high.",
     "Triangulate",
     {"Trace sources to their origin", "Count independent lines of evidence", "Rate confidence with reasons"}},
    {"Citation Checker", "citations",
     "Follow every citation behind the {n} to see whether it says what it is cited for.",
     "Opens each citation behind the {n}, finds the passage or figure it is cited for and marks whether it supports, weakens or does not address the claim.",
     "It reads the cited passage in context, checks dates and versions, and records the exact location that supports each claim.",
     "before work that leans on the {n} is published or presented",
     "The output is a citation report with each claim, its source, the exact passage and a verdict.",
     "Any claim whose verdict is does not address should be removed or re-sourced before publication.",
     "Check the citations behind",
     {"Locate the exact supporting passage", "Flag citations that do not support the claim", "Check dates and versions"}},
    {"Evidence Grader", "evidence",
     "Grade the strength of the evidence behind the {n} and say what it does not support.",
     "Rates the evidence behind the {n} by design, size, independence and relevance, and states plainly which conclusions go beyond it.",
     "It separates what was measured from what was inferred, and grades each inference on its own.",
     "when the {n} is about to be used as the basis for a plan",
     "It produces an evidence grade with the reasons, the conclusions supported and the conclusions not supported.",
     "Ask what result would have changed the grade; if nothing could, the grading is not engaging with the evidence.",
     "Grade the evidence for",
     {"Separate measurement from inference", "Grade evidence by design and independence", "State what the evidence does not support"}},
    {"Research Plan", "research-plan",
     "Plan the research around the {n}: question, method, sources and the decision it serves.",
     "Turns the need behind the {n} into a research plan: the question, the decision it informs, the methods, the sources and the stopping rule.",
     "It starts from the decision, writes the question so that an answer would change it, and picks the cheapest method that could.",
     "before anyone starts reading or interviewing about the {n}",
     "The result is a research plan with question, decision, methods, sources, timeline and what counts as enough.",
     "Check that each method in the plan could produce an answer that changes the decision; drop any that could not.",
     "Plan research on",
     {"Tie the question to a decision", "Choose the cheapest sufficient method", "Set a stopping rule"}},
    {"Synthesis", "synthesis",
     "Turn scattered findings about the {n} into a few conclusions with their support.",
     "Synthesises what is known about the {n} into a small number of conclusions, each with its supporting evidence, its counter-evidence and its confidence.",
     "It clusters findings by what they imply rather than where they came from, and keeps contradictions visible instead of averaging them away.",
     "when notes and sources about the {n} have piled up without conclusions",
     "It produces three to seven conclusions, each with support, counter-evidence, confidence and open questions.",
     "Every conclusion should cite at least two findings; one that rests on a single finding is an observation, not a conclusion.",
     "Synthesise the findings on",
     {"Cluster findings by implication", "Keep contradictions visible", "Attach confidence to each conclusion"}},
}};

// These phrases concern research work as a whole, whereas the three at the end of a kPractices row
// belong to that row. The wording comes close in places: "Mark what the evidence does not support"
// here and "State what the evidence does not support" in Evidence Grader differ by one word, so an
// exact text comparison treats them as two entries. Mind the commas when editing. C++ joins
// neighbouring string literals, so losing the comma after "Rate confidence explicitly" would leave
// five entries, one of them run together, and the sixth would become an empty view without a
// compile error.
constexpr std::array<std::string_view, 6> kCaps{
    "Cite a source for every factual claim", "Trace claims to primary sources",
    "Rate confidence explicitly", "Report counter-evidence",
    "Mark what the evidence does not support", "Keep a log of open questions",
};

// The arrays stand above this line because their names must be declared before they are used here.
// They are constexpr and last until the program ends, so a view onto them stays valid for the
// whole run. The literal "research" is the family's name as data, and no check ties it to
// research_words() below, so starting another family from a copy of this file means changing both.
// The unnamed namespace keeps kWords, kSubjects, kPractices and kCaps local, which lets the
// security and vision files define the same four names without clashing at link time.
const FamilyWords kWords{"research", kSubjects, kPractices, kCaps};

}  // namespace

// This function stands outside the unnamed namespace so that other source files can link to it;
// the tables above cannot be named from there. Calls return a reference to the same kWords object,
// so nothing is rebuilt, and the caller has nothing to free and no null to check for. Storing the
// result with plain auto instead of const auto& would copy the FamilyWords object. The reference
// stays valid because kWords has static storage duration; turning it into an ordinary local
// variable of this function would leave callers with a dangling reference.
const FamilyWords& research_words() { return kWords; }

}  // namespace catgen
