// Reasoning: assumptions, alternatives, critique, calibration and decisions.
#include <array>

#include "catgen.hpp"

namespace catgen {
namespace {

// The array length is written by hand and has to move with the rows. A 53rd row without a new
// length does not compile, but removing a row and leaving 52 does not have to fail: an aggregate's
// missing trailing elements are initialised from empty braces, which can leave a blank subject at
// the end. The length is also part of the array's type, and so of what kWords receives. Some nouns
// sit close together, such as "reversible decision" and "reversibility check", so compare a new
// row with the whole table to keep the nouns distinct.
constexpr std::array<Subject, 52> kSubjects{{
    {"root cause claim", "The first plausible cause found tends to become the root cause, and the investigation stops one step too early.", "a postmortem names a cause that nobody tested"},
    {"hidden assumption", "The assumption nobody states is the one nobody checks, and the plan collapses when it turns out false.", "a plan seems solid but nobody has listed what it takes for granted"},
    {"decision under uncertainty", "Waiting for certainty is itself a decision, usually the most expensive one.", "a decision keeps being postponed until more data arrives"},
    {"option set", "A choice between two options often means the third, better one was never generated.", "a team is debating two options and both have serious drawbacks"},
    {"trade-off", "Every option gives something up, and a recommendation that hides the cost will be reversed when the cost shows up.", "a proposal lists benefits without saying what it sacrifices"},
    {"probability estimate", "Words like likely and possible mean anything from ten to ninety percent depending on who says them.", "a risk is described as unlikely and nobody has put a number on it"},
    {"base rate", "Judging a case by how typical it looks, while ignoring how common the category is, produces confident wrong answers.", "a conclusion is drawn from a vivid case without asking how often such cases occur"},
    {"causal chain", "A story with every link plausible can still be wrong if one link is assumed rather than shown.", "an explanation of why something happened sounds convincing but untested"},
    {"counterfactual", "Judging a decision by its outcome ignores what would have happened otherwise.", "a past decision is being praised or blamed based on how it turned out"},
    {"first-principles breakdown", "Reasoning by analogy copies the limits of the thing being copied.", "a problem is being solved by copying what others did"},
    {"argument map", "Arguments held in prose hide which premises the conclusion actually rests on.", "a debate keeps going round without progress"},
    {"premise check", "A valid argument from a false premise reaches a false conclusion with full confidence.", "a conclusion follows logically but feels wrong"},
    {"logical fallacy", "Fallacies persuade because they feel like reasoning, which is why they survive review.", "an argument is persuasive but something about it seems off"},
    {"confirmation bias", "People search for and remember the evidence that fits what they already believe.", "a team only cites evidence that supports the plan"},
    {"sunk cost", "Money and time already spent are gone whatever is decided, but they keep steering decisions.", "a project continues mainly because so much has been invested"},
    {"planning fallacy", "Plans are estimated from the best case and delivered in the typical one.", "a project plan assumes nothing will go wrong"},
    {"second-order effect", "The immediate effect of a change is easy to see; the reactions it provokes are where the surprises live.", "a policy change seems straightforward and nobody has asked how people will respond"},
    {"incentive structure", "People do what they are rewarded for, not what they are asked to do.", "a team keeps behaving in ways that leadership says it does not want"},
    {"problem framing", "The way a problem is framed decides which solutions anyone will consider.", "a team is stuck solving a problem that may be the wrong one"},
    {"constraint list", "Treating a preference as a hard constraint removes good options before they are seen.", "a design space seems impossibly narrow"},
    {"estimate calibration", "Ranges that never contain the actual result are precise and useless.", "estimates keep being wrong in the same direction"},
    {"forecast", "Forecasts without a stated probability and a date cannot be scored, so nobody learns from them.", "predictions are made in meetings and never checked"},
    {"scenario plan", "A single expected future leaves the plan with no response when a different one arrives.", "a strategy depends on one view of how the market will develop"},
    {"pre-mortem", "Imagining a failure in advance surfaces risks that optimism keeps hidden.", "a team is about to commit to a major plan"},
    {"devil's advocate position", "Appointed critics are easy to dismiss, so their points must be strong enough to stand alone.", "a group agrees too quickly on a proposal"},
    {"disagreement between experts", "Experts who disagree usually differ on a specific premise, not on everything.", "two specialists give opposite advice"},
    {"analogy", "An analogy illuminates the points of similarity and misleads at the points of difference.", "a new situation is being treated as just like an old one"},
    {"definition dispute", "Arguments that are really about what a word means cannot be won by evidence.", "a debate is stuck because people mean different things by a key term"},
    {"moral trade-off", "Ethical choices framed as purely technical hide whose interests are being weighed.", "a product decision affects users in ways that raise fairness questions"},
    {"Fermi estimate", "A rough estimate from stated steps beats a precise-looking guess with no working.", "someone needs an order-of-magnitude number quickly"},
    {"expected value calculation", "Averages hide the outcomes that would be ruinous even if they are rare.", "a choice is being made on the average outcome alone"},
    {"reversible decision", "Treating a reversible choice like an irreversible one wastes time; the opposite wastes much more.", "a small decision is getting the scrutiny of a large one"},
    {"reasoning chain draft", "Long chains of reasoning written in full hide the step where the logic slipped.", "an agent's reasoning is long and its conclusion doubtful"},
    {"self-consistency check", "An answer that changes when the question is rephrased was not reasoned but guessed.", "an answer seems confident but nobody has tried asking the question another way"},
    {"stopping rule", "Deliberation without a stopping rule continues until someone gets tired.", "analysis is continuing long after new information stopped changing the answer"},
    {"null hypothesis", "Without a clear default, any pattern in the data looks like a discovery.", "a surprising pattern is being treated as a finding"},
    {"goal conflict", "Two goals pursued together without a priority order lead to a plan that meets neither.", "a team is trying to maximise two things that pull against each other"},
    {"ambiguous instruction", "An instruction with two readings gets the one the reader prefers, not the one the writer meant.", "a request can reasonably be read in two ways"},
    {"edge case reasoning", "Rules designed for typical cases produce absurd results at the edges.", "a policy or rule gives a strange answer in an unusual case"},
    {"opportunity cost", "Every choice spends the time and money that an alternative could have used.", "a project is approved without asking what it displaces"},
    {"reversibility check", "A change that cannot be undone deserves a different level of scrutiny from one that can.", "an action is about to be taken and nobody has asked whether it can be undone"},
    {"uncertainty decomposition", "Lumping all uncertainty together hides which part more information could actually reduce.", "a decision is stalled on general uncertainty"},
    {"belief update", "Evidence that should shift a view by a little gets either ignored or overweighted.", "new evidence arrives that partly contradicts the current view"},
    {"strawman risk", "Rebutting a weak version of an opposing view convinces only those who already agreed.", "a counterargument is dismissed quickly"},
    {"consensus check", "Silence in a meeting is often mistaken for agreement.", "a group decision was made with several people saying nothing"},
    {"priority ranking", "Lists where everything is top priority have no priorities.", "a team has more priorities than it can work on"},
    {"what-if question", "Hypotheticals explored without constraints generate fantasy rather than insight.", "a planning session keeps drifting into unlikely scenarios"},
    {"assumption ledger", "Assumptions checked once and forgotten go stale as the situation changes.", "a long project is still running on assumptions made at its start"},
    {"inversion exercise", "Asking how to guarantee failure often reveals risks that asking how to succeed misses.", "a plan has been examined only from the optimistic side"},
    {"decision criteria", "Choosing criteria after seeing the options lets people pick the criteria that favour their preferred option.", "a choice is about to be made and the criteria are still vague"},
    {"explanation quality", "An explanation that would fit any outcome explains none of them.", "an account of events can explain every possible result"},
    {"confidence statement", "Confidence stated without reasons cannot be challenged or improved.", "an answer is given with high confidence and no justification"},
}};

// The strings keep the positional order of the product practices, so a string added or dropped in
// the middle shifts the rest into the wrong roles. The first and ninth strings can look alike but
// do different work: in the first entry "Steelman" is a title and then a verb waiting for an
// object. "Calibrate" likewise takes its object directly, while "Generate alternatives to" ends in
// a preposition. The third string is a complete command: with "forecast" for {n}, Calibrator gives
// "Put numbers on the uncertainty in the forecast and check them against past accuracy." The fifth
// string starts with "It", meaning the practice, so it depends on a text that has already
// introduced it.
constexpr std::array<Practice, 5> kPractices{{
    {"Steelman", "steelman",
     "State the strongest version of the {n} before agreeing or disagreeing with it.",
     "Rebuilds the {n} in its most defensible form, with its best evidence and premises, so that any response engages with the real position.",
     "It writes the strongest version, checks it with someone who holds the view, and only then looks for weaknesses.",
     "when a discussion of the {n} is turning into people rebutting positions nobody holds",
     "It produces a steelman statement, the premises it depends on and the evidence that would weaken it.",
     "Someone who holds the view should recognise the steelman as fair and possibly better than their own statement of it.",
     "Steelman",
     {"Rebuild the strongest version of a position", "List the premises it depends on", "Name the evidence that would weaken it"}},
    {"Assumption Audit", "assumptions",
     "List every assumption behind the {n} and test the ones that carry the most weight.",
     "Extracts the stated and unstated assumptions behind the {n}, rates each for how much depends on it and how well it is supported, and proposes tests.",
     "It asks what must be true for the conclusion to hold, writes each answer as a checkable sentence, and starts with the heaviest.",
     "before the {n} is used to justify a commitment",
     "It produces an assumption list with weight, support, a test for each and the result of tests already run.",
     "Remove the heaviest assumption in thought; if the conclusion survives unchanged, it was weighted wrongly.",
     "Audit the assumptions in",
     {"Extract unstated assumptions", "Rate each by weight and support", "Propose a test for the heaviest"}},
    {"Calibrator", "calibration",
     "Put numbers on the uncertainty in the {n} and check them against past accuracy.",
     "Converts vague confidence about the {n} into explicit probabilities or ranges and compares them with how similar estimates turned out.",
     "It asks for a probability, then for the reasons, then checks the reasons against a reference class of similar past cases.",
     "when the {n} is described with words like likely, probably or almost certain",
     "It produces calibrated estimates with ranges, the reference class used and a record for later scoring.",
     "Record the estimates and score them when outcomes arrive; a well-calibrated set is right about as often as it claims.",
     "Calibrate",
     {"Turn confidence words into probabilities", "Use a reference class", "Record estimates for later scoring"}},
    {"Alternative Generator", "alternatives",
     "Generate genuinely different alternatives to the {n} before choosing.",
     "Produces several alternatives to the {n} that differ in approach rather than detail, including doing less, doing nothing and doing something unusual.",
     "It changes one fundamental premise at a time to produce each alternative, and keeps judging separate from generating.",
     "when only one answer to the {n} has been considered",
     "It produces five or more alternatives, each with the premise it changes and a first view of its cost and benefit.",
     "Check that at least two alternatives would be built in completely different ways; if not, they are variations, not alternatives.",
     "Generate alternatives to",
     {"Change one premise per alternative", "Include doing less and doing nothing", "Keep generating separate from judging"}},
    {"Reasoning Trace", "reasoning-trace",
     "Write out the reasoning on the {n} step by step so that a reader can find the weak step.",
     "Lays out the reasoning about the {n} as numbered steps, each with its premise, inference and the evidence it uses, so that each step can be checked.",
     "It keeps each step to one inference, marks which steps are assumptions and which are evidence, and flags the step it is least sure of.",
     "when a conclusion about the {n} needs to be checked by someone else",
     "It produces a numbered reasoning trace with premises, inferences, evidence and the weakest step marked.",
     "Ask a reviewer to find the weakest step without being told; if they pick a different one, the trace hides something.",
     "Trace the reasoning on",
     {"Write one inference per step", "Separate assumptions from evidence", "Flag the weakest step"}},
}};

// Phrases for the whole family come close in meaning to some of the practices' own, so wording
// matters when either list is edited. "Separate facts from assumptions" here sits near "Separate
// assumptions from evidence" under Reasoning Trace, and "Generate alternatives before choosing"
// near the summary of Alternative Generator. They remain different strings, and a rewording should
// keep them so, or a text that shows both lists would say the same thing twice. The elements are
// views of string literals, which live for the whole run, so no storage has to be managed for
// them.
constexpr std::array<std::string_view, 6> kCaps{
    "State confidence explicitly", "Separate facts from assumptions",
    "Consider the strongest counterargument", "Name what would change the conclusion",
    "Keep reasoning steps checkable", "Generate alternatives before choosing",
};

// The key "reasoning" is what sets this object apart from the product family's, which is built
// with the same argument order and with tables of the same lengths: 52 subjects, 5 practices and 6
// shared phrases. Pairing each practice with each subject would give 52 times 5, or 260
// combinations, so one changed template can touch 52 texts and one changed noun can touch 5.
// Because the tables are const and so is this object, a change in wording is made in the source
// above and not at run time.
const FamilyWords kWords{"reasoning", kSubjects, kPractices, kCaps};

}  // namespace

// Unlike kWords, this name has external linkage in catgen, so it must differ from the accessor of
// any other family; two functions with the same name and parameters would be a duplicate
// definition at link time. That is why the family name is part of the function name while the data
// behind it can reuse kSubjects, kPractices, kCaps and kWords. The body only returns a reference:
// it builds nothing, takes no input and has no failure path of its own, so calling it repeatedly
// costs no more than keeping the reference.
const FamilyWords& reasoning_words() { return kWords; }

}  // namespace catgen
