// A saver of one data folder, for the store's tests of several processes at once; one program on
// every system (no fork, no signals). A gated mode writes "ready\n" and waits for a line on its
// standard input before it starts, so that all savers of a test begin at one moment however long
// the system takes to start each. A save reported as saved is logged (one appended line each).
//   install FOLDER K               one save adding the install race-K                  (gated)
//   writer FOLDER K SAVES LOG      SAVES saves, each a note and an install of its own,
//                                  logging the revision written                         (gated)
//   after FOLDER ROUND K LOG       one save adding the note "after ROUND-K"             (gated)
//   burst FOLDER K LOG             two saves, the notes "burst K-0" and "burst K-1"     (gated)
//   loop FOLDER ROUND LOG          saves the notes "loop ROUND-0", "loop ROUND-1", ... until ended
//   abandon LOCK                   takes the lock and ends holding it
//   note FOLDER TITLE LOG          one save adding the note TITLE                      (not gated)
// Exit code 0 when every save wrote under the lock, 1 when one did not, 2 for a bad call.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_lock.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "store/load.hpp"
#include "store/note_id.hpp"
#include "store/save.hpp"
#include "store/seed.hpp"

namespace {

namespace fs = std::filesystem;
namespace platform = orv::platform;
using namespace orv;

bool gate() {
  if (!platform::write_all(1, "ready\n")) return false;
  char c;
  auto n = platform::read_bytes(0, &c, 1);
  return n && *n == 1;
}

void log_line(const std::string& log, const std::string& line) {
  (void)platform::append_file(platform::utf8_path(log), line + "\n");
}

// One load, one change, one save, as an MCP tool call makes them.
bool save_once(const std::string& folder, const std::function<void(Workspace&)>& change, std::uint64_t* revision = nullptr) {
  WorkspaceStore own{platform::utf8_path(folder)};
  own.lock_wait = std::chrono::seconds(60);  // a slow machine must not turn a queue into a failure
  Workspace w = load_workspace(own);
  const Workspace base = clone_workspace(w);
  change(w);
  const SaveOutcome out = save_workspace(own, w, base);
  if (revision) *revision = out.revision;
  return out.written && out.locked;
}

std::function<void(Workspace&)> add_note(const std::string& id, const std::string& title, std::int64_t t) {
  return [=](Workspace& w) { w.notes.push_back(seed_note(id, title, "", {}, false, t)); };
}

}  // namespace

int main(int argc, char** argv) {
  platform::attach_missing_std_streams();
  const std::vector<std::string> a = platform::program_arguments(argc, argv);
  const auto arg = [&](std::size_t i) -> const std::string& { return a.at(i); };
  const auto number = [&](std::size_t i) { return std::atoi(a.at(i).c_str()); };
  try {
    const std::string& mode = arg(0);
    if (mode == "abandon") {
      auto held = platform::acquire_lock(platform::utf8_path(arg(1)));
      std::_Exit(held ? 0 : 1);  // ends holding it: no destructor runs
    }
    if (mode == "note") {
      const std::string& title = arg(2);
      if (!save_once(arg(1), add_note("note_" + title, title, 4'000))) return 1;
      log_line(arg(3), title);
      return 0;
    }
    if (mode == "loop") {
      for (int i = 0;; ++i) {
        const std::string title = "loop " + arg(2) + "-" + std::to_string(i);
        if (save_once(arg(1), add_note("note_loop_" + title, title, 2'000 + i))) log_line(arg(3), title);
      }
    }
    if (!gate()) return 2;
    if (mode == "install") {
      const int k = number(2);
      return save_once(arg(1), [k](Workspace& w) { w.installed.push_back({"race-" + std::to_string(k), k}); }) ? 0 : 1;
    }
    if (mode == "writer") {
      const int k = number(2), saves = number(3);
      for (int i = 0; i < saves; ++i) {
        const std::string tag = std::to_string(k) + "-" + std::to_string(i);
        const std::int64_t t = 1'700'000'000'000 + i;
        std::uint64_t revision = 0;
        const bool saved = save_once(
            arg(1),
            [&](Workspace& w) {
              // Ids are unique within what the writer loaded, as write_note makes them.
              w.notes.push_back(seed_note(free_note_id(w.notes, t), "note " + tag, "", {}, false, t));
              w.installed.push_back({"cell-" + tag, t});
            },
            &revision);
        if (!saved) return 1;
        log_line(arg(4), std::to_string(revision));
      }
      return 0;
    }
    if (mode == "after") {
      const std::string title = "after " + arg(2) + "-" + arg(3);
      if (!save_once(arg(1), add_note("note_after_" + title, title, 3'000 + number(3)))) return 1;
      log_line(arg(4), title);
      return 0;
    }
    if (mode == "burst") {
      for (int i = 0; i < 2; ++i) {
        const std::string title = "burst " + arg(2) + "-" + std::to_string(i);
        if (!save_once(arg(1), add_note("note_" + title, title, 10'000 + i))) return 1;
        log_line(arg(3), title);
      }
      return 0;
    }
  } catch (const std::out_of_range&) {
  }
  return 2;
}
