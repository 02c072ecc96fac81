// Business: pricing, revenue, contracts, marketing, sales, hiring and operations.
#include <array>

#include "catgen.hpp"

namespace catgen {
namespace {

// Each row holds three strings in a fixed order: a name, a full sentence on how that thing goes
// wrong, and a clause describing the situation where it matters. The name is a lowercase noun
// phrase without an article, and the clause starts in lowercase with no full stop, so both can sit
// inside a longer sentence. The order is positional and the row consists purely of string
// literals, so swapping the last two still compiles and puts a capitalised sentence where a clause
// belongs. For "cash flow plan", the clause is "payments from customers arrive months after costs
// are paid".
constexpr std::array<Subject, 52> kSubjects{{
    {"pricing tier", "Tiers split by feature count rather than by customer value push the best customers into the cheapest plan.", "most customers sit on the lowest plan while using the most expensive features"},
    {"discount policy", "Discounts granted deal by deal become the real price list and train buyers to wait for the end of the quarter.", "average discounts have crept up every quarter"},
    {"revenue forecast", "Forecasts built on pipeline totals ignore that most of the pipeline never closes.", "the forecast missed by a wide margin last quarter"},
    {"unit economics", "Customer acquisition cost that excludes salaries and tooling makes every channel look profitable.", "growth is rising and cash is falling"},
    {"cash flow plan", "Profitable businesses still fail when cash arrives later than bills do.", "payments from customers arrive months after costs are paid"},
    {"annual budget", "Budgets set by adding a percentage to last year fund history instead of priorities.", "budget season is starting and every team wants more"},
    {"sales pipeline", "Pipelines full of deals with no next step and no date are wish lists.", "the pipeline looks large but little of it closes"},
    {"sales call script", "Scripts that pitch before asking about the buyer's problem lose the buyer in the first five minutes.", "sales calls rarely move to a second meeting"},
    {"objection handling", "Arguing with an objection confirms it; understanding it often dissolves it.", "deals stall on the same few objections"},
    {"proposal document", "Proposals that describe the vendor instead of the buyer's outcome lose to cheaper ones that do.", "a proposal for a large deal is due"},
    {"customer contract", "Contracts signed without reading the renewal, liability and termination clauses create surprises years later.", "a contract from a customer's legal team has arrived for review"},
    {"vendor contract", "Auto-renewals, price escalators and data clauses hide in vendor paper.", "a supplier has sent their standard terms"},
    {"service level agreement", "Promised uptime without defined measurement or credits is unenforceable on both sides.", "a customer wants an uptime guarantee in the contract"},
    {"statement of work", "Statements of work without acceptance criteria turn every milestone into a dispute.", "a consulting engagement is about to start"},
    {"invoice dispute", "Disputes left unanswered harden into churn and bad debt.", "a customer refuses to pay part of an invoice"},
    {"customer churn reason", "Exit surveys capture the polite reason, not the real one.", "several large customers left last quarter"},
    {"renewal conversation", "Renewals raised a month before the date leave no time to fix what the customer is unhappy about.", "a key account's renewal is coming up"},
    {"account plan", "Account plans that list products to sell rather than customer goals rarely grow the account.", "a large customer's spend has been flat for a year"},
    {"go-to-market plan", "Launching to everyone at once spreads a small budget too thin to learn anything.", "a new product is ready to sell"},
    {"ideal customer profile", "A profile that includes everyone who might buy includes many who will churn.", "sales chases every lead and win rates are low"},
    {"marketing campaign", "Campaigns judged by impressions instead of pipeline look successful and sell nothing.", "a campaign is about to launch with a large budget"},
    {"email marketing sequence", "Sequences that send the same message more often annoy people into unsubscribing.", "open and click rates keep falling"},
    {"search ads budget", "Bidding on broad terms buys traffic from people who will never buy.", "paid search costs are rising and conversions are not"},
    {"brand positioning statement", "Positioning that claims to be the best at everything gives sales nothing to say.", "the sales team describes the company differently on every call"},
    {"partner programme", "Partners recruited without enablement sign up and never sell.", "the partner list is long but partner revenue is small"},
    {"hiring plan", "Hiring ahead of clear roles and managers creates teams that wait for work.", "a funding round came in and leaders want to hire fast"},
    {"job description", "Job descriptions listing every nice-to-have scare off good candidates and attract keyword matchers.", "a role has been open for months with few good applicants"},
    {"interview loop", "Interviews where every interviewer asks the same questions test one thing many times.", "interviewers disagree about candidates and cannot say why"},
    {"compensation band", "Bands set per hire drift apart and create unfairness that surfaces in every review cycle.", "two people in the same role are paid very differently"},
    {"onboarding plan for new hires", "New hires left to find their own way take months longer to contribute.", "several people are starting next month"},
    {"performance review cycle", "Reviews once a year surprise people with feedback about things long past.", "review season is approaching and managers dread it"},
    {"team capacity plan", "Plans that assume everyone works on projects full time ignore support, meetings and leave.", "the team committed to more than it delivered again"},
    {"operating cadence", "Without a regular rhythm of reviews, problems surface only when they are crises.", "leadership finds out about problems late"},
    {"process documentation", "Processes that live in one person's head stop when that person is away.", "a key process failed while its owner was on holiday"},
    {"supplier selection", "Choosing the cheapest quote ignores switching costs, reliability and support.", "several suppliers have bid for a contract"},
    {"inventory level", "Stock set by habit ties up cash in slow items and runs out of fast ones.", "some products are always out of stock and others never sell"},
    {"procurement request", "Purchases approved without a business case add up to spending nobody planned.", "a team wants to buy a new tool"},
    {"software subscription audit", "Seats bought for people who left and tools nobody opens quietly drain the budget.", "software spend has grown faster than headcount"},
    {"board deck", "Board decks that bury the ask at the end waste the board's attention.", "a board meeting is two weeks away"},
    {"fundraising narrative", "A pitch that lists features instead of telling why now and why this team fails to move investors.", "the company is preparing to raise money"},
    {"financial model", "Models with growth assumptions typed into formulas cannot be tested or challenged.", "an investor asks to see the model behind the plan"},
    {"customer success playbook", "Customer success that reacts only to complaints misses the silent customers about to leave.", "churn surprises the team every quarter"},
    {"refund policy", "Refund rules applied inconsistently create angry customers and unfair outcomes.", "support agents handle refund requests differently"},
    {"market entry decision", "Entering a market because competitors did ignores whether the company can win there.", "leadership is considering expanding to a new region"},
    {"competitive pricing response", "Matching a rival's price cut starts a race nobody wins.", "a competitor just cut prices sharply"},
    {"business case", "Business cases with only an upside scenario are advertisements.", "a new initiative needs funding approval"},
    {"quarterly planning", "Planning that allocates all capacity leaves nothing for the work that arrives unannounced.", "the next quarter's plan is being drafted"},
    {"expense policy", "Policies that are too strict cost more in approvals than they save.", "expense approvals are slow and people complain"},
    {"office move", "Moves planned around floor plans forget the network, the deliveries and the people who commute.", "the company is moving offices"},
    {"customer reference programme", "References asked too often stop saying yes.", "sales keeps asking the same customers to take calls"},
    {"channel sales conflict", "Direct sales and resellers competing for the same account confuse customers and partners.", "a reseller complains the direct team took their deal"},
    {"licence compliance", "Using software or content outside its licence terms creates liabilities that surface in due diligence.", "an acquisition or audit requires a list of every licence in use"},
}};

// The marker {n} stands where a subject's name goes, and the text around it already supplies the
// article. With "annual budget", "before the {n} is used to commit money" reads "before the annual
// budget is used to commit money"; a name that brought its own article would give "the the". In
// each row the marker appears in the third, fourth and sixth strings and nowhere else. Wording
// such as "the numbers behind the {n}" or "terms that touch the {n}" is deliberately loose,
// because a row has to read properly for 52 different names, which makes 260 possible pairings
// over five rows.
constexpr std::array<Practice, 5> kPractices{{
    {"Negotiation Prep", "negotiation",
     "Prepare for a negotiation over the {n}: interests, alternatives and the walk-away point.",
     "Prepares the negotiation around the {n}: each side's interests, the best alternative to agreement, the walk-away point and the trades worth offering.",
     "It writes down the walk-away point before any conversation, lists what is cheap to give and valuable to receive, and plans the opening.",
     "before anyone discusses terms for the {n} with the other side",
     "It produces a negotiation sheet with interests, alternatives, walk-away, tradeable items and the opening position.",
     "After the negotiation, compare the result with the walk-away point written beforehand; any concession below it needs a reason.",
     "Prepare a negotiation over",
     {"Write down the walk-away point", "Map interests on both sides", "List cheap-to-give, valuable-to-get trades"}},
    {"Financial Check", "finance",
     "Check the numbers behind the {n} for missing costs, optimistic assumptions and arithmetic errors.",
     "Rebuilds the numbers behind the {n} from their inputs, checks every assumption against history and tests what happens when the key one is wrong.",
     "It traces each figure to a source, recomputes totals independently, and runs a downside case with the weakest assumption halved.",
     "before the {n} is used to commit money",
     "It produces a checked model with corrected figures, a list of assumptions with sources and a downside case.",
     "The downside case should still be survivable; if it is not, the plan needs a trigger for cutting back.",
     "Check the numbers behind",
     {"Trace every figure to a source", "Recompute totals independently", "Run a downside case"}},
    {"Contract Review", "contracts",
     "Read the {n} for the clauses that cost money or freedom later.",
     "Reviews the commercial terms around the {n}: renewal, termination, liability, payment, exclusivity and data clauses, and marks each as acceptable, negotiable or unacceptable.",
     "It reads the definitions first because they change the meaning of everything else, then the clauses that survive termination.",
     "before anyone signs terms that touch the {n}",
     "It produces a clause-by-clause summary with risk level, suggested redlines and questions for counsel.",
     "Every clause marked unacceptable should have a proposed replacement; a list of objections without alternatives stalls the deal.",
     "Review the terms for",
     {"Read definitions before clauses", "Flag renewal and liability terms", "Propose redlines for unacceptable clauses"}},
    {"Customer Lens", "customer",
     "Look at the {n} from the customer's side: what they pay, what they get and what annoys them.",
     "Re-examines the {n} from the customer's point of view: the value they receive, the effort it costs them and the moments that erode trust.",
     "It walks through the customer's actual experience step by step, using real tickets and calls rather than internal descriptions.",
     "when the {n} makes sense internally but customers push back",
     "It produces a customer-side view with friction points, value gaps and the changes customers would notice most.",
     "Test the top change with three real customers; if none of them notices it, the lens was pointed at the wrong step.",
     "Look from the customer's side at",
     {"Walk the customer's real experience", "Find friction and trust-eroding moments", "Rank changes customers would notice"}},
    {"Operating Review", "operations",
     "Review how the {n} runs day to day and where time, money or attention leak out.",
     "Examines the day-to-day running of the {n}: who does what, where work waits, what is done twice and what nobody owns.",
     "It follows one real piece of work from start to finish, times each step, and marks waiting separately from working.",
     "when the {n} costs more effort each quarter without delivering more",
     "It produces a process map with waiting times, duplicate steps, ownerless steps and the three fixes worth making first.",
     "Time the same piece of work again after the fixes; waiting time should fall more than working time.",
     "Review how we run",
     {"Follow one real piece of work end to end", "Separate waiting from working time", "Find ownerless steps"}},
}};

// The declared length of six is only an upper limit for the compiler. A seventh string fails to
// compile, but five strings build without complaint and leave the last element an empty view. A
// lost comma has the same effect, because adjacent literals are joined: without the one after "Tie
// recommendations to revenue or cost", the fifth element becomes "Tie recommendations to revenue
// or costName the budget owner" and the sixth is empty. Change the length together with the list.
// The views point at string literals, which live for the whole program, so no one has to own or
// free the text.
constexpr std::array<std::string_view, 6> kCaps{
    "Show the arithmetic behind figures", "Flag items that need professional advice",
    "Separate facts, estimates and targets", "Run a downside scenario",
    "Tie recommendations to revenue or cost", "Name the budget owner",
};

// The four initialisers are positional: the family's name, then subjects, practices and
// capabilities. The three arrays have to be declared above this line, since an initialiser can
// only use names already in scope, and they are namespace-scope objects with static lifetime, so
// anything here that refers to them stays valid until the program ends. Moving one of them into a
// function as a plain local would break that for a member that merely refers to its data. The
// arrays have lengths 52, 5 and 6, so check that FamilyWords accepts another length before
// resizing one.
const FamilyWords kWords{"business", kSubjects, kPractices, kCaps};

}  // namespace

// This function is the way out of the unnamed namespace: the tables and kWords have internal
// linkage, so other translation units cannot name them and reach the words through this call. It
// builds nothing and returns a reference to the same object on every call, so repeated calls are
// cheap and the address stays the same. The caller does not own the result and cannot modify it
// through the const reference. Returning a reference also means kWords must keep static lifetime;
// turning it into a local automatic variable would leave callers with a dangling reference.
const FamilyWords& business_words() { return kWords; }

}  // namespace catgen
