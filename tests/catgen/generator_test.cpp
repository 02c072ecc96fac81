// Checks every generated cell against the generator's own tables: the method fits the kind
// of its subject and its moment, names only checks the subject can have, gives the user what
// they asked for, stays within what an agent can do, tags are whole words, and each cell's
// steps and check say something of their own rather than a template's words.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "catgen.hpp"

namespace {

using catgen::Generated;

const catgen::Catalogue& catalogue() {
  static const catgen::Catalogue c = catgen::build_catalogue();
  return c;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The text with every spelling of the subject's noun replaced by "_".
std::string blank(const std::string& text, std::string_view noun) {
  const std::string low = lower(text), n = lower(std::string(noun));
  if (n.empty()) return text;
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = low.find(n, from)) != std::string::npos; from = at + n.size()) {
    out.append(text, from, at - from);
    out += '_';
  }
  out.append(text, from, std::string::npos);
  return out;
}

std::vector<std::string> words_of_id(std::string_view id) {
  std::vector<std::string> out;
  std::string w;
  for (char c : id) {
    if (c == '-') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) out.push_back(w);
  return out;
}

// Whether the tag's words are a run of whole words of the phrase ("trade-off" of
// "Trade-off Map", not "tradeoff"; "terminal-output-screenshot", not "output-screenshot"
// of "terminal output screenshot" when the tag stands for the whole subject).
bool whole_words_of(std::string_view tag, std::string_view phrase) {
  auto t = words_of_id(tag), p = words_of_id(catgen::make_id(phrase));
  if (t.empty() || t.size() > p.size()) return false;
  for (std::size_t i = 0; i + t.size() <= p.size(); ++i)
    if (std::equal(t.begin(), t.end(), p.begin() + static_cast<std::ptrdiff_t>(i))) return true;
  return false;
}

// Phrases that have the agent ask, meet, interview, watch or wait for people, which only a
// cell whose output is for people to use may contain.
constexpr std::string_view kPeopleOnly[] = {
    "ask two", "ask three", "asks two", "asks three", "ask people", "asks people", "ask someone",
    "ask them", "ask the reader", "ask a new reader", "interview people", "interview users",
    "meet with", "wait for", "wait until", "watch someone", "watch users", "watch where",
    "observe users", "have two people", "run the drill with", "hand the playbook to",
    "give the guide to", "give the example to", "show the table to", "a month later",
    "next period", "after two interviews", "the next newcomer", "the people closest",
    "two or three people", "asking an engineer", "asking a tester", "asking a colleague",
    "asking someone", "asking people"};

std::string people_phrase(const std::string& text) {
  const std::string low = lower(text);
  for (auto p : kPeopleOnly)
    if (low.find(p) != std::string::npos) return std::string(p);
  return {};
}

std::vector<std::string> texts_of(const catgen::Cell& c) {
  std::vector<std::string> out{c.tagline, c.description, c.example};
  out.insert(out.end(), c.capabilities.begin(), c.capabilities.end());
  return out;
}

TEST(CatgenChecks, HelpersCatchTheFaultsTheyAreFor) {
  EXPECT_TRUE(whole_words_of("trade-off", "Trade-off Map"));
  EXPECT_FALSE(whole_words_of("tradeoff", "Trade-off Map"));
  EXPECT_TRUE(whole_words_of("terminal-output-screenshot", "terminal output screenshot"));
  EXPECT_TRUE(whole_words_of("cpp-move-semantics", "C++ move semantics"));
  EXPECT_FALSE(whole_words_of("review", "Reviewer"));
  EXPECT_FALSE(whole_words_of("questions", "Question Bank"));
  EXPECT_EQ(people_phrase("It asks two or three people what they take away."), "asks two");
  EXPECT_EQ(people_phrase("Check the changes a month later."), "a month later");
  EXPECT_EQ(people_phrase("It reads the record and names the owner."), "");
  EXPECT_EQ(blank("Review the CI pipeline: the ci pipeline fails.", "CI pipeline"), "Review the _: the _ fails.");
}

