// The server keeps the workspace and control.json it last read or wrote between calls: its own
// saves are not read back, while a file another writer replaced or rewrote is read again, even
// at the same length and the same modification time. Four servers sharing a grown workspace
// lose nothing, and the files keep their permission bits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "mcp_fixture.hpp"
#include "platform/files.hpp"
#include "store/save.hpp"
#include "support/children.hpp"
#include "support/generated_workspace.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;
using testing::McpTest;
using namespace std::chrono_literals;

struct timespec mtime_of(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0);
  return st.st_mtim;
}

void set_mtime(const fs::path& file, struct timespec t) {
  const struct timespec times[2] = {t, t};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// How another writer puts a text of the old length in place of the file.
enum class Write { replaced_by_rename, rewritten_in_place };

void write_same_size(const fs::path& file, const std::string& text, Write how, long later_ns) {
  ASSERT_EQ(fs::file_size(file), text.size());
  struct timespec t = mtime_of(file);
  t.tv_nsec += later_ns;
  if (t.tv_nsec >= 1'000'000'000) {
    t.tv_nsec -= 1'000'000'000;
    t.tv_sec += 1;
  }
  if (how == Write::replaced_by_rename) {
    const fs::path tmp = file.string() + ".theirs";
    ASSERT_TRUE(platform::write_file(tmp, text));
    set_mtime(tmp, t);
    fs::rename(tmp, file);
  } else {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    ::close(fd);
    set_mtime(file, t);
  }
}

Note& seed_note_6(Workspace& w) {
  auto& notes = w.notes.edit();
  return *std::find_if(notes.begin(), notes.end(), [](const Note& n) { return n.id == "note_seed_6"; });
}

TEST_F(McpTest, OwnSavesAreNotReadAgain) {
  call("brain_tags");  // the first call reads the file
  const std::uint64_t reads = server.store.file_reads;
  for (int i = 0; i < 5; ++i) {
    ASSERT_FALSE(call("brain_write", {{"title", "Note " + std::to_string(i)}, {"body", "text"}}).isError);
    call("search_skills", {{"query", "cache"}});
  }
  EXPECT_EQ(server.store.file_reads, reads);
  const Workspace w = disk();
  EXPECT_EQ(w.notes.size(), 11u);
  EXPECT_EQ(w.mcpCalls, 11u);
  EXPECT_EQ(w, *server.workspace);
}

TEST_F(McpTest, AnotherWritersFileIsReadAtTheSameLengthAndTime) {
  const struct {
    const char* what;
    Write how;
    bool bump_revision;  // a writer of this program raises it; a hand edit may not
    long later_ns;
  } cases[] = {
      {"replaced, same length, same time", Write::replaced_by_rename, true, 0},
      {"rewritten in place, same length, same time", Write::rewritten_in_place, true, 0},
      {"rewritten in place, same length, revision kept, a later time", Write::rewritten_in_place, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    call("brain_tags");
    const std::uint64_t reads = server.store.file_reads;
    Workspace theirs = disk();
    ASSERT_EQ(seed_note_6(theirs).title, "Signal & Noise");
    seed_note_6(theirs).title = "Signal + Noise";
    if (c.bump_revision) theirs.revision += 1;
    write_same_size(dir.path() / "workspace.json", write_workspace_json(theirs), c.how, c.later_ns);

    const json::Value note = call_json("brain_read", {{"id", "note_seed_6"}});
    EXPECT_EQ(note["title"], "Signal + Noise");
    EXPECT_EQ(server.store.file_reads, reads + 1);
    Workspace after = disk();
    EXPECT_EQ(seed_note_6(after).title, "Signal + Noise");  // and the save kept it
    seed_note_6(after).title = "Signal & Noise";  // back to the start for the next case
    ASSERT_TRUE(write_workspace_file(dir.path(), after));
  }
}

TEST_F(McpTest, ControlJsonIsReadAgainWhenAnotherWriterChangedIt) {
  Control control = default_control();
  control.account.projectName = "Shop";
  ASSERT_TRUE(write_control_file(dir.path(), control));
  EXPECT_EQ(call_json("get_project_context")["project"], "Shop");
  // The tool's own write is what the next call sees.
  ASSERT_FALSE(call("record_decision", {{"question", "Region?"}, {"answer", "EU"}}).isError);
  EXPECT_EQ(call_json("project_contract")["contract"]["decisions"].size(), 1u);

  // Another writer replaces it at the same length and time.
  auto text = platform::read_file(dir.path() / "control.json");
  ASSERT_TRUE(text);
  const auto at = text->find("\"Shop\"");
  ASSERT_NE(at, std::string::npos);
  std::string theirs = *text;
  theirs.replace(at, 6, "\"Shed\"");
  write_same_size(dir.path() / "control.json", theirs, Write::replaced_by_rename, 0);
  EXPECT_EQ(call_json("get_project_context")["project"], "Shed");
}

TEST_F(McpTest, ReplacedFilesKeepTheirPermissionBits) {
  ASSERT_TRUE(write_control_file(dir.path(), default_control()));
  const fs::path workspace = dir.path() / "workspace.json", control = dir.path() / "control.json";
  ASSERT_EQ(::chmod(workspace.c_str(), 0440), 0);
  ASSERT_EQ(::chmod(control.c_str(), 0600), 0);
  ASSERT_FALSE(call("brain_write", {{"title", "Kept"}, {"body", "x"}}).isError);
  ASSERT_FALSE(call("record_decision", {{"question", "Q?"}, {"answer", "A"}}).isError);
  EXPECT_EQ(disk().notes.size(), 7u);  // both were replaced
  EXPECT_EQ(call_json("project_contract")["contract"]["decisions"].size(), 1u);
  auto mode = [](const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode(workspace), 0440u);
  EXPECT_EQ(mode(control), 0600u);
}

// Four servers, fifty calls each, each writing a note of its own into a 1,000-note workspace
// that the others change under it.
TEST_F(McpTest, FourServersFiftyCallsEachOnAGrownWorkspaceLoseNothing) {
  testing::TempFolder shared(testing::TempFolder::Where::in_memory);
  ASSERT_TRUE(write_workspace_file(shared.path(), testing::generated_workspace(1'000)));
  server.store = WorkspaceStore{shared.path()};
  server.store.lock_wait = 60s;  // a slow machine must not turn a queue into a failure
  server.workspace.reset();
  call("brain_tags");  // every server starts knowing the file as it was
  const Workspace start = *read_workspace_json(*platform::read_file(shared.path() / "workspace.json"));

  constexpr int kServers = 4, kCalls = 50;
  testing::StartGate gate;
  std::vector<pid_t> servers;
  for (int k = 0; k < kServers; ++k) {
    servers.push_back(testing::spawn([&, k] {
      gate.wait();
      for (int i = 0; i < kCalls; ++i) {
        const std::string title = "server " + std::to_string(k) + " call " + std::to_string(i);
        if (call("brain_write", {{"title", title}, {"body", "from " + title}}).isError) return 1;
      }
      return 0;
    }));
  }
  gate.open();
  for (pid_t p : servers) EXPECT_EQ(testing::wait_child(p), 0);

  const Workspace end = *read_workspace_json(*platform::read_file(shared.path() / "workspace.json"));
  std::set<std::string> titles;
  for (const auto& n : end.notes) titles.insert(n.title);
  for (int k = 0; k < kServers; ++k) {
    for (int i = 0; i < kCalls; ++i) {
      EXPECT_TRUE(titles.count("server " + std::to_string(k) + " call " + std::to_string(i))) << k << " " << i;
    }
  }
  EXPECT_EQ(end.notes.size(), start.notes.size() + kServers * kCalls);
  EXPECT_EQ(end.mcpCalls, start.mcpCalls + kServers * kCalls);
}

}  // namespace
}  // namespace orv
