// workspace.json cut short or garbled while the user has notes, then tool calls and the window's
// saves in either order: the broken bytes are set aside as they were, and the user's notes stay
// in a file that reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "mcp_fixture.hpp"
#include "platform/file_lock.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "mcp/brain_tools.hpp"
#include "store/save.hpp"
#include "support/children.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;
using testing::McpTest;
using namespace std::chrono_literals;

bool has_note(const Workspace& w, const std::string& title) {
  return std::any_of(w.notes.begin(), w.notes.end(), [&](const Note& n) { return n.title == title; });
}

std::optional<Workspace> parsed(const fs::path& file) {
  auto text = platform::read_file(file);
  if (!text) return std::nullopt;
  auto w = read_workspace_json(*text);
  if (!w) return std::nullopt;
  return std::move(*w);
}

std::vector<std::string> set_aside_texts(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().rfind("workspace.corrupt-", 0) == 0) out.push_back(*platform::read_file(e.path()));
  }
  return out;
}

TEST_F(McpTest, TheLastSavedNotesSurviveACutAndTheSavesAfterIt) {
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> cut;
  } cuts[] = {
      {"cut to zero bytes", [](const std::string&) { return std::string(); }},
      {"cut to half", [](const std::string& t) { return t.substr(0, t.size() / 2); }},
      {"cut to one byte", [](const std::string& t) { return t.substr(0, 1); }},
      {"garbage of the same length", [](const std::string& t) { return std::string(t.size(), '\x7f'); }},
  };
  for (const auto& c : cuts) {
    for (const bool window_first : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (window_first ? ", the window saves first" : ", a tool call first"));
      testing::TempFolder folder;
      server.store = WorkspaceStore{folder.path(), {}};
      server.workspace.reset();
      // The user writes a note and saves twice, as the window does (the second save backs the
      // first up).
      WorkspaceStore window{folder.path()};
      Workspace base = load_workspace(window);
      Workspace mine = base;
      write_note(mine, std::nullopt, "The user's note", "written by hand", {}, 5);
      ASSERT_TRUE(save_workspace(window, mine, base).written);
      base = mine;
      mine.name = "Saved again";
      ASSERT_TRUE(save_workspace(window, mine, base).written);
      base = mine;

      const fs::path file = folder.path() / "workspace.json";
      const std::string broken = c.cut(*platform::read_file(file));
      ASSERT_TRUE(platform::write_file(file, broken));

      auto window_save = [&] {
        Workspace next = mine;
        next.name = "After the cut";
        const SaveOutcome out = save_workspace(window, next, base);
        ASSERT_TRUE(out.written) << out.error;
        mine = base = next;
      };
      if (window_first) window_save();
      ASSERT_FALSE(call("brain_write", {{"title", "The agent's note"}, {"body", "from a tool"}}).isError);
      if (!window_first) window_save();
      ASSERT_FALSE(call("brain_write", {{"title", "A second agent note"}, {"body", "again"}}).isError);

      const auto current = parsed(file), backup = parsed(folder.path() / "workspace.json.bak");
      ASSERT_TRUE(current);
      EXPECT_TRUE(has_note(*current, "The user's note"));
      EXPECT_TRUE(has_note(*current, "The agent's note"));
      ASSERT_TRUE(backup);
      EXPECT_TRUE(has_note(*backup, "The user's note"));
      EXPECT_EQ(set_aside_texts(folder.path()), std::vector<std::string>{broken});
    }
  }
}

// A lock that would hold a call for ever, or twice: every call waits at most once, for at most the
// store's wait, and a lock that is abandoned is broken within the call, which then saves.
TEST_F(McpTest, EachCallWaitsForALockAtMostOnce) {
  pid_t live = testing::spawn([] {
    ::pause();
    return 0;
  });
  const pid_t ended = testing::ended_pid();
  const auto record_of = [](pid_t pid) {
    return platform::lock_record_for(pid, platform::process_start_ticks(pid), platform::boot_id(), "t");
  };
  const struct {
    const char* what;
    std::string text;
    std::chrono::seconds dated;  // how far ahead of now
    bool abandoned;
    const char* error;  // for a lock that stays
  } cases[] = {
      {"junk, dated an hour ahead", "not a lock", 3600s, true, ""},
      {"empty", "", 0s, true, ""},
      {"of an ended process", record_of(ended), 0s, true, ""},
      {"of a running process that never ends", record_of(live), 0s, false,
       "is held by process "},
  };
  server.store.lock_wait = 600ms;
  server.store.lock_stale_after = 200ms;
  for (const auto& c : cases) {
    if (c.text.find(' ') != std::string::npos && platform::boot_id().empty()) continue;
    SCOPED_TRACE(c.what);
    testing::TempFolder folder;
    server.store = WorkspaceStore{folder.path(), {}};
    server.store.lock_wait = 600ms;
    server.store.lock_stale_after = 200ms;
    server.workspace.reset();
    // No workspace.json: the load and the save of the call both need the lock.
    const fs::path lock = folder.path() / "workspace.json.lock";
    folder.write("workspace.json.lock", c.text);
    const auto t = std::chrono::system_clock::now() + c.dated;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    const struct timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lock.c_str(), times, 0), 0);

    const auto started = std::chrono::steady_clock::now();
    const std::uint64_t tries_before = server.store.lock_tries_that_could_wait;
    const ToolOutcome out = call("brain_write", {{"title", "Through the lock"}, {"body", "x"}});
    const auto waited = std::chrono::steady_clock::now() - started;
    const std::uint64_t could_wait = server.store.lock_tries_that_could_wait - tries_before;
    if (c.abandoned) {
      EXPECT_FALSE(out.isError) << out.text;
      ASSERT_TRUE(fs::exists(folder.path() / "workspace.json"));
      EXPECT_TRUE(has_note(*parsed(folder.path() / "workspace.json"), "Through the lock"));
    } else {
      EXPECT_TRUE(out.isError);
      EXPECT_NE(out.text.find("the workspace could not be saved: workspace.json.lock "), std::string::npos) << out.text;
      EXPECT_NE(out.text.find(c.error), std::string::npos) << out.text;
      EXPECT_GE(waited, 600ms);
      // The load waited for the holder; the save that followed in the same call gave up at once.
      EXPECT_EQ(could_wait, 1u);
    }
  }
  ::kill(live, SIGKILL);
  testing::wait_child(live);
}

TEST_F(McpTest, ALockDatedAheadSaysWhatIsWrongWithIt) {
  server.store.lock_wait = 100ms;  // shorter than the stale interval: the lock stays
  const fs::path lock = dir.path() / "workspace.json.lock";
  dir.write("workspace.json.lock", "junk");
  const auto t = std::chrono::system_clock::now() + 1h;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  const struct timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, lock.c_str(), times, 0), 0);
  const ToolOutcome out = call("brain_write", {{"title", "Held"}, {"body", "x"}});
  EXPECT_TRUE(out.isError);
  EXPECT_EQ(out.text, "the workspace could not be saved: workspace.json.lock names no holder and is dated 3600 s in "
                      "the future; it is taken over once it has stood unchanged for 5 s")
      << out.text;
}

}  // namespace
}  // namespace orv
