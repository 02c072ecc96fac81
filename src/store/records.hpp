/*
 * Defines the plain value records that make up a workspace and, beside each, a RecordSpec that
 * pairs text names with member pointers. Workspace holds the other records directly or in lists,
 * so a copy of it is a full snapshot, which save and refresh take as their merge base. The
 * defaulted comparisons pick up a new member by themselves, but a spec does not: each one lists
 * every member of its struct, so an added member needs an entry there too.
 */
#pragma once
// The workspace record family: everything a user owns in workspace.json.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/record.hpp"
#include "store/theme_def.hpp"

namespace orv {

struct Install {
  std::string skillId;
  std::int64_t installedAt = 0;
  friend bool operator==(const Install&, const Install&) = default;
};

// seed_run fills this by position, and the first five members are all strings: swapping two of
// them here would still compile and put values in the wrong fields.
struct Run {
  std::string id;
  std::string skillId;
  std::string skillName;
  std::string prompt;
  std::string status;
  std::uint64_t durationMs = 0;
  // Empty is distinct from a count of 0; the sample runs leave it empty while they do set
  // `completion`.
  std::optional<std::uint64_t> tokens;
  std::optional<std::uint32_t> completion;
  std::int64_t createdAt = 0;
  std::string source;
  friend bool operator==(const Run&, const Run&) = default;
};

struct Note {
  // Not fixed for the life of a note: a merge may move it to a free id, so a caller holding an id
  // across a save or refresh looks it up again with saved_id().
  std::string id;
  std::string title;
  std::string body;
  std::vector<std::string> tags;
  bool stub = false;
  std::string source;
  std::int64_t createdAt = 0;
  // An edit has to advance this, because the later time decides when two writers changed the same
  // note. Milliseconds, like `createdAt`.
  std::int64_t updatedAt = 0;
  friend bool operator==(const Note&, const Note&) = default;
};

// A named collection of cell ids: the user's own packs and the catalogue's collections alike.
struct Pack {
  std::string id;
  std::string name;
  std::string description;
  std::vector<std::string> skillIds;
  std::uint16_t hue = 0;
  std::int64_t updatedAt = 0;
  bool custom = false;
  friend bool operator==(const Pack&, const Pack&) = default;
};

struct Appearance {
  // A coarse name beside `theme`: accent_name_for knows three colours and turns any other into
  // "phosphor", so the exact colour cannot be recovered from it.
  std::string accent = "phosphor";
  std::optional<std::string> theme = std::string("phosphor");
  std::string density = "comfortable";
  bool reduceMotion = false;
  // apply_window_appearance leaves this list alone, and reset_to_sample carries it over.
  std::vector<ThemeDef> customThemes;
  friend bool operator==(const Appearance&, const Appearance&) = default;
};

struct Workspace {
  std::uint32_t schemaVersion = 2;
  // 0 marks a workspace that was never saved. A save takes the largest of this, the disk's
  // revision and 1, then adds one, so a fresh workspace with no file on disk is first written as
  // revision 2.
  std::uint64_t revision = 0;
  std::string name;
  std::int64_t createdAt = 0;
  std::vector<Install> installed;
  std::vector<std::string> mutedPresets;
  std::vector<Run> runs;
  // Shared between copies until one changes them (see CowVector).
  CowVector<Note> notes;
  std::vector<Pack> customPacks;
  std::uint64_t mcpCalls = 0;
  // Not a substitute for `mcpCalls`: times are merged as a set, so this list can hold fewer
  // entries than there were calls.
  std::vector<std::int64_t> mcpCallTimes;
  std::optional<std::int64_t> lastAgentAt;
  Appearance appearance;
  // When a load last put workspace.json back from its backup (Unix ms; 0: never). A copy whose
  // mark is later than a writer's base is not a descendant of that base.
  std::int64_t restoredAt = 0;
  friend bool operator==(const Workspace&, const Workspace&) = default;
};

// The text name is separate from the C++ member, so a member can be renamed while its text stays.
// A specialization must also be declared before anything uses RecordSpec for that type.
template <>
struct RecordSpec<Install> {
  static constexpr std::string_view name = "Install";
  static constexpr auto fields = std::make_tuple(field("skillId", &Install::skillId, Need::Required),
                                                 field("installedAt", &Install::installedAt, Need::Required));
};

template <>
struct RecordSpec<Run> {
  static constexpr std::string_view name = "Run";
  // The two entries with no Need argument are the two std::optional members.
  static constexpr auto fields = std::make_tuple(
      field("id", &Run::id, Need::Required), field("skillId", &Run::skillId, Need::Required),
      field("skillName", &Run::skillName, Need::Required), field("prompt", &Run::prompt, Need::Required),
      field("status", &Run::status, Need::Required), field("durationMs", &Run::durationMs, Need::Required),
      field("tokens", &Run::tokens), field("completion", &Run::completion),
      field("createdAt", &Run::createdAt, Need::Required), field("source", &Run::source, Need::Required));
};

template <>
struct RecordSpec<Note> {
  static constexpr std::string_view name = "Note";
  static constexpr auto fields = std::make_tuple(
      field("id", &Note::id, Need::Required), field("title", &Note::title, Need::Required),
      field("body", &Note::body, Need::Required), field("tags", &Note::tags), field("stub", &Note::stub),
      field("source", &Note::source), field("createdAt", &Note::createdAt, Need::Required),
      field("updatedAt", &Note::updatedAt, Need::Required));
};

template <>
struct RecordSpec<Pack> {
  static constexpr std::string_view name = "Pack";
  static constexpr auto fields = std::make_tuple(
      field("id", &Pack::id, Need::Required), field("name", &Pack::name, Need::Required),
      field("description", &Pack::description, Need::Required), field("skillIds", &Pack::skillIds),
      field("hue", &Pack::hue, Need::Required), field("updatedAt", &Pack::updatedAt),
      field("custom", &Pack::custom, Need::OmitFalse));
};

template <>
struct RecordSpec<Appearance> {
  static constexpr std::string_view name = "Appearance";
  static constexpr auto fields = std::make_tuple(
      field("accent", &Appearance::accent, Need::Required), field("theme", &Appearance::theme),
      field("density", &Appearance::density, Need::Required),
      field("reduceMotion", &Appearance::reduceMotion, Need::Required),
      field("customThemes", &Appearance::customThemes));
};

template <>
struct RecordSpec<Workspace> {
  static constexpr std::string_view name = "Workspace";
  static constexpr auto fields = std::make_tuple(
      field("schemaVersion", &Workspace::schemaVersion, Need::Required),
      field("revision", &Workspace::revision, Need::Required), field("name", &Workspace::name, Need::Required),
      field("createdAt", &Workspace::createdAt, Need::Required),
      field("installed", &Workspace::installed, Need::Required), field("mutedPresets", &Workspace::mutedPresets),
      field("runs", &Workspace::runs, Need::Required), field("notes", &Workspace::notes, Need::Required),
      field("customPacks", &Workspace::customPacks), field("mcpCalls", &Workspace::mcpCalls),
      field("mcpCallTimes", &Workspace::mcpCallTimes), field("lastAgentAt", &Workspace::lastAgentAt),
      field("appearance", &Workspace::appearance), field("restoredAt", &Workspace::restoredAt, Need::Local));
};

}  // namespace orv
