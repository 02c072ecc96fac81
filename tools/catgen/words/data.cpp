// Data & AI: schemas, metrics, analysis, models and their evaluation.
#include <array>

#include "catgen.hpp"

namespace catgen {
namespace {

// Names are kept exactly as they should appear in prose, so some contain capitals, spaces or
// punctuation: "A/B test readout" has a slash, and "ETL job" and "LLM prompt" start with an
// acronym. Code that turns a name into a key or a file name has to deal with those characters, and
// code that lowercases names would spoil the acronyms. The table is constexpr, so each row must be
// a constant expression; text assembled at run time cannot go here. The doubled braces are needed
// because the outer pair belongs to std::array, the inner pair to the array it wraps, and each row
// has its own.
constexpr std::array<Subject, 52> kSubjects{{
    {"north star metric", "A headline metric that can rise while customers are worse off steers the whole team in the wrong direction.", "the headline number went up in a quarter when customer complaints also rose"},
    {"weekly active users metric", "Active-user counts depend entirely on what counts as active, and that definition quietly changes between teams.", "two dashboards disagree on how many active users there were last week"},
    {"churn cohort", "Churn averaged across all customers hides that one signup cohort leaves twice as fast as the rest.", "overall churn looks flat but revenue from older customers keeps shrinking"},
    {"conversion funnel", "A funnel built from page views instead of users double-counts the curious and undercounts the returning.", "the funnel shows a drop at one step that nobody can reproduce"},
    {"A/B test readout", "Stopping a test the first day it looks significant inflates false positives far beyond the stated error rate.", "a test was called a winner after three days and the lift vanished after launch"},
    {"experiment sample size", "An underpowered experiment cannot detect the effect it was designed for, so its null result means nothing.", "the team wants to run a test but nobody has checked how many users it needs"},
    {"event tracking plan", "Events named ad hoc by each team end up as five spellings of the same action and no record of what properties mean.", "analysts spend more time cleaning events than analysing them"},
    {"data warehouse schema", "Wide tables copied from source systems carry their quirks into every report built on them.", "every new report needs a different set of joins and filters to get a correct number"},
    {"star schema", "Fact tables at the wrong grain make every aggregate either double-count or need a distinct that hides the problem.", "a sum over a fact table gives a different total than the source system"},
    {"slowly changing dimension", "Overwriting a customer's region loses the history that last year's revenue by region depends on.", "historical reports change every time a customer record is updated"},
    {"ETL job", "A job that silently loads partial data on a source failure produces reports that look fine and are wrong.", "a dashboard showed a dip that turned out to be a half-finished load"},
    {"data backfill", "A backfill that runs through the live pipeline can overwrite newer data with older values.", "a pipeline bug was fixed and months of history now need reprocessing"},
    {"streaming pipeline", "Late events, duplicates and out-of-order arrival change the answer of every windowed aggregate.", "real-time totals never match the totals computed later in batch"},
    {"data contract", "When producers can change a field's meaning without telling consumers, every downstream model breaks in silence.", "a producer team renamed a field and three downstream reports broke"},
    {"data quality check", "Checks that only test for nulls miss the far more common failure of plausible but wrong values.", "bad data reached a report even though every quality check passed"},
    {"SQL window function", "Window frames default to a range that surprises people, and a missing partition turns a per-customer total into a global one.", "a running total or rank query returns numbers that look almost right"},
    {"query cost", "An analyst query that scans the full table on every refresh costs more than the report is worth.", "warehouse spend doubled without a matching rise in use"},
    {"dashboard", "A dashboard with thirty charts and no question at the top gets opened once and never again.", "a dashboard is widely shared but nobody can say what decision it supports"},
    {"KPI definition", "A KPI defined only by its SQL changes meaning whenever someone edits the query.", "two teams report the same KPI with different values"},
    {"forecast model", "A forecast presented as one line hides the uncertainty that the plan most needs to account for.", "plans are built on a forecast that has missed badly twice"},
    {"time series anomaly", "Seasonality, holidays and one-off events make a naive threshold alert fire every Monday.", "anomaly alerts fire so often that nobody reads them"},
    {"training data set", "Training data that leaks the label, or overlaps the test set, produces a model that only looks good.", "a model scores far better offline than it performs in production"},
    {"feature pipeline", "Features computed differently in training and in serving make a good model behave badly in production.", "model predictions in production differ from the same inputs scored offline"},
    {"model evaluation", "A single aggregate score hides the slices where the model fails the users who matter most.", "a new model beats the old one on average but some users complain it got worse"},
    {"evaluation harness", "An evaluation that changes with every run, or that the model has seen during training, cannot tell two versions apart.", "scores move between runs of the same model"},
    {"LLM prompt", "Prompts edited by feel drift in behaviour, and without fixed test cases nobody notices what a change broke.", "a prompt change fixed one complaint and caused two new ones"},
    {"LLM output grader", "A grader model that shares the blind spots of the graded model agrees with its mistakes.", "automated grades look great but human reviewers disagree"},
    {"retrieval index", "Chunks cut at arbitrary lengths split the sentence that answers the question across two results.", "retrieval returns related passages but rarely the one that answers the question"},
    {"embedding model choice", "Embeddings tuned for one domain cluster jargon from another domain into noise.", "semantic search works for general queries and fails for domain terms"},
    {"model drift", "Inputs shift slowly as users and products change, and a model trained last year degrades without any error.", "model accuracy has slipped each month since launch"},
    {"label quality", "Labels written by tired annotators under vague guidelines cap the accuracy any model can reach.", "annotators disagree on a large share of examples"},
    {"class imbalance", "With one rare class, accuracy rewards a model that never predicts it.", "a classifier reports high accuracy but misses almost every rare case"},
    {"inference latency", "A model that is accurate but slow gets cut off by time-outs and replaced by a fallback users never see improve.", "predictions time out under peak load"},
    {"model card", "A model shipped without its intended use, limits and evaluation slices gets used where it was never tested.", "a model built for one purpose is being reused for another"},
    {"data lineage", "Without lineage, nobody can tell which reports are affected when a source table is wrong.", "a source table had bad data and nobody knows which reports used it"},
    {"PII column inventory", "Personal data copied into analytics tables spreads beyond the systems that were meant to hold it.", "a privacy request asks where a customer's data is stored"},
    {"survey data", "Survey responses come from the people who chose to answer, and their views are not the average user's.", "a survey result is being used to justify a roadmap change"},
    {"pricing elasticity analysis", "Comparing revenue before and after a price change ignores everything else that changed in the same month.", "a price change is about to be judged a success on one month of data"},
    {"cohort retention curve", "Retention curves that mix cohorts of different sizes and ages produce a shape no real cohort follows.", "the retention chart improved but no individual cohort did"},
    {"attribution model", "Last-touch attribution credits the final ad and starves the channels that created the demand.", "marketing wants to cut a channel that the attribution model says does nothing"},
    {"spreadsheet model", "A spreadsheet with hard-coded numbers inside formulas breaks silently when an input changes.", "an important decision rests on a spreadsheet that one person built"},
    {"data dictionary", "Column names like status or type mean something different in every table.", "new analysts keep misreading the same columns"},
    {"sampling strategy", "A convenience sample answers a question about the people who were easy to reach.", "a conclusion about all users is drawn from a sample of the most active ones"},
    {"outlier handling", "Dropping outliers by rule can delete the very customers the analysis is about.", "results change a lot depending on whether a few extreme rows are kept"},
    {"missing value strategy", "Filling missing values with the mean hides that the data is missing for a reason.", "a model or report quietly fills gaps and nobody knows how many"},
    {"statistical significance claim", "A p-value below a threshold says nothing about whether the effect is large enough to matter.", "a result is reported as significant with no effect size"},
    {"causal inference question", "Correlation in observational data reflects who chose the treatment as much as what the treatment did.", "a report claims a feature causes retention based on who used it"},
    {"notebook analysis", "Notebooks run out of order produce results nobody can reproduce from a clean start.", "an analysis cannot be rerun to get the same numbers"},
    {"data pipeline alert", "Alerts on job failure miss the much more common case of a job that succeeds with bad data.", "stale or empty data reached a report without any alert"},
    {"fine-tuning run", "Fine-tuning on a small, narrow set teaches the model the quirks of the set and erodes its general ability.", "a fine-tuned model got better at the target task and worse at everything else"},
    {"vector search relevance", "Nearest neighbours by cosine similarity return near-duplicates and miss the diverse results users need.", "search results are all minor variations of one document"},
    {"benchmark leaderboard", "Leaderboard scores reward overfitting to the benchmark rather than doing the task.", "a model is chosen because it tops a public benchmark"},
}};

// The rows speak of "the numbers behind the {n}", "the queries behind the {n}" or "the models that
// depend on the {n}" because many subjects are not themselves a number, query or model. With
// "survey data", "Review the queries behind the survey data" still makes sense, where "Review the
// survey data query" would not suit the next name. Output sentences usually begin "It produces",
// but two here begin "The output is" and "The result is", so code must not rely on a fixed prefix.
// The tags "metrics", "sql", "anomaly", "experiment" and "evaluation" differ from one another; the
// compiler would accept a duplicate.
constexpr std::array<Practice, 5> kPractices{{
    {"Metric Definer", "metrics",
     "Define the {n} precisely enough that two analysts compute the same number.",
     "Writes an exact definition for the numbers behind the {n}: the population, the event, the time window, the exclusions and the query that computes it.",
     "It states the definition in words, writes the query, and tests both against a hand-counted sample.",
     "when the numbers behind the {n} are reported by more than one team",
     "It produces a metric definition with the prose definition, the reference query, known caveats and an owner.",
     "Two people computing the number independently from the definition should agree to the last digit.",
     "Define the metric for",
     {"Write an exact population and window", "Provide a reference query", "Test the definition on a hand-counted sample"}},
    {"Query Reviewer", "sql",
     "Review the queries behind the {n} for wrong joins, silent duplicates and misleading filters.",
     "Checks the queries behind the {n} for fan-out joins, filters in the wrong place, time zone slips and aggregates at the wrong grain.",
     "It counts rows before and after each join, checks uniqueness of the keys it joins on, and compares totals with a trusted source.",
     "before a number derived from the {n} goes into a report or decision",
     "The output is an annotated query with each problem marked, a corrected version and the size of the difference.",
     "Run both versions and explain the difference in totals; an unexplained difference means the review is not finished.",
     "Review the queries for",
     {"Detect fan-out joins", "Check grain before aggregating", "Reconcile totals with a trusted source"}},
    {"Anomaly Hunter", "anomaly",
     "Decide whether a change in the {n} is real, an artefact or noise.",
     "Investigates an unexpected change in the {n}: checks instrumentation, data freshness and definitions first, then looks for a real-world cause.",
     "It rules out the boring explanations in order (broken tracking, late data, changed definitions), then splits the change by segment.",
     "when a chart involving the {n} moves and people start drawing conclusions",
     "It produces a short finding: real or artefact, the evidence, the segment where the change lives and the likely cause.",
     "The finding should predict something checkable, such as which segment changes next; test the prediction.",
     "Investigate the change in",
     {"Rule out tracking and freshness problems first", "Split changes by segment", "Separate signal from seasonal noise"}},
    {"Experiment Designer", "experiment",
     "Design an experiment around the {n} that can actually answer the question.",
     "Designs a controlled experiment for the {n}: the hypothesis, the unit of randomisation, the primary metric, guardrails, sample size and duration.",
     "It fixes the decision rule before the experiment starts and writes down what result would change the plan.",
     "when a change touching the {n} is being justified by intuition alone",
     "The result is an experiment plan with hypothesis, metrics, power calculation, duration, and the pre-registered decision rule.",
     "Check that the plan can detect the smallest effect worth acting on; if not, the design needs more traffic or a bigger change.",
     "Design an experiment on",
     {"Choose the randomisation unit", "Compute sample size and duration", "Pre-register the decision rule"}},
    {"Model Evaluator", "evaluation",
     "Evaluate the models that depend on the {n} on the slices that matter, not only on average.",
     "Builds an evaluation for the {n} with a frozen test set, per-slice scores, failure examples and a comparison against the current baseline.",
     "It freezes the test data before any tuning, picks slices from real user groups, and reads failures rather than only scores.",
     "before a model change related to the {n} replaces the current one",
     "It produces an evaluation report with the aggregate score, per-slice scores, a failure gallery and a recommendation.",
     "Rerun the evaluation on the current model; if the baseline does not reproduce, the evaluation itself is unstable.",
     "Evaluate",
     {"Freeze the test set before tuning", "Score per slice, not only overall", "Collect and read failure examples"}},
}};

// The element type is std::string_view, so each entry is a pointer and a length over a literal,
// with the length worked out at compile time and nothing allocated. The order is preserved by the
// array, so inserting a phrase at the front shifts the index of each one after it; add at the end
// if a consumer might select by position. For example, "Flag data freshness problems" is at index
// 3 now and would move to 4. The trailing comma after the last phrase is legal and lets a new line
// be added without touching the previous one.
constexpr std::array<std::string_view, 6> kCaps{
    "Report numbers with their method and data date", "State uncertainty as a range",
    "Reconcile totals against a trusted source", "Flag data freshness problems",
    "Keep analyses reproducible from raw data", "Separate correlation from causation",
};

// This object is const but not constexpr, although the arrays it is built from are constexpr. That
// asks less of FamilyWords, which need not be a literal type, but the line by itself does not
// promise initialisation at compile time. A static initialiser in another translation unit that
// reads these words should therefore not assume they are ready, while code running from main
// onwards can. The argument order matters as well: the subjects and practices have different
// element types, so exchanging those two arrays would pass objects of the wrong type, but the
// leading label is just text and a wrong one compiles.
const FamilyWords kWords{"data", kSubjects, kPractices, kCaps};

}  // namespace

// Edits to the tables above reach callers through this function without any change to its
// signature, because the return type mentions only FamilyWords and none of the array lengths.
// Growing kSubjects from 52 to 53 rows, for instance, leaves the declaration callers use
// untouched, provided FamilyWords can take the longer array. Nothing here can fail, there is no
// empty or error result to test for, and no state changes between calls, so the order in which the
// family accessors are called has no effect on what this one returns. A reference or pointer kept
// by a caller needs no release.
const FamilyWords& data_words() { return kWords; }

}  // namespace catgen
