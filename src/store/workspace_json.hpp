#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/result.hpp"
#include "store/records.hpp"

namespace orv {

// The whole text of a workspace.json file as a record, or the reader's error with the line and
// column where reading stopped.
Result<Workspace> read_workspace_json(std::string_view text);
// The text of each note as a write last laid it out, by id: a later write copies the text of a
// note equal to the one it was made from instead of writing it again. A writer that keeps one
// across saves of a large brain writes only the notes that changed.
class NoteTexts {
 public:
  struct Entry {
    Note note;
    std::string text;
    std::size_t depth = 0;
    std::uint64_t used = 0;
  };
  std::mutex mutex;
  std::unordered_map<std::string, Entry> by_id;
  std::uint64_t writes = 0;
};

// Pretty JSON, keys in record order, no line feed after the closing brace. `notes`, when given,
// is read and refreshed; the text is the same with or without it.
std::string write_workspace_json(const Workspace& workspace, NoteTexts* notes = nullptr);
// Brings an older record up to the current form: schema 2, a name, a creation time.
void migrate_workspace(Workspace& workspace);

}  // namespace orv
