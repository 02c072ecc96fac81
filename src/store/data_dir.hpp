#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "core/result.hpp"
#include "platform/env.hpp"
#include "platform/file_lock.hpp"
#include "platform/files.hpp"
#include "store/known_file.hpp"
#include "store/workspace_json.hpp"

namespace orv {

// Where every file the user owns lives: ORVELANT_HOME (or WENDIMOOR_HOME) as it stands, else
// "Orvelant" under APPDATA or XDG_DATA_HOME, else ~/.local/share/Orvelant. A folder found the
// second way that has no workspace.json yet gets a copy of the one from the earlier product's
// sibling folder "Wendimoor".
std::filesystem::path resolve_data_dir();

// What a process started with a fixed environment (HOME and the system's own variables, as agent
// clients start their servers) must be given to open this process's data folder and the key of
// its stored token: the variable that chose the data folder unless that was HOME, and the one that
// moved the key folder. Empty when the fixed environment finds both by itself.
std::vector<platform::EnvSetting> folder_environment();

// The data folder and the notices that loading and saving leave for the owner, oldest first.
struct WorkspaceStore {
  WorkspaceStore() = default;
  explicit WorkspaceStore(std::filesystem::path data_folder, std::vector<std::string> pending = {})
      : folder(std::move(data_folder)), notices(std::move(pending)) {}

  std::filesystem::path folder;
  std::vector<std::string> notices;
  // How long a save waits for another running process that holds the workspace lock.
  std::chrono::milliseconds lock_wait{10'000};
  // How long a lock whose holder cannot be checked stands before it counts as abandoned.
  std::chrono::milliseconds lock_stale_after{5'000};
  // The wall clock as Unix ms; empty means the system's. Tests set a clock of their own.
  std::function<std::int64_t()> clock;
  // The file system's clock as Unix ns (see `file_system_now_ns`); empty means the time the file
  // system stamps on a file made in the data folder now. File times are judged on it alone.
  std::function<std::int64_t()> file_clock;
  // workspace.json as this process last read it whole or wrote it; empty before the first read
  // and when it could not be seen. A file with another identity was written by someone else.
  std::optional<platform::FileIdentity> identity;
  // What that file held: its version (identity and first bytes), its revision and, for a file
  // that was read, its bytes, which confirm a version taken within one step of the file system's
  // clock (for this process's own save, `save_text` does). Set together with `identity` by
  // `remember_file`.
  struct KnownFile {
    KnownVersion version;
    std::uint64_t revision = 0;
    std::string text;
    // The tool call (see `call`) in which the content was last read, written or confirmed.
    std::uint64_t confirmed_in_call = 0;
  };
  std::optional<KnownFile> known;
  // The file as this process last wrote or read it held a workspace it seeded, or one it could
  // not read: a save must not make a backup of it over the last copy that reads.
  bool file_not_backed_up = false;
  // Set by the last load when workspace.json stood there but could not be read: why, in a
  // sentence that names it. The workspace that load gave is a stand-in that nobody may save.
  std::optional<std::string> unreadable;
  // How often loads and saves through this store read workspace.json whole, and how often they
  // looked at its version or confirmed its content.
  std::uint64_t file_reads = 0;
  FileLooks looks;
  // The text of this process's last save and where each of its notes stands in it. While
  // `save_text_revision` is the revision of the file this process last saw, and that file was
  // its own save, the next save copies the notes it leaves unchanged from this text. 0: none.
  std::string save_text;
  std::vector<NoteSpan> save_spans;
  NoteSpan save_notes_at;  // its notes array
  std::uint64_t save_text_revision = 0;
  // Room for the spans of the next save, and the writer of what it writes anew around the notes
  // it keeps (see splice_workspace_json).
  std::vector<NoteSpan> spare_spans;
  json::RecordWriter save_side{std::string(), 0};
  // While set, the moment by which the calls of one tool call stop waiting for the workspace
  // lock: one call waits at most once.
  std::optional<std::chrono::steady_clock::time_point> lock_deadline;
  // The tool call under way, counted from 1; 0 between calls. The file's content confirmed within
  // a call stands for the rest of it, so its save looks at the version only. A writer of this
  // program renames a new file into place, which the version shows; one that writes in place
  // without the lock can do so between any look and the rename, so a second read would only
  // narrow that gap from the tool's run to the serialiser's.
  std::uint64_t call = 0;
  std::uint64_t calls_begun = 0;
  void begin_call() { call = ++calls_begun; }
  void end_call() { call = 0; }

  // Notes that workspace.json is now the file of `version`, holding `revision`, seen at `seen_at_ns`
  // on the file system's clock (taken before the file was read, or the time it was written);
  // `text` is what it holds when it was read.
  void remember_file(platform::FileVersion version, std::uint64_t revision, std::int64_t seen_at_ns,
                     std::string text = {}) {
    identity = version.identity;
    known = KnownFile{known_version(std::move(version), seen_at_ns), revision, std::move(text), call};
    save_text_revision = 0;
    // A version settled from the start needs no bytes to confirm it: a large file is not held
    // twice (as text and as records) while the call that read it runs.
    if (known->version.settled) release_known_text();
  }
  // The known file's bytes are needed no more. Unless the text of the last save describes the
  // file, their memory becomes the room of the next save's text, which then writes into memory
  // that is already there.
  void release_known_text() {
    if (save_text_revision == 0 && save_text.capacity() < known->text.capacity()) save_text.swap(known->text);
    std::string().swap(known->text);
  }
  // Whether workspace.json is still the file this process last read or wrote, holding
  // `revision`: then what it holds is known without reading it. A racily clean version is
  // confirmed by its content; with `Look::version_only` one look at the version answers (for a
  // question asked just after a confirmation, whose answer a save under the lock checks again).
  enum class Look { confirmed, version_only };
  bool file_unchanged(std::uint64_t revision, Look look = Look::confirmed);
  // The same for whatever revision the known file holds.
  bool file_still_known(Look look = Look::confirmed);
  // How long a lock may be waited for now.
  std::chrono::milliseconds lock_wait_now() const;
  // Takes the workspace lock, waiting for a running holder for `lock_wait_now()`. Within a tool
  // call, a lock that could not be had ends the call's wait: its later tries give up at once.
  Result<platform::FileLock> take_lock();
  // How many tries for the lock were allowed to wait (a try after the call's wait is spent was not).
  std::uint64_t lock_tries_that_could_wait = 0;

  std::filesystem::path workspace_path() const { return folder / "workspace.json"; }
  std::int64_t now() const { return clock ? clock() : platform::now_ms(); }
  // The file system's clock now, in Unix ns; 0 when it cannot be read (a read-only folder, say),
  // which leaves every version unsettled: confirmed by its content on every look.
  std::int64_t file_system_now() const;
};

}  // namespace orv
