#include "store/save.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <system_error>

#include "core/color.hpp"
#include "platform/file_lock.hpp"
#include "platform/files.hpp"
#include "store/backed_up_file.hpp"
#include "store/merge.hpp"
#include "store/theme_def.hpp"
#include "store/workspace_file.hpp"
#include "store/workspace_json.hpp"

namespace orv {

namespace fs = std::filesystem;

std::string SaveOutcome::saved_id(std::string_view id) const {
  for (const auto& r : renamed) {
    if (r.from == id) return r.to;
  }
  return std::string(id);
}

namespace {

std::uint64_t next_revision(std::uint64_t r) { return r == std::numeric_limits<std::uint64_t>::max() ? r : r + 1; }

}  // namespace

Status write_workspace_file(const fs::path& folder, const Workspace& workspace) {
  auto lock = platform::acquire_lock(workspace_lock_path(folder));
  if (!lock) return std::move(lock).take_error();
  DiskCopy disk = read_disk_copy(folder);
  auto written = write_workspace_over(folder, write_workspace_json(workspace), disk, platform::now_ms(),
                                      while_holding(*lock));
  if (!written) return std::move(written).take_error();
  return {};
}

SaveOutcome save_workspace(WorkspaceStore& store, Workspace& workspace, const Workspace& base) {
  std::error_code ec;
  fs::create_directories(store.folder, ec);  // a failure shows in the lock below
  SaveOutcome outcome;
  outcome.revision = workspace.revision;

  auto lock = store.take_lock();
  if (!lock) {
    outcome.error = lock.error();
    return outcome;
  }
  outcome.locked = true;
  // Temporary files of savers that were killed mid-write.
  remove_orphan_writes(store.workspace_path(), workspace_backup_path(store.folder));

  DiskCopy disk;
  std::uint64_t disk_revision = 0;
  bool base_is_saved_text = false;
  if (store.file_unchanged(base.revision)) {
    base_is_saved_text = store.save_text_revision == base.revision;
    // Nobody wrote since this process read or wrote the file, and the base is what it holds: the
    // merge would give mine back.
    disk.kind = DiskCopy::Kind::good;
    disk.seeded = base.revision == 0;
    disk_revision = base.revision;
  } else {
    disk = read_disk_copy(store.folder);
    ++store.file_reads;
    if (disk.kind == DiskCopy::Kind::good) {
      Workspace& on_disk = *disk.workspace;
      migrate_workspace(on_disk);
      disk_revision = on_disk.revision;
      // Another writer may have edited the file without counting its revision on (by hand, in
      // place): whatever it holds beyond the base is merged in.
      {
        MergeResult m = merge_workspaces(base, on_disk, workspace);
        workspace = std::move(m.merged);
        outcome.merged = m.changed;
        outcome.renamed = std::move(m.renamed);
      }
      disk.workspace.reset();
    }
  }

  // Never reuse a revision the disk already carries: another writer's merge base may hold it.
  // At the largest revision the count stops: it never wraps to 0, which no save writes.
  const std::uint64_t r = std::max<std::uint64_t>({workspace.revision, disk_revision, 1});
  workspace.revision = next_revision(r);
  workspace.schemaVersion = 2;
  const std::function<Status()> holding = while_holding(*lock);
  const Status held_now = holding();
  // Replaced by the write below while the lock is still this save's.
  Result<platform::FileVersion> written = fail(held_now ? std::string() : held_now.error());
  // When the base is the workspace of this process's last save and the file still holds that
  // text, the notes this workspace leaves as the base had them are copied from it; when it left
  // every note as it was (a tool call that only counts itself), that text is rewritten in place
  // around its notes, so a large brain is neither written again nor held twice.
  const bool in_place = base_is_saved_text && workspace.notes.shares_with(base.notes) &&
                        store.save_notes_at.end != 0 && store.save_notes_at.end <= store.save_text.size() &&
                        store.save_spans.size() == base.notes.size();
  if (held_now) {
    // The new text is made in the memory of the last one, which from here describes no file until
    // it is written: the file's text is never held twice, and no save writes into fresh memory.
    store.save_text_revision = 0;
    if (in_place) {
      store.save_text = rewrite_around_notes(workspace, std::move(store.save_text), store.save_notes_at, store.save_spans);
    } else if (base_is_saved_text) {
      store.save_text = splice_workspace_json(workspace, std::move(store.save_text), base.notes, store.save_spans,
                                              store.save_notes_at, store.spare_spans, store.save_side);
    } else {
      store.save_text = write_workspace_json(workspace, std::move(store.save_text), nullptr, store.save_spans,
                                             &store.save_notes_at);
    }
    written = write_workspace_over(store.folder, store.save_text, disk, store.now(), holding);
  }
  if (written) {
    outcome.written = true;
    // Known from the moment it was written, on the file system's own clock.
    const std::int64_t seen_at = written->identity.mtime_ns;
    store.remember_file(std::move(*written), workspace.revision, seen_at);
    store.save_text_revision = workspace.revision;
  } else {
    workspace.revision = r;
    outcome.error = written.error();
  }
  outcome.revision = workspace.revision;
  lock->release();
  return outcome;
}

Workspace clone_workspace(const Workspace& workspace) { return workspace; }

std::string accent_name_for(std::string_view accent_color) {
  const Rgba c = parse_hex_color(accent_color, kPhosphorAccent);
  if (c == parse_hex_color("#7DD3FC", kPhosphorAccent)) return "ice";
  if (c == parse_hex_color("#FCA5A5", kPhosphorAccent)) return "ember";
  if (c == parse_hex_color("#9D8BFF", kPhosphorAccent)) return "violet";
  return "phosphor";
}

void apply_window_appearance(Workspace& workspace, std::string_view theme_id, std::string_view accent_color,
                             bool compact, bool reduce_motion) {
  workspace.appearance.accent = accent_name_for(accent_color);
  workspace.appearance.theme = std::string(theme_id);
  workspace.appearance.density = compact ? "compact" : "comfortable";
  workspace.appearance.reduceMotion = reduce_motion;
}

}  // namespace orv