TEST(CatgenCatalogue, IsWhatTheBuildShips) {
  // The checks below run on the generator's own cells; these must be the shipped bytes.
  const auto& docs = catalogue().documents;
  for (const auto& [name, text] : {std::pair{"base.json", &docs.base}, std::pair{"presets.json", &docs.presets},
                                   std::pair{"imported.json", &docs.imported}}) {
    std::ifstream in(std::string(ORVELANT_CATALOGUE_DIR) + "/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::stringstream disk;
    disk << in.rdbuf();
    EXPECT_TRUE(disk.str() == *text) << name << " differs from the generator's output";
  }
  EXPECT_EQ(catalogue().generated.size(), 21462u);
}

TEST(CatgenCatalogue, EveryMethodFitsTheKindOfItsSubject) {
  std::size_t reported = 0;
  for (const auto& g : catalogue().generated) {
    const auto* fit = catgen::fit_of(g.practice->title);
    ASSERT_NE(fit, nullptr) << g.practice->title;
    bool fits = std::find(fit->kinds.begin(), fit->kinds.end(), g.subject->kind) != fit->kinds.end();
    if (fits && catgen::practice_suits(*g.practice, *g.subject, g.family)) continue;
    ADD_FAILURE() << g.cell->id << ": " << g.practice->title << " does not fit a "
                  << catgen::kind_name(g.subject->kind);
    if (++reported > 20) return;
  }
}

TEST(CatgenCatalogue, PairingsThatReadAsNonsenseAreNotMade) {
  // Each stands for a kind the method does not fit: a baseline of a shared login, a people
  // drill on the agent's own doubt, a confusion check of a planning process.
  std::set<std::string> ids;
  for (const auto& g : catalogue().generated) ids.insert(g.cell->id);
  for (const char* id : {"shared-account-baseline", "overconfidence-practice-drill",
                         "quarterly-planning-confusion-check", "sunk-cost-baseline",
                         "crisis-mode-estimator", "memory-leak-simplifier", "logo-recognition-explainer",
                         "introduction-email-question-bank",
                         // A text written for a reader is read, checked or edited, not planned, run or
                         // attacked; a quality of how something is made is not rolled out or planned.
                         "release-notes-critic", "primary-source-pre-mortem", "annotated-bibliography-question-bank",
                         "tool-output-log-estimator", "argumentative-essay-triage", "book-blurb-red-team",
                         "demo-script-message-drafter", "performance-review-comment-summary-writer",
                         "premium-visual-polish-rollout-plan", "typescript-union-type-planner",
                         "motion-timing-state-designer"})
    EXPECT_FALSE(ids.count(id)) << id;
  for (const char* id : {"pull-request-description-reviewer", "flaky-test-triage", "changelog-entry-checklist",
                         "audit-log-health-check", "root-cause-claim-critic"})
    EXPECT_TRUE(ids.count(id)) << id;
}

TEST(CatgenCatalogue, OnlyCellsForPeopleAskAgentsToAskOrWaitForPeople) {
  std::size_t reported = 0;
  for (const auto& g : catalogue().generated) {
    if (catgen::fit_of(g.practice->title)->output == catgen::Output::people) continue;
    for (const auto& text : texts_of(*g.cell)) {
      // The subject's own sentences describe a situation ("people still ask someone for
      // the number"); only what the method tells the agent to do counts.
      std::string said = text;
      const auto& s = *g.subject;
      for (std::string_view part : {s.detail, s.signal, s.points[0], s.points[1], s.points[2]})
        said = blank(blank(said, part), catgen::capitalise_first(part));
      auto phrase = people_phrase(blank(said, s.noun));
      if (phrase.empty()) continue;
      ADD_FAILURE() << g.cell->id << ": '" << phrase << "' in \"" << text << "\"";
      if (++reported > 20) return;
    }
  }
}

std::string method_words(const Generated& g);

// Words that send the agent to other people or to days it does not have: an owner or a team
// to hand to, an escalation, a shift, people to train, a schedule to keep.
std::string elsewhere_word(const std::string& text) {
  static const std::regex words(R"(\b(escalat[a-z]*|owners?|teams?|shifts?|trained|training people|schedul[a-z]*)\b)",
                                std::regex::icase);
  std::smatch m;
  return std::regex_search(text, m, words) ? m.str(1) : std::string();
}

TEST(CatgenHandCells, AskNoOneButTheUser) {
  // The hand-written cells and the presets are all the agent's own work; asking the user, or
  // putting questions to a clause of its own contract, is fine; sending the agent to an
  // engineer, an owner or a team, or to a later shift, is not.
  EXPECT_EQ(elsewhere_word("It escalates with a summary"), "escalates");
  EXPECT_EQ(elsewhere_word("ends each shift with a note to the product team"), "shift");
  EXPECT_EQ(elsewhere_word("Rust ownership and who owns each value"), "");
  for (const auto& h : catgen::hand_cells()) {
    std::vector<std::string> texts{std::string(h.tagline), std::string(h.description), std::string(h.example)};
    for (auto c : h.capabilities) texts.emplace_back(c);
    for (const auto& text : texts) {
      auto phrase = people_phrase(blank(text, "asks three questions of each"));
      EXPECT_EQ(phrase, "") << h.id << ": '" << phrase << "' in \"" << text << "\"";
      EXPECT_EQ(elsewhere_word(text), "") << h.id << ": \"" << text << "\"";
    }
  }
  // The generated presets: what the method tells the agent to do, the subject's own
  // situation aside.
  const auto& presets = catgen::named_presets();
  for (const auto& g : catalogue().generated) {
    if (std::find(presets.begin(), presets.end(), g.cell->id) == presets.end() &&
        g.cell->id != "pull-request-description-reviewer" && g.cell->id != "flaky-test-triage" &&
        g.cell->id != "changelog-entry-checklist" && g.cell->id != "audit-log-health-check" &&
        g.cell->id != "root-cause-claim-critic")
      continue;
    EXPECT_EQ(elsewhere_word(method_words(g)), "") << g.cell->id;
  }
}

// Words that name a check only some kinds of subject can have: units and totals belong to
// numbers, a meeting to something people do, behaviour to something that runs or is done
// (or to the code, specs and screens of the families that build things), regions to an
// image. A method's words in a cell whose subject is of another kind, outside those
// families, tell the agent to check what is not there.
struct Concrete {
  std::string_view words;
  std::vector<catgen::Kind> kinds;
  std::vector<std::string_view> families = {};
};
const std::vector<Concrete>& concrete_words() {
  using K = catgen::Kind;
  static const std::vector<std::string_view> builds{"engineering", "data", "automation", "security", "product", "design"};
  static const std::vector<Concrete> table{
      {"units", {K::measure}},
      {"totals", {K::measure}, {"business", "data"}},
      {"add up", {K::measure}, {"business"}},
      {"figures", {K::measure}, {"business"}},
      {"arithmetic", {K::measure}, {"business"}},
      {"dates line up", {K::measure}},
      {"meeting", {K::process}},
      {"negotiation", {K::process, K::decision}, {"business"}},
      {"behaviour", {K::system, K::process, K::habit, K::risk}, builds},
      {"regions", {K::media}},
      {"pixels", {K::media}},
  };
  return table;
}

// The cell's text with the subject's own words blanked: what is left is the method's and
// the kind's.
std::string method_words(const Generated& g) {
  std::string said;
  for (const auto& text : texts_of(*g.cell)) said += text + "\n";
  const auto& s = *g.subject;
  for (std::string_view part : {s.detail, s.signal, s.points[0], s.points[1], s.points[2]})
    said = blank(blank(said, part), catgen::capitalise_first(part));
  return lower(blank(said, s.noun));
}

TEST(CatgenCatalogue, MethodsNameOnlyChecksTheSubjectCanHave) {
  std::size_t reported = 0;
  for (const auto& g : catalogue().generated) {
    const std::string said = method_words(g);
    for (const auto& c : concrete_words()) {
      if (std::find(c.kinds.begin(), c.kinds.end(), g.subject->kind) != c.kinds.end()) continue;
      if (std::find(c.families.begin(), c.families.end(), g.family) != c.families.end()) continue;
      if (said.find(c.words) == std::string::npos) continue;
      ADD_FAILURE() << g.cell->id << " (" << catgen::kind_name(g.subject->kind) << ", " << g.practice->title
                    << "): '" << c.words << "'";
      if (++reported > 20) return;
    }
  }
}

TEST(CatgenTables, KindWordsNameOnlyWhatTheKindHas) {
  for (const auto& w : catgen::kind_table()) {
    const std::string said = lower(std::string(w.parts) + " " + std::string(w.keeps));
    for (const auto& c : concrete_words()) {
      if (std::find(c.kinds.begin(), c.kinds.end(), w.kind) == c.kinds.end()) {
        EXPECT_EQ(said.find(c.words), std::string::npos) << catgen::kind_name(w.kind) << " " << w.family << ": " << c.words;
      }
    }
  }
}

TEST(CatgenTables, TriggersSpeakOfTheirMoment) {
  using M = catgen::Moment;
  // The clauses the classifier must tell apart, from the cells that read wrong.
  const std::pair<std::string_view, M> cases[] = {
      {"the application is adding sign-in with an external identity provider", M::during},
      {"a campaign is about to launch", M::before},
      {"a competitor launched something and the team wants to respond", M::before},
      {"a meeting ended and the only record is a photo of the whiteboard", M::after},
      {"the nightly job has failed twice this week", M::after},
      {"invoices arrive as scans and need their fields extracted", M::during},
  };
  for (const auto& [clause, moment] : cases)
    EXPECT_EQ(catgen::moment_name(catgen::moment_of(clause)), catgen::moment_name(moment)) << clause;
  // Each kind's trigger for a moment speaks of that moment.
  for (const auto& w : catgen::kind_table()) {
    for (auto [clause, moment] : {std::pair{w.before, M::before}, std::pair{w.during, M::during}, std::pair{w.after, M::after}}) {
      if (clause.empty()) continue;
      EXPECT_NE(clause.find("{n}"), std::string_view::npos) << clause;
      EXPECT_EQ(catgen::moment_name(catgen::moment_of(clause)), catgen::moment_name(moment))
          << catgen::kind_name(w.kind) << " " << w.family << ": " << clause;
    }
  }
}

// The test's own reading of a trigger, apart from the generator's: what tense it speaks in
// and whether it reports a fault that calls for the work itself.
struct Reading {
  bool coming = false;  // something still to come: "about to", "next week", "tomorrow"
  bool past = false;    // something that has happened: "had access", "broke production"
  bool fault = false;   // a fault under way: "still shows the old value", "keeps failing"
};

bool holds(const std::string& padded, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (padded.find(w) != std::string::npos) return true;
  return false;
}

Reading read_trigger(std::string_view clause) {
  const std::string t = " " + lower(std::string(clause)) + " ";
  Reading r;
  r.coming = holds(t, {"about to", " will ", " before ", "next week", "next month", "tomorrow", "upcoming",
                       " soon", " is planned", " are planned", " plans to", " is scheduled", " wants to",
                       " want to", " is coming", " is proposed", " is considering", " is preparing", " to launch",
                       " has to ship", " has to be", " is starting", " are starting", " is being planned"});
  r.past = holds(t, {" had ", " was ", " were ", " has been ", " have been ", " received", " reported",
                     " broke", " failed", " leaked", " happened", " went ", " caused", " came back", " got ",
                     " lost ", " deleted", " crashed", " ended", " noticed", " discovered", " shipped",
                     " launched", " slipped", " turned out", " already", " left ", " has left", " missed",
                     " was sent", " found ", " spent ", " produced", " reached production", " finished",
                     " is over", " proposed to", " came in", " stopped", " has run"});
  // A fault under way, by the stems of the words that report one.
  static const std::regex fault(
      R"(\b(appear|behave differently|blocked|breaks|broken|climb|complain|confus|crash|cut off|degrad|differ|)"
      R"(disappear|doubled|drop|duplicat|error|fail|fewer|flood|freez|garbled|grow|hang|is down|keeps?|lag|leak|)"
      R"(logged out|misbehav|missing|never|nobody can|off by|overwhelm|piles up|reject|runs out|)"
      R"(rising|rises|showing up|slipping|slow|spike|stale|stall|still|stops responding|stuck|throttled|times? out|twice|)"
      R"(vanish|wrong))");
  r.fault = std::regex_search(t, fault);
  return r;
}

// The methods a moment binds: a before-method (a pre-mortem, a risk register, warning signs
// of what may come) is for what has not happened; an after-method for what has.
bool before_method(std::string_view title) {
  const auto& f = *catgen::fit_of(title);
  return f.moment == catgen::Moment::before || title == "Warning Signs" || title == "Prevention Plan";
}
bool after_method(std::string_view title) {
  return title == "Root Cause Finder" || title == "Postmortem" || title == "Retrospective";
}
// Texts for someone else, and drills and guides for people, are not what a fault calls for.
bool text_for_others(std::string_view title) {
  const auto o = catgen::fit_of(title)->output;
  return o == catgen::Output::others || o == catgen::Output::people;
}

// What is wrong with a cell's trigger for its method, or nothing.
std::string misfit(std::string_view title, std::string_view noun, std::string_view trigger) {
  const Reading r = read_trigger(trigger);
  const std::string n = " " + lower(std::string(noun)) + " ";
  if (before_method(title) && !r.coming && (r.past || r.fault)) return "a before-method on a fault";
  if (after_method(title)) {
    if (r.coming) return "an after-method on what is still to come";
    if (title != "Root Cause Finder" && !r.past) return "an after-method on what has not happened";
    if (!r.past && !r.fault) return "a root cause of nothing that went wrong";
  }
  if (text_for_others(title) && !r.coming && (r.past || r.fault)) return "a text for others where the work is called for";
  // Alt text is for an image that is published or read by someone who cannot see it; a
  // trigger that asks to identify, extract, compare or diagnose wants a reading instead.
  if (title == "Describer" && (holds(" " + lower(std::string(trigger)) + " ",
                                     {"identif", "extract", "compar", "diagnos", "pulled", "pull ", "typed up",
                                      "transcri", "read", "recover", "counted", "verif", "check", "evidence",
                                      "estimate", "what ", "review", "digitis", "not working", "fail", "error",
                                      "spreading", "circulating", "cited", "decision", "conclusion", "shows"}) ||
                               !holds(" " + lower(std::string(trigger)) + " ",
                                      {"publish", "description", "listing", "website", "screen reader", "alt text",
                                       "caption", "accessib", "blind", "cannot see", "understand"})))
    return "alt text where the trigger asks for a reading";
  if (title == "Talking Points" && holds(n, {"email", "message", " note ", "letter", " post ", "newsletter",
                                            "announcement", "reply", "memo", "release", "invite", "template",
                                            "summary", "comment", "proposal", "statement"}))
    return "talking points for a written text";
  return {};
}

TEST(CatgenChecks, TheTriggerReaderFindsTheMisfits) {
  // The cells that read wrong, each with what the reader must find.
  const std::tuple<std::string_view, std::string_view, std::string_view, bool> cases[] = {
      {"Pre-Mortem", "cache invalidation", "an updated price still shows the old value for some users", true},
      {"Practice Drill", "secret rotation", "a departing employee had access to production credentials", true},
      {"FAQ", "deployment pipeline", "a deploy that passed every check broke production", true},
      {"Root Cause Finder", "panel moderation", "someone is moderating a panel next week", true},
      {"Root Cause Finder", "media interview preparation", "a spokesperson has an interview tomorrow", true},
      {"Describer", "logo recognition", "an image shows a logo that needs identifying", true},
      {"Talking Points", "out-of-office message", "someone is going on leave", true},
      {"Pre-Mortem", "database migration", "a change to the database migration is about to go out", false},
      {"Postmortem", "outage", "the outage has caused an incident", false},
      {"Root Cause Finder", "memory leak", "memory climbs until the process restarts", false},
      {"FAQ", "feature flag", "the feature flag is in use and the same questions about it come up", false},
      {"Talking Points", "board update", "the board meeting is about to start", false},
  };
  for (const auto& [title, noun, trigger, wrong] : cases)
    EXPECT_EQ(!misfit(title, noun, trigger).empty(), wrong) << title << ": " << trigger;
}

TEST(CatgenCatalogue, EveryTriggerIsAtTheMomentOfItsMethod) {
  // A postmortem is for something that happened, a pre-mortem for something still to come; a
  // fault calls for the work, not for a text about it.
  std::map<std::string, std::size_t> count;
  std::size_t reported = 0;
  for (const auto& g : catalogue().generated) {
    const bool said = g.cell->description.find("Use it when " + g.trigger) != std::string::npos;
    EXPECT_TRUE(said) << g.cell->id << ": the trigger is not in the description";
    const auto what = misfit(g.practice->title, g.subject->noun, g.trigger);
    if (what.empty()) continue;
    ++count[what];
    if (++reported <= 20) ADD_FAILURE() << g.cell->id << ": " << what << ": \"" << g.trigger << "\"";
  }
  for (const auto& [what, n] : count) std::printf("%zu cells: %s\n", n, what.c_str());
}

TEST(CatgenCatalogue, ASubjectThatAsksForAnActionGetsTheActionDone) {
  EXPECT_TRUE(catgen::asks_for_action("an image shows a logo that needs identifying"));
  EXPECT_TRUE(catgen::asks_for_action("figures must be pulled from a table in a PDF report"));
  EXPECT_TRUE(catgen::asks_for_action("a long report needs a summary for people who will only read one page"));
  EXPECT_FALSE(catgen::asks_for_action("a chart in a report seems to show a big change"));
  EXPECT_TRUE(catgen::asks_for_action("someone needs to reach a person who does not know them"));
  EXPECT_FALSE(catgen::asks_for_action("new employees start without access to the tools they need"));
  // A subject that asks for an action gets no text for someone else; a message or a text
  // wanted for itself gets no map or register around it either, only work on it.
  using O = catgen::Output;
  std::size_t reported = 0, asks = 0, wanted = 0;
  for (const auto& g : catalogue().generated) {
    const auto output = catgen::fit_of(g.practice->title)->output;
    const bool is_wanted = catgen::kind_words(g.subject->kind, g.family).wanted;
    const bool ask = catgen::asks_for_action(g.subject->signal);
    asks += ask;
    wanted += is_wanted;
    if (is_wanted ? output == O::work : !ask || (output != O::others && output != O::people)) continue;
    ADD_FAILURE() << g.cell->id << ": \"" << g.subject->signal << "\" gets a " << g.practice->title;
    if (++reported > 20) return;
  }
  EXPECT_GT(asks, 100u);
  EXPECT_GT(wanted, 1000u);
}

TEST(CatgenCatalogue, TagsAreWholeWordsOfTheSubjectOrTheMethod) {
  std::size_t reported = 0;
  for (const auto& g : catalogue().generated) {
    for (const auto& tag : g.cell->tags) {
      if (tag == g.family || tag == catgen::make_id(g.subject->noun) || whole_words_of(tag, g.practice->title))
        continue;
      // The words people type for the method and for the subject.
      const auto typed = catgen::split_words(catgen::method_words(g.practice->title));
      const auto also = catgen::split_words(catgen::subject_words(g.subject->noun));
      if (std::find(typed.begin(), typed.end(), tag) != typed.end() || std::find(also.begin(), also.end(), tag) != also.end())
        continue;
      ADD_FAILURE() << g.cell->id << ": tag '" << tag << "'";
      if (++reported > 20) return;
    }
  }
}

TEST(CatgenCatalogue, EveryCellHasStepsAndChecksOfItsOwn) {
  // A sentence is shared when, with the noun blanked, it also appears in cells of five or
  // more other subjects.
  const auto& all = catalogue().generated;
  std::map<std::string, std::set<const catgen::Subject*>> subjects_of;
  for (const auto& g : all)
    for (const auto& s : g.method_sentences) subjects_of[blank(s, g.subject->noun)].insert(g.subject);
  std::size_t reported = 0;
  for (const auto& g : all) {
    ASSERT_EQ(g.method_sentences.size(), 2u) << g.cell->id;
    std::size_t own = 0;
    for (const auto& s : g.method_sentences) {
      EXPECT_NE(g.cell->description.find(s), std::string::npos) << g.cell->id << ": " << s;
      own += subjects_of[blank(s, g.subject->noun)].size() <= 5;
    }
    if (own >= 2) continue;
    ADD_FAILURE() << g.cell->id << ": only " << own << " own sentences of steps and checks";
    if (++reported > 20) return;
  }
}

TEST(CatgenCatalogue, FewDescriptionSentencesAreSharedBetweenSubjects) {
  // As the figures count it: a sentence, with the noun blanked, is shared when it also stands
  // in the descriptions of five or more other subjects. Every form of a method's sentences
  // names a fault of its subject, so only the plain "It produces ..." line is shared.
  std::map<std::string, std::set<const catgen::Subject*>> subjects_of;
  std::vector<std::pair<const catgen::Subject*, std::vector<std::string>>> cells;
  for (const auto& g : catalogue().generated) {
    std::vector<std::string> sentences;
    const std::string d = blank(g.cell->description, g.subject->noun);
    std::size_t from = 0;
    for (std::size_t i = 0; i + 2 < d.size(); ++i) {
      const char next = d[i + 2];
      if ((d[i] == '.' || d[i] == '?' || d[i] == '!') && d[i + 1] == ' ' &&
          (std::isupper(static_cast<unsigned char>(next)) || next == '"' || next == '\'')) {
        sentences.push_back(d.substr(from, i + 1 - from));
        from = i + 2;
      }
    }
    sentences.push_back(d.substr(from));
    for (const auto& s : sentences) subjects_of[s].insert(g.subject);
    cells.emplace_back(g.subject, std::move(sentences));
  }
  std::size_t total = 0, shared = 0;
  for (const auto& [subject, sentences] : cells)
    for (const auto& s : sentences) {
      ++total;
      shared += subjects_of[s].size() > 5;
    }
  EXPECT_LE(shared * 5, total) << shared << " of " << total << " description sentences are shared";
}

TEST(CatgenCatalogue, TwoSubjectsOfOneMethodDifferInWhatTheyCheck) {
  // The faults a cell names come from its subject, so two cells of one method do not tell
  // the agent to look at the same things.
  const auto& all = catalogue().generated;
  std::map<std::string_view, std::vector<const Generated*>> by_method;
  for (const auto& g : all) by_method[g.practice->title].push_back(&g);
  for (const auto& [title, cells] : by_method) {
    ASSERT_GE(cells.size(), 2u) << title;
    const auto& a = *cells[0];
    const auto& b = *cells[1];
    EXPECT_NE(blank(a.cell->description, a.subject->noun), blank(b.cell->description, b.subject->noun)) << title;
    for (const auto& p : a.subject->points) EXPECT_EQ(b.cell->description.find(p), std::string::npos) << title;
  }
}

TEST(CatgenTables, EverySubjectHasThreeDistinctPoints) {
  for (const auto& g : catalogue().generated) {
    const auto& p = g.subject->points;
    EXPECT_TRUE(!p[0].empty() && !p[1].empty() && !p[2].empty()) << g.subject->noun;
    EXPECT_TRUE(p[0] != p[1] && p[1] != p[2] && p[0] != p[2]) << g.subject->noun;
  }
}

}  // namespace
