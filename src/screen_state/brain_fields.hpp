#pragma once
// The window state the Brain screen owns: the note editor and the idea graph. Never stored.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "store/records.hpp"

namespace orv {

class GraphLayoutCache;
struct GraphPicture;

struct BrainFields {
  std::string note_title;
  std::string note_body;
  std::string note_tags;
  std::optional<std::string> selected_note;
  // The open note as the editor last took it in, to tell the user's edits from another writer's
  // change of the stored note; and the editor's notice about such a change.
  std::optional<Note> note_source;
  std::optional<std::string> brain_notice;
  // The stored note changed under the user's edits since the editor took it, and a "Save note"
  // that met such a change, which waits for the user to pick a text.
  bool note_changed_elsewhere = false;
  bool note_conflict_asked = false;
  // A step away from text the editor holds unsaved: another note to open, or none for "New".
  // It waits beside the editor for the user's answer.
  struct NoteLeave {
    std::optional<std::string> open_id;
  };
  std::optional<NoteLeave> note_leave;
  // What the last answer that asked to save met instead of a save.
  enum class DraftBlock : std::uint8_t { None, NeedsTitle, SaveFailed };
  DraftBlock note_draft_block = DraftBlock::None;

  // The idea graph's last layout, reused while nothing it reads changes; made on first use.
  std::shared_ptr<GraphLayoutCache> graph_cache;
  // The idea graph as last painted, shown again while nothing it shows changes.
  std::shared_ptr<GraphPicture> graph_picture;
  // What the screen last learnt of the layout, for the shell's counters.
  std::uint64_t graph_layout_runs = 0;
  std::uint64_t graph_passes_during_run = 0;
  std::uint64_t graph_layout_steps = 0;
  bool graph_layout_pending = false;
  // Parts painted into the graph's latest picture, and whether the window shows that picture.
  std::uint32_t graph_picture_parts = 0;
  bool graph_picture_shown = false;
  // Labels the graph last drew, and how many of them overlap another.
  std::size_t graph_labels_drawn = 0;
  std::size_t graph_labels_overlapping = 0;
};

}  // namespace orv
