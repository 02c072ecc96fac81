// Product: problems, scope, specs, roadmaps and launches.
#include <array>

#include "catgen.hpp"

namespace catgen {
namespace {

// Each entry holds three texts in a fixed order: a noun phrase, a full sentence on what commonly
// goes wrong with it, and a situation. The noun carries no article, because the practice templates
// below write "the" before their {n}. The situation starts in lower case and has no full stop, so
// it can follow a word like "when": "when the team cannot agree what must be in the first
// release". A new entry has to keep these shapes to read properly. Capitals stay only where the
// term needs them, as in "MVP cut line" or "API product".
constexpr std::array<Subject, 52> kSubjects{{
    {"problem statement", "A problem statement that names a solution instead of a pain locks the team into one answer before anyone has looked.", "the team is debating features before agreeing what problem they solve"},
    {"product requirements document", "Requirements written as a wish list give engineers no way to tell the essential from the nice-to-have.", "engineers keep asking which requirements can be cut"},
    {"acceptance criteria", "Criteria like works well or is intuitive cannot fail, so they cannot tell anyone when the work is done.", "a feature was built to the ticket and still rejected at review"},
    {"user story", "Stories that describe a screen rather than a person's goal produce a screen nobody needed.", "the backlog is full of stories that start with the words as a user I want a button"},
    {"feature scope", "Scope that grows a little every week ships late and does none of its parts well.", "a feature's launch date has slipped twice because more was added"},
    {"MVP cut line", "A minimum viable product that is minimal in every dimension is not viable in any of them.", "the team cannot agree what must be in the first release"},
    {"product roadmap", "A roadmap that lists dated features promises outputs when what the business needs is outcomes.", "stakeholders treat every roadmap item as a commitment with a date"},
    {"quarterly OKR", "Key results that measure activity, such as features shipped, reward motion instead of progress.", "the team hit every key result and the business metric did not move"},
    {"prioritisation framework", "Scores multiplied from guesses look precise and hide that every input was a guess.", "prioritisation meetings end with the loudest request on top"},
    {"feature request backlog", "A backlog that only grows becomes a graveyard nobody reads and every requester assumes is a queue.", "the request backlog holds hundreds of items nobody has looked at in months"},
    {"customer interview notes", "Notes that record what the interviewer concluded instead of what the customer said cannot be re-read for a different question.", "interview findings are being quoted but nobody can find the original words"},
    {"jobs-to-be-done statement", "A job described in terms of the product rather than the customer's progress explains nothing about why they would switch.", "the team knows what customers use but not why they chose it"},
    {"persona", "Personas invented in a workshop describe the team's assumptions with a stock photo attached.", "decisions are justified by what a persona would want"},
    {"onboarding flow", "Onboarding that asks for everything before showing any value loses most people at the second screen.", "most new signups never reach the first meaningful action"},
    {"activation milestone", "An activation metric chosen because it is easy to count may have nothing to do with whether people stay.", "activation is up but retention is not"},
    {"pricing page", "A pricing page that lists features instead of outcomes makes every plan look the same.", "visitors reach the pricing page and leave without choosing a plan"},
    {"free trial design", "A trial that is too short for the product to show value converts the people who would have bought anyway.", "trial conversion is low and users say they never got to try the main feature"},
    {"feature deprecation", "Removing a feature without a path for the people who depend on it turns a cleanup into a support crisis.", "a little-used feature needs to go but some customers rely on it"},
    {"beta programme", "A beta without a feedback channel and exit criteria is an early release with fewer safety nets.", "a feature has been in beta for months with no decision on launch"},
    {"launch plan", "A launch planned by engineering alone reaches production and nobody outside the team knows it happened.", "a finished feature is ready but sales, support and marketing have not been told"},
    {"release notes", "Release notes written for the team that built the feature tell customers nothing about what changed for them.", "customers keep asking about changes that were announced"},
    {"product analytics review", "Usage numbers reviewed without a question lead to stories fitted to whatever moved.", "the monthly metrics review ends without a decision"},
    {"competitive analysis", "Feature checklists against competitors copy their roadmap instead of finding what customers miss.", "a competitor launched something and the team wants to respond"},
    {"market sizing", "Top-down market sizes multiply large numbers by a small guess and produce a figure nobody can test.", "a business case rests on a market size taken from a single report"},
    {"value proposition", "A value proposition that could describe any product in the category gives no one a reason to choose this one.", "prospects cannot say how the product differs from the alternatives"},
    {"product positioning", "Positioning that tries to appeal to everyone ends up competing with the biggest player on their terms.", "marketing, sales and product describe the product in three different ways"},
    {"support ticket themes", "Tickets counted by category hide the one workflow that generates half of them.", "support volume is rising and nobody knows which product problem drives it"},
    {"NPS comment analysis", "A score without the comments says how people feel but not why.", "the satisfaction score dropped and nobody knows what caused it"},
    {"feature adoption", "A feature that few people find is indistinguishable in the data from a feature few people want.", "a new feature's usage is far below what the team expected"},
    {"user permission model", "Roles added one customer at a time end in a matrix nobody can explain to an administrator.", "enterprise customers ask for roles that do not fit the current model"},
    {"settings page", "Every setting is a decision the product failed to make, and a page of them hides the few that matter.", "the settings page keeps growing and users cannot find the option they need"},
    {"empty state", "An empty screen with no next step wastes the moment when a new user is most willing to act.", "new users land on empty screens and leave"},
    {"notification strategy", "Notifications sent because they can be sent train users to ignore the ones that matter.", "users complain about too many notifications and turn them all off"},
    {"search experience", "Search that needs exact words fails the people who do not yet know the product's vocabulary.", "users cannot find items they know exist"},
    {"mobile app release", "Mobile releases cannot be rolled back once installed, so mistakes live on in old versions for months.", "a mobile release is about to go out with a risky change"},
    {"API product", "An API designed from the database outward exposes internals that can never change again.", "external developers struggle to build on the public API"},
    {"enterprise feature request", "Building one large customer's request as asked can fork the product into a consulting project.", "a large customer demands a feature as a condition of renewal"},
    {"product discovery sprint", "Discovery that ends in a slide deck instead of a tested assumption has only produced opinions.", "a new initiative is about to be funded on an untested idea"},
    {"prototype test", "Testing a prototype by asking people whether they like it measures politeness, not behaviour.", "a prototype needs validating before engineering starts"},
    {"usability finding", "Findings reported as user confusion give designers nothing to change.", "a usability study produced a long list nobody has acted on"},
    {"product metric tree", "Metrics chosen independently pull teams in different directions.", "teams optimise their own metrics at the expense of each other"},
    {"feature kill decision", "Features nobody uses still cost maintenance, support and attention until someone decides to remove them.", "a feature has low usage and high maintenance cost"},
    {"service level objective", "An objective set by what the system does today instead of what users need either wastes effort or fails users.", "the team needs a reliability target that reflects what customers notice"},
    {"accessibility requirement", "Accessibility added at the end costs many times more than accessibility specified at the start.", "a feature is being specified and accessibility has not been mentioned"},
    {"internationalisation plan", "Text baked into images and layouts sized for English break the first time the product is translated.", "the product is about to launch in a new language"},
    {"product handover", "A feature handed to a new team without its history gets redesigned into the same mistakes.", "ownership of a product area is moving to another team"},
    {"dependency between teams", "A plan that needs work from three teams arrives as late as the slowest one.", "a feature depends on work another team has not scheduled"},
    {"trade show demo", "A demo that shows every feature leaves the audience remembering none.", "a high-stakes demo is scheduled for next week"},
    {"customer advisory board", "An advisory board that only hears plans and never sees trade-offs becomes a focus group for applause.", "a group of key customers meets to discuss the roadmap"},
    {"product requirement change", "Requirements changed mid-build without saying what else changes break the estimate and the trust behind it.", "stakeholders want to change requirements after work has started"},
    {"opportunity solution tree", "Solutions listed without the opportunity they address cannot be compared with each other.", "the team has many ideas and no way to choose"},
    {"success metric for a feature", "A feature launched without a success metric can never be declared finished or failed.", "a feature is about to ship and nobody has said how its success will be judged"},
}};

// Entries are positional: nine strings, then a braced list of three short phrases. The strings
// run: title, lower-case key, imperative summary, third-person description, method, situation,
// result, a check on the result, and an opening verb phrase. The {n} marker stands in the third,
// fourth and sixth strings, each time after "the", and marks the place of a subject noun. With
// "feature scope" in that place, the sixth string of Scope Cutter reads "when the work on the
// feature scope is too big for the time available". The other strings must make sense without a
// noun.
constexpr std::array<Practice, 5> kPractices{{
    {"Spec Drafter", "spec",
     "Draft a spec for the {n} that engineering can build and QA can test.",
     "Drafts a spec around the {n}: the problem, the users affected, what is in and out of scope, acceptance criteria and open questions.",
     "It writes the out-of-scope list as carefully as the in-scope list and turns every adjective into a testable criterion.",
     "when work on the {n} is about to be handed to a team that was not in the discussion",
     "It produces a spec with goals, non-goals, acceptance criteria, edge cases and the open questions with owners.",
     "An engineer and a tester should read that spec and each list the same tests; differences point at vague criteria.",
     "Draft a spec for",
     {"Separate goals from non-goals", "Turn adjectives into acceptance criteria", "Track open questions with owners"}},
    {"Scope Cutter", "scope",
     "Find the smallest version of the {n} that still solves the problem.",
     "Cuts the work on the {n} to the smallest slice that still delivers the core outcome, and lists what is deferred and why.",
     "It names the one outcome the slice must deliver, removes anything that does not serve it, and checks the slice is still usable end to end.",
     "when the work on the {n} is too big for the time available",
     "It produces a cut line: what ships first, what follows, what is dropped, and the risk each cut creates.",
     "Walk a real user's task through the smallest slice; if the task cannot be completed, the cut went too far.",
     "Cut the scope of",
     {"Name the one outcome that must survive", "List deferred work with reasons", "Check the slice works end to end"}},
    {"Outcome Framer", "outcomes",
     "Reframe the {n} around the change in customer behaviour it should cause.",
     "Restates the work on the {n} as an outcome: who behaves differently, how that is measured and what result would count as failure.",
     "It asks what users will do differently if the work succeeds and works back to the smallest bet that tests it.",
     "when the {n} is described only as a list of features",
     "The output is an outcome statement, a leading indicator, a failure threshold and the first bet to test it.",
     "The outcome should be measurable within one quarter; if no data would show it, pick a different indicator.",
     "Reframe",
     {"State the behaviour change sought", "Pick a leading indicator", "Define what counts as failure"}},
    {"Launch Checklist", "launch",
     "Make sure the {n} is ready to launch across product, support, sales and operations.",
     "Checks launch readiness around the {n}: documentation, support training, pricing, monitoring, rollback and the announcement.",
     "It walks each team's part of the launch, asks for evidence rather than assurance, and marks anything without an owner.",
     "in the last two weeks before the {n} goes live",
     "It produces a launch checklist with owners, evidence and a go or no-go recommendation.",
     "Every item marked ready should link to its evidence; an item ticked on assurance alone stays open.",
     "Check launch readiness for",
     {"Collect evidence from every launch team", "Mark items without owners", "Give a go or no-go call"}},
    {"Stakeholder Map", "stakeholders",
     "Map who cares about the {n}, what each of them needs and who can block it.",
     "Identifies the people affected by or able to influence the {n}, what each one needs to hear, and when they need to hear it.",
     "It lists stakeholders by influence and interest, notes each one's likely objection, and plans the conversation that addresses it.",
     "before a decision about the {n} that several groups will feel",
     "It produces a stakeholder map with needs, likely objections, communication plan and the decision owner.",
     "Check the map with one stakeholder from each group; anyone surprised by the decision later was missing from it.",
     "Map the stakeholders of",
     {"Rank stakeholders by influence and interest", "Anticipate each objection", "Plan when each group hears what"}},
}};

// These six phrases belong to the family as a whole, so they carry no {n} and must hold for any
// subject and any practice above. They share the form of the three phrases that close a practice
// entry: an imperative with a capital and no full stop. None of them repeats a practice's own
// phrase, so the two lists can stand side by side, six plus three making nine distinct lines.
// Single braces are enough here because the elements are plain strings; the tables above need a
// second pair because their elements are braced lists themselves.
constexpr std::array<std::string_view, 6> kCaps{
    "Turn vague goals into testable criteria", "Name what is out of scope",
    "Tie work to a measurable outcome", "Identify the decision owner",
    "Surface open questions early", "Keep scope to the smallest useful slice",
};

// Ties the three tables to the family key "product". The arguments are positional: key, subjects,
// practices, shared phrases. The tables have to be declared above this line, since C++ looks names
// up in order. They are constexpr objects at namespace scope, so they are initialised at compile
// time and last for the whole run; whatever this object keeps of them stays valid. The unnamed
// namespace gives kWords and the tables internal linkage, which lets another source file in catgen
// use the same names for its own data without a clash at link time.
const FamilyWords kWords{"product", kSubjects, kPractices, kCaps};

}  // namespace

// Hands out the one kWords object by const reference, so each call yields the same object and
// makes no copy. The reference stays good until static objects are destroyed at program exit, and
// the caller must not delete or change what it refers to. A caller that writes "auto w =
// product_words()" does make a copy; "const auto&" avoids it. The function has to stay outside the
// unnamed namespace: inside, it would get internal linkage and other source files could not link
// to it, while kWords cannot be reached by name from there.
const FamilyWords& product_words() { return kWords; }

}  // namespace catgen
