// Turns the hand-written cells and the word tables into the three documents.
#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "catgen.hpp"

namespace catgen {
namespace {

using ojson = nlohmann::ordered_json;

constexpr std::size_t kBaseCells = 1500;
constexpr std::size_t kImportedCells = 20000;
constexpr std::size_t kMostCellsPerMethod = 500;
constexpr std::size_t kMostReviewCells = 330;

// Imported cells that the presets document names as its last five presets:
// family, subject noun, practice title.
struct Pick {
  std::string_view family, noun, practice;
};
constexpr std::array<Pick, 5> kImportedPresets{{
    {"engineering", "pull request description", "Reviewer"},
    {"engineering", "flaky test", "Triage"},
    {"writing", "changelog entry", "Checklist"},
    {"security", "audit log", "Health Check"},
    {"reasoning", "root cause claim", "Critic"},
}};

const std::array<const FamilyWords*, 14>& all_words() {
  static const std::array<const FamilyWords*, 14> words{
      &engineering_words(), &data_words(),      &product_words(),    &design_words(),
      &research_words(),    &writing_words(),   &communication_words(), &business_words(),
      &security_words(),    &automation_words(), &reasoning_words(), &vision_words(),
      &memory_words(),      &modes_words()};
  return words;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Word stems used to keep a practice from repeating a word of its subject
// ("Code Review Review Checklist").
std::set<std::string> stems(std::string_view text) {
  std::set<std::string> out;
  std::string word;
  auto flush = [&] {
    if (word.size() > 3 && word.back() == 's') word.pop_back();
    if (word.size() > 2) out.insert(word);
    word.clear();
  };
  for (char c : lower(text)) {
    if (std::isalnum(static_cast<unsigned char>(c))) word += c;
    else flush();
  }
  flush();
  return out;
}

// Two words count as the same when one starts with the other ("review", "reviewer").
bool shares_word(std::string_view a, std::string_view b) {
  auto sa = stems(a), sb = stems(b);
  for (const auto& x : sa)
    for (const auto& y : sb) {
      const auto& shorter = x.size() < y.size() ? x : y;
      const auto& longer = x.size() < y.size() ? y : x;
      if (shorter.size() >= 4 ? longer.compare(0, shorter.size(), shorter) == 0 : x == y) return true;
    }
  return false;
}

struct Combo {
  std::size_t family;
  const Subject* subject;
  const Practice* practice;
  std::string name, id;
};

// Whether `text` names the subject: its full noun or the noun's last word.
bool mentions(std::string_view text, std::string_view noun) {
  auto head = noun.substr(noun.rfind(' ') == std::string_view::npos ? 0 : noun.rfind(' ') + 1);
  auto words = stems(text);
  for (const auto& w : stems(head))
    if (words.count(w)) return true;
  // Two adjacent words of the noun count too ("screen reader" in "screen reader label").
  std::string t = " " + lower(text) + " ", n = lower(noun);
  for (std::size_t a = 0, b; (b = n.find(' ', a)) != std::string::npos; a = b + 1) {
    auto c = n.find(' ', b + 1);
    std::string pair = " " + n.substr(a, c == std::string::npos ? std::string::npos : c - a) + " ";
    if (t.find(pair) != std::string::npos) return true;
  }
  return t.find(n) != std::string::npos;
}

// The head word of a noun: the last one before any "in ..." or "of ..." tail
// ("secrets injection in pipelines" is one injection).
std::string_view head_word(std::string_view noun) {
  for (std::string_view tail : {" in ", " of ", " for ", " with ", " between ", " on ", " across "})
    if (auto at = noun.find(tail); at != std::string_view::npos) noun = noun.substr(0, at);
  return noun.substr(noun.rfind(' ') == std::string_view::npos ? 0 : noun.rfind(' ') + 1);
}

bool plural(std::string_view noun) {
  auto head = lower(head_word(noun));
  if (head == "criteria" || head == "data") return head == "criteria";
  static const std::set<std::string> singular{"analysis", "status", "news", "series", "process", "access", "canvas", "gas", "bias"};
  return head.size() > 2 && head.back() == 's' && !head.ends_with("ss") && !singular.count(head) &&
         !head.ends_with("is") && !head.ends_with("us");
}

// Whether two adjacent content words stand together twice in `text`, punctuation aside:
// "Audit it: totals differ between two systems. Start with rounding in two systems."
bool repeats_pair(std::string_view text) {
  static const std::set<std::string> glue{"the", "a", "an", "of", "to", "in", "for", "and", "or",
                                          "on", "with", "is", "are", "it", "its", "all", "this", "by", "as", "at"};
  std::vector<std::string> words;
  std::string w;
  for (char c : lower(text) + " ") {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'' || c == '-' || c == '/' || c == '+') {
      w += c;
    } else if (!w.empty()) {
      words.push_back(std::move(w));
      w.clear();
    }
  }
  std::set<std::string> seen;
  for (std::size_t i = 0; i + 1 < words.size(); ++i)
    if (!glue.count(words[i]) && !glue.count(words[i + 1]) && !seen.insert(words[i] + " " + words[i + 1]).second)
      return true;
  return false;
}

// An example request: the situation and the ask, in one of two orders, then the fault the
// asker cares about most. A situation that already names the subject is followed by the ask
// with a pronoun, so the noun is not said twice in a row; the fault and its wording are the
// first ones that do not repeat what the request already says.
std::string example(const Practice& p, const Subject& s, const std::string& trigger,
                    const std::string_view (&points)[3], Rng& rng) {
  static constexpr std::array<std::string_view, 4> kConcern{
      "Look hardest at {p}.", "I am most worried about {p}.", "Start with {p}.",
      "Check in particular for {p}."};
  std::string request;
  bool named = mentions(trigger, s.noun);
  if (named || rng.below(2) == 0) {
    std::string object = fmt::format("the {}", s.noun);
    if (named) {
      // "Map the stakeholders of it" reads badly; "of this demo" does not.
      auto head = head_word(s.noun);
      bool many = plural(s.noun);
      object = p.ask.ends_with(" of") ? fmt::format("{} {}", many ? "these" : "this", head)
                                      : std::string(many ? "them" : "it");
    }
    request = fmt::format("{}. {} {}.", capitalise_first(trigger), p.ask, object);
  } else {
    request = fmt::format("{} the {}: {}.", p.ask, s.noun, trigger);
  }
  // A trigger that says the ask's own words ("edge cases in a flow ..." before "list the
  // edge cases") is left to the description.
  if (repeats_pair(request)) request = fmt::format("{} the {}.", p.ask, s.noun);
  std::size_t frame = rng.below(kConcern.size()), point = rng.below(3);
  std::string first;
  for (std::size_t i = 0; i < kConcern.size() * 3; ++i) {
    std::string concern(kConcern[(frame + i / 3) % kConcern.size()]);
    concern.replace(concern.find("{p}"), 3, points[(point + i) % 3]);
    std::string text = request + " " + concern;
    if (!repeats_pair(text)) return text;
    if (first.empty()) first = std::move(text);
  }
  return first;
}

// How the description says what the cell hands back; one is chosen per cell.
constexpr std::array<std::string_view, 5> kHandsBack{"It produces", "It hands back", "It returns",
                                                     "It ends with", "It delivers"};

// Whether a word follows itself: a point that ends in "says" before a template's "says".
bool doubled_word(std::string_view text) {
  std::string last, word;
  for (char ch : std::string(text) + " ") {
    if (std::isalpha(static_cast<unsigned char>(ch))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      continue;
    }
    if (!word.empty() && word == last) return true;
    if (!word.empty()) last = std::move(word);
    if (ch != ' ') last.clear();
    word.clear();
  }
  return false;
}

// How a tagline names the fault the cell leads with; one is chosen per cell.
constexpr std::array<std::string_view, 4> kLeadsWith{"Start with {p}.", "Look first for {p}.",
                                                     "The first suspect is {p}.", "First in line: {p}."};

struct Composed {
  Cell cell;
  std::string trigger;
  std::vector<std::string> method_sentences;  // the steps and the check, as written into the description
};

// A template with the kind's words in place of "{k}" (what there is to check in one) and
// "{m}" (what a change must keep).
std::string with_kind(std::string_view tmpl, const KindWords& w) {
  std::string out(tmpl);
  for (auto [mark, words] : {std::pair{std::string_view("{k}"), w.parts}, std::pair{std::string_view("{m}"), w.keeps}})
    for (std::size_t at; (at = out.find(mark)) != std::string::npos;) out.replace(at, mark.size(), words);
  return out;
}

// How a description opens when it leads with what the method does: the method's sentence,
// then the two faults of the subject it looks at first. A sentence that ends on a list after
// a colon takes its faults after a dash. One is chosen per cell.
constexpr std::array<std::string_view, 3> kOpenTails{", starting with {a} and {b}.",
                                                      ", and it looks hardest at {a} and {b}.",
                                                      ", looking first for {a}, then for {b}."};
constexpr std::array<std::string_view, 2> kOpenTailsAfterList{" \u2014 first {a}, then {b}.",
                                                               " \u2014 above all {a} and {b}."};

// A closing that names the fault the cell must not leave standing and then what it hands
// back, in one sentence, for cells that do not close on the method's own check.
constexpr std::array<std::string_view, 2> kCloseWith{
    "It does not stop until it has ruled out {c}, and it hands back {r}.",
    "Once it has looked for {c}, it hands back {r}."};

Composed compose(const Combo& c, bool imported) {
  const auto& fam = families()[c.family];
  const auto& words = *all_words()[c.family];
  const auto& s = *c.subject;
  const auto& p = *c.practice;
  Rng rng(fnv1a(c.id) ^ 0x5eedc0de);

  // Which point goes where turns with the cell, so the methods of one subject lead with
  // different faults.
  std::size_t turn = rng.below(3);
  const std::string_view points[3] = {s.points[turn], s.points[(turn + 1) % 3], s.points[(turn + 2) % 3]};

  const auto& kind = kind_words(s.kind, fam.key);
  auto text = [&](std::string_view tmpl) { return fill(with_kind(tmpl, kind), s.noun, points); };
  // The tagline and the capabilities speak of the subject without naming it again: the name
  // and a tag carry its words, so they weigh once against the words of the task.
  const std::string_view pronoun = plural(s.noun) ? "them" : "it";
  auto short_text = [&](std::string_view tmpl) {
    std::string t = with_kind(tmpl, kind);
    for (std::size_t at; (at = t.find("the {n}")) != std::string::npos;) t.replace(at, 7, pronoun);
    return fill(t, s.noun, points);
  };

  Composed out;
  out.trigger = *trigger_of(*fit_of(p.title), s, fam.key);
  Cell& cell = out.cell;
  cell.id = c.id;
  cell.name = c.name;
  cell.category = std::string(fam.key);
  std::string lead(kLeadsWith[rng.below(kLeadsWith.size())]);
  lead.replace(lead.find("{p}"), 3, points[0]);
  // A method that does the work says in its summary when it is wanted, in the words of the
  // subject's own symptom, so a task that describes the symptom finds it.
  // That is a method for a fault under way, or one that writes what the subject calls for.
  const bool called_for = fit_of(p.title)->moment == Moment::during ||
                          std::string_view("Writer Draft Writer Message Drafter Summary Writer Tone Tuner Designer Recovery Steps")
                                  .find(p.title) != std::string_view::npos;
  if (does_work(p.title) && called_for && out.trigger == s.signal) lead = fmt::format("For when {}.", s.signal);
  cell.tagline = short_text(p.taglines[rng.below(2)]) + " " + lead;

  // Of the two forms, the one chosen unless its words run into a point's.
  auto form = [&](const std::string_view (&forms)[2]) {
    std::size_t i = rng.below(2);
    auto chosen = text(forms[i]);
    return doubled_word(chosen) ? text(forms[1 - i]) : chosen;
  };
  // The description says what the method does with this subject in one of several forms:
  // it opens on one of the method's own steps, or on what it does followed by the subject's
  // first two faults; it closes on the method's check of the third fault, after what it hands
  // back, or on one sentence that holds both. Every form names a fault of the subject, so no
  // sentence but the plain "It produces ..." is the method's alone.
  std::string opening;
  if (std::size_t pick = rng.below(2 + kOpenTails.size()); pick < 2) {
    opening = text(p.steps[pick]);
    if (doubled_word(opening)) opening = text(p.steps[1 - pick]);
  } else {
    opening = text(p.does);
    if (!opening.empty() && opening.back() == '.') opening.pop_back();
    opening += opening.find(':') == std::string::npos
                   ? text(kOpenTails[pick - 2])
                   : text(kOpenTailsAfterList[(pick - 2) % kOpenTailsAfterList.size()]);
  }
  std::string check, closing;
  const std::string produces = text(p.produces);
  if (std::size_t pick = rng.below(3 + kCloseWith.size()); pick < 3) {
    check = form(p.checks);
    closing = fmt::format("{} {}. {}", kHandsBack[rng.below(kHandsBack.size())], produces, check);
  } else {
    std::string tmpl(kCloseWith[pick - 3]);
    tmpl.replace(tmpl.find("{r}"), 3, produces);
    check = text(tmpl);
    closing = check;
  }
  std::string d = opening + " ";
  d += s.detail;
  // The method's own occasion follows the subject's trigger in half the cells. A trigger that
  // already offers a choice ("..., or ...") takes it after a semicolon rather than a third
  // "or", or in a sentence of its own when that offers a choice too.
  const std::string when = text(p.when);
  if (rng.below(2) == 0)
    d += fmt::format(" Use it when {}. ", out.trigger);
  else if (out.trigger.find(", or ") != std::string::npos && when.find(", or ") != std::string::npos)
    d += fmt::format(" Use it when {}. It also fits {}. ", out.trigger, when);
  else if (out.trigger.find(" or ") != std::string::npos || when.find(" or ") != std::string::npos)
    d += fmt::format(" Use it when {}; it also fits {}. ", out.trigger, when);
  else
    d += fmt::format(" Use it when {}, or {}. ", out.trigger, when);
  d += closing;
  cell.description = std::move(d);
  out.method_sentences = {std::move(opening), std::move(check)};

  // The method's own tag stands only when no word people type stands for it.
  cell.tags = {std::string(fam.key), make_id(s.noun)};
  if (method_words(p.title).empty()) cell.tags.emplace_back(p.tag);
  std::sort(cell.tags.begin() + 1, cell.tags.end());
  cell.tags.erase(std::unique(cell.tags.begin(), cell.tags.end()), cell.tags.end());
  if (cell.tags.size() > 1 && std::find(cell.tags.begin() + 1, cell.tags.end(), cell.tags[0]) != cell.tags.end())
    cell.tags.erase(std::find(cell.tags.begin() + 1, cell.tags.end(), cell.tags[0]));
  // Then the words people type for this kind of work and for this subject ("debug", "fix";
  // "pr", "k8s"), each once and none that the name already holds.
  const auto named = stems(cell.name);
  for (auto words : {method_words(p.title), subject_words(s.noun)}) {
    std::size_t added = 0;
    for (const auto& w : split_words(words)) {
      if (cell.tags.size() >= 7 || added == 3) break;
      if (named.count(std::string(w)) || std::find(cell.tags.begin(), cell.tags.end(), w) != cell.tags.end()) continue;
      cell.tags.emplace_back(w);
      ++added;
    }
  }

  if (auto cap = method_capability(p.title); !cap.empty()) cell.capabilities.emplace_back(cap);
  for (auto cap : p.caps) cell.capabilities.push_back(short_text(cap));
  std::size_t want = std::min<std::size_t>(cell.capabilities.size() + 1 + rng.below(2), 6);
  std::size_t first = rng.below(words.caps.size());
  for (std::size_t i = 0; i < words.caps.size() && cell.capabilities.size() < want; ++i) {
    std::string cap(words.caps[(first + i) % words.caps.size()]);
    if (std::find(cell.capabilities.begin(), cell.capabilities.end(), cap) == cell.capabilities.end())
      cell.capabilities.push_back(std::move(cap));
  }

  cell.example = example(p, s, out.trigger, points, rng);

  if (imported) {
    cell.status = "beta";
    cell.hue = fam.hue;
  } else {
    auto roll = rng.below(20);
    cell.status = roll < 11 ? "stable" : roll < 18 ? "beta" : "experimental";
    int hue = fam.hue + static_cast<int>(rng.below(25)) - 12;
    cell.hue = std::clamp(hue, 2, 356);
  }
  return out;
}

Cell from_hand(const HandCell& h) {
  Cell cell;
  cell.id = std::string(h.id);
  cell.name = std::string(h.name);
  cell.tagline = std::string(h.tagline);
  cell.description = std::string(h.description);
  cell.category = std::string(h.category);
  for (auto t : h.tags) cell.tags.emplace_back(t);
  cell.status = std::string(h.status);
  cell.hue = h.hue;
  for (auto c : h.capabilities) cell.capabilities.emplace_back(c);
  cell.example = std::string(h.example);
  return cell;
}

ojson to_json(const Cell& c) {
  ojson j;
  j["id"] = c.id;
  j["name"] = c.name;
  j["tagline"] = c.tagline;
  j["description"] = c.description;
  j["category"] = c.category;
  j["tags"] = c.tags;
  j["status"] = c.status;
  j["hue"] = c.hue;
  j["capabilities"] = c.capabilities;
  j["example"] = c.example;
  j["model"] = "universal";
  j["updatedAt"] = kUpdatedAt;
  if (c.source) {
    ojson s;
    s["repo"] = c.source->repo;
    s["path"] = c.source->path;
    s["url"] = c.source->url;
    s["license"] = c.source->license;
    s["stars"] = c.source->stars;
    s["commit"] = c.source->commit;
    j["source"] = std::move(s);
  }
  return j;
}

ojson pack_json(const PackSpec& p, const std::vector<std::string>& ids) {
  ojson j;
  j["id"] = p.id;
  j["name"] = p.name;
  j["description"] = p.description;
  j["skillIds"] = ids;
  j["hue"] = p.hue;
  j["updatedAt"] = kUpdatedAt;
  return j;
}

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// Members of a pack: the explicit ones, then generated cells of the fill family, best
// matches first: a keyword in the subject and a preferred practice, then either one, then
// any. Within a pack no subject repeats, and cells already in another pack come last.
std::vector<std::string> pack_members(const PackSpec& p, const std::vector<Combo>& pool,
                                      const std::set<std::string>& known,
                                      std::set<std::string>& in_packs) {
  std::vector<std::string> ids;
  for (auto m : p.members) {
    if (!known.count(std::string(m))) fail(fmt::format("pack {} names unknown cell {}", p.id, m));
    ids.emplace_back(m);
  }
  auto keyword = [&](const Combo& c) {
    auto noun = stems(c.subject->noun);
    for (auto k : p.keywords)
      if (noun.count(std::string(k))) return true;
    return false;
  };
  auto practice = [&](const Combo& c) {
    return std::find(p.practices.begin(), p.practices.end(), c.practice->title) != p.practices.end();
  };
  std::set<const Subject*> used;
  for (int pass = 0; pass < 8 && ids.size() < p.size; ++pass) {
    bool fresh_only = pass < 4;
    int tier = pass % 4;
    for (const auto& c : pool) {
      if (ids.size() >= p.size) break;
      if (families()[c.family].key != p.fill_family || used.count(c.subject)) continue;
      if (fresh_only && in_packs.count(c.id)) continue;
      bool k = keyword(c), pr = practice(c);
      bool fits = tier == 0 ? (k && pr) : tier == 1 ? k : tier == 2 ? pr : true;
      if (!fits || std::find(ids.begin(), ids.end(), c.id) != ids.end()) continue;
      used.insert(c.subject);
      ids.push_back(c.id);
    }
  }
  if (ids.size() != p.size) fail(fmt::format("pack {} has {} cells", p.id, ids.size()));
  in_packs.insert(ids.begin(), ids.end());
  return ids;
}

}  // namespace

Catalogue build_catalogue() {
  if (families().size() != all_words().size()) fail("family tables out of step");
  for (const auto* words : all_words()) {
    for (const auto& p : words->practices)
      if (!fit_of(p.title)) fail(fmt::format("method {} has no row in the table of fits", p.title));
  }
  for (const auto& p : common_practices())
    if (!fit_of(p.title)) fail(fmt::format("method {} has no row in the table of fits", p.title));
  for (const auto& b : building_practices())
    if (!fit_of(b.practice->title)) fail(fmt::format("method {} has no row in the table of fits", b.practice->title));
  Catalogue out;
  std::vector<std::vector<std::string>> method_sentences;
  std::vector<std::string> triggers;

  std::vector<Cell> base, presets, imported;
  std::set<std::string> names, ids;
  auto claim = [&](const std::string& id, const std::string& name) {
    if (!ids.insert(id).second) fail("duplicate id " + id);
    if (!names.insert(lower(name)).second) fail("duplicate name " + name);
  };
  for (const auto& h : hand_cells()) {
    Cell c = from_hand(h);
    claim(c.id, c.name);
    (h.layer == Layer::base ? base : presets).push_back(std::move(c));
  }

  // Every usable subject/practice pair, per family, in a fixed shuffled order.
  std::vector<std::vector<Combo>> per_family(families().size());
  std::set<std::string> gen_names, gen_ids;
  for (std::size_t f = 0; f < families().size(); ++f) {
    const auto& words = *all_words()[f];
    if (words.key != families()[f].key) fail("family order differs for " + std::string(words.key));
    std::vector<const Practice*> practices;
    for (const auto& p : common_practices()) practices.push_back(&p);
    for (const auto& p : words.practices) practices.push_back(&p);
    for (const auto& b : building_practices())
      for (auto f : split_words(b.families))
        if (f == words.key) practices.push_back(b.practice);
    for (const auto& s : words.subjects) {
      for (const auto* p : practices) {
        if (shares_word(s.noun, p->title)) continue;
        if (!practice_suits(*p, s, words.key)) continue;
        std::string name = title_case(s.noun) + " " + std::string(p->title);
        std::string id = make_id(name);
        if (id.size() > 60) continue;
        if (ids.count(id) || names.count(lower(name))) continue;
        if (!gen_ids.insert(id).second) fail("two subjects give the id " + id);
        if (!gen_names.insert(lower(name)).second) fail("two subjects give the name " + name);
        per_family[f].push_back(Combo{f, &s, p, std::move(name), std::move(id)});
      }
    }
    auto& list = per_family[f];
    Rng rng(0xC47A109Eull ^ fnv1a(words.key));
    for (std::size_t i = list.size(); i > 1; --i) std::swap(list[i - 1], list[rng.below(i)]);
    // The methods that do the work are dealt first, so every subject has them; reviews and
    // texts about a subject fill the rest.
    std::stable_partition(list.begin(), list.end(), [](const Combo& c) { return does_work(c.practice->title); });
  }

  auto is_forced = [&](const Combo& c) {
    for (const auto& pick : kImportedPresets)
      if (families()[c.family].key == pick.family && c.subject->noun == pick.noun &&
          c.practice->title == pick.practice)
        return true;
    return false;
  };

  // Deal the pairs family by family, round robin: base first, then imported.
  std::vector<std::size_t> cursor(families().size(), 0);
  std::vector<Combo> base_combos, imported_combos;
  std::vector<std::string> imported_preset_ids;
  for (const auto& pick : kImportedPresets) {
    bool found = false;
    for (std::size_t f = 0; f < families().size() && !found; ++f)
      for (const auto& c : per_family[f])
        if (families()[f].key == pick.family && c.subject->noun == pick.noun &&
            c.practice->title == pick.practice) {
          imported_combos.push_back(c);
          imported_preset_ids.push_back(c.id);
          found = true;
          break;
        }
    if (!found) fail(fmt::format("imported preset {} {} is not generated", pick.noun, pick.practice));
  }
  // No method may fill more than its share of the catalogue, or a page of results reads as
  // one method applied to every subject.
  std::map<std::string_view, std::size_t> per_method;
  for (const auto& c : imported_combos) ++per_method[c.practice->title];
  // A method that reviews a thing that exists takes a smaller share, so the catalogue holds
  // more cells that do the work than cells that check it.
  auto full = [&](const Combo& c) {
    return per_method[c.practice->title] >= (reviews(c.practice->title) ? kMostReviewCells : kMostCellsPerMethod);
  };
  auto deal = [&](std::vector<Combo>& out, std::size_t target) {
    bool progress = true;
    while (out.size() < target && progress) {
      progress = false;
      for (std::size_t f = 0; f < families().size() && out.size() < target; ++f) {
        auto& list = per_family[f];
        while (cursor[f] < list.size() && (is_forced(list[cursor[f]]) || full(list[cursor[f]]))) ++cursor[f];
        if (cursor[f] < list.size()) {
          ++per_method[list[cursor[f]].practice->title];
          out.push_back(list[cursor[f]++]);
          progress = true;
        }
      }
    }
    if (out.size() != target)
      fail(fmt::format("word tables give only {} of {} cells", out.size(), target));
  };
  deal(base_combos, kBaseCells - base.size());
  deal(imported_combos, kImportedCells);

  // Generated base cells stand in family order after the hand-written ones.
  std::stable_sort(base_combos.begin(), base_combos.end(),
                   [](const Combo& a, const Combo& b) { return a.family < b.family; });
  for (const auto& c : base_combos) {
    claim(c.id, c.name);
    auto made = compose(c, false);
    base.push_back(made.cell);
    out.cells.push_back(std::move(made.cell));
    method_sentences.push_back(std::move(made.method_sentences));
    triggers.push_back(std::move(made.trigger));
  }
  for (const auto& c : imported_combos) {
    claim(c.id, c.name);
    auto made = compose(c, true);
    made.cell.source = imported_source(families()[c.family].key);
    imported.push_back(made.cell);
    out.cells.push_back(std::move(made.cell));
    method_sentences.push_back(std::move(made.method_sentences));
    triggers.push_back(std::move(made.trigger));
  }
  std::vector<const Combo*> made_from;
  for (const auto& c : base_combos) made_from.push_back(&c);
  for (const auto& c : imported_combos) made_from.push_back(&c);

  // Presets and packs.
  std::vector<std::string> base_preset_ids(base_presets().begin(), base_presets().end());
  std::vector<std::string> preset_ids(named_presets().begin(), named_presets().end());
  preset_ids.insert(preset_ids.end(), imported_preset_ids.begin(), imported_preset_ids.end());
  for (const auto& id : base_preset_ids)
    if (!ids.count(id)) fail("unknown base preset " + id);
  for (const auto& id : preset_ids)
    if (!ids.count(id)) fail("unknown preset " + id);

  ojson base_doc = ojson::object(), presets_doc = ojson::object(), imported_doc = ojson::object();

  ojson skills = ojson::array();
  for (const auto& c : base) skills.push_back(to_json(c));
  base_doc["skills"] = std::move(skills);
  ojson cats = ojson::array();
  for (const auto& f : families()) {
    ojson j;
    j["key"] = f.key;
    j["label"] = f.label;
    j["blurb"] = f.blurb;
    j["hue"] = f.hue;
    cats.push_back(std::move(j));
  }
  base_doc["categories"] = std::move(cats);
  std::set<std::string> in_packs;
  ojson packs = ojson::array();
  for (const auto& p : base_packs()) {
    auto members =
        p.id == "always-on-presets" ? base_preset_ids : pack_members(p, base_combos, ids, in_packs);
    packs.push_back(pack_json(p, members));
  }
  base_doc["collections"] = std::move(packs);
  base_doc["presets"] = base_preset_ids;

  // The presets document's packs may also name imported cells.
  std::vector<Combo> preset_pool = base_combos;
  preset_pool.insert(preset_pool.end(), imported_combos.begin(), imported_combos.end());
  skills = ojson::array();
  for (const auto& c : presets) skills.push_back(to_json(c));
  presets_doc["skills"] = std::move(skills);
  packs = ojson::array();
  for (const auto& p : preset_packs()) {
    auto members =
        p.id == "always-on-presets" ? preset_ids : pack_members(p, preset_pool, ids, in_packs);
    packs.push_back(pack_json(p, members));
  }
  presets_doc["collections"] = std::move(packs);
  presets_doc["presets"] = preset_ids;

  skills = ojson::array();
  for (const auto& c : imported) skills.push_back(to_json(c));
  imported_doc["skills"] = std::move(skills);

  out.documents = Documents{base_doc.dump(), presets_doc.dump(), imported_doc.dump()};
  for (std::size_t i = 0; i < out.cells.size(); ++i)
    out.generated.push_back(Generated{&out.cells[i], families()[made_from[i]->family].key,
                                      made_from[i]->subject, made_from[i]->practice,
                                      std::move(method_sentences[i]), std::move(triggers[i])});
  return out;
}

Documents build_documents() { return build_catalogue().documents; }

std::string fill(std::string_view tmpl, std::string_view noun, const std::string_view (&points)[3]) {
  std::string out;
  out.reserve(tmpl.size() + noun.size() + points[0].size() + points[1].size() + points[2].size());
  for (std::size_t i = 0; i < tmpl.size();) {
    if (tmpl.compare(i, 3, "{n}") == 0) {
      out += noun;
    } else if (tmpl.compare(i, 3, "{a}") == 0) {
      out += points[0];
    } else if (tmpl.compare(i, 3, "{b}") == 0) {
      out += points[1];
    } else if (tmpl.compare(i, 3, "{c}") == 0) {
      out += points[2];
    } else {
      out += tmpl[i++];
      continue;
    }
    i += 3;
  }
  return out;
}

std::string fill(std::string_view tmpl, std::string_view noun) {
  static constexpr std::string_view kNone[3] = {"{a}", "{b}", "{c}"};
  return fill(tmpl, noun, kNone);
}

std::string title_case(std::string_view noun) {
  static const std::set<std::string_view> small{"a", "an", "and", "as", "at", "by", "for", "in",
                                                "of", "on", "or", "per", "the", "to", "vs", "with"};
  std::string out;
  std::size_t i = 0;
  bool first = true;
  while (i < noun.size()) {
    std::size_t j = i;
    while (j < noun.size() && noun[j] != ' ' && noun[j] != '-') ++j;
    std::string word(noun.substr(i, j - i));
    if (!word.empty() && (first || !small.count(word)))
      word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    out += word;
    if (j < noun.size()) out += noun[j];
    first = false;
    i = j + 1;
  }
  return out;
}

std::string make_id(std::string_view name) {
  std::string out;
  bool dash = false;
  std::string text(name);
  for (std::size_t at; (at = text.find("++")) != std::string::npos;) text.replace(at, 2, "pp");
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c)) {
      if (dash && !out.empty()) out += '-';
      out += static_cast<char>(std::tolower(c));
      dash = false;
    } else {
      dash = true;
    }
  }
  return out;
}

std::string capitalise_first(std::string_view s) {
  std::string out(s);
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

}  // namespace catgen
