// Another writer's edit that leaves the file's version looking as it did: the same length, the
// same first bytes and, on a file system whose clock keeps whole seconds, the same times and even
// the same inode. The next tool call reads the other writer's text and its save keeps it, and so
// does the window's save; a version older than the clock's step costs one look and no read. The
// cases run in the temporary folder and, when the tests run as root, again on a loop-mounted ext4
// image with 128-byte inodes, whose times are whole seconds.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "mcp_fixture.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "store/save.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;

// A 1-second-clock file system for as long as the object lives, or the reason there is none.
class CoarseClockFolder {
 public:
  CoarseClockFolder() {
    if (::geteuid() != 0) {
      why_not_ = "loop mounting needs root; these cases ran on the temporary folder only";
      return;
    }
    image_ = fs::temp_directory_path() / ("orv-coarse-" + std::to_string(::getpid()) + ".img");
    mount_ = fs::temp_directory_path() / ("orv-coarse-" + std::to_string(::getpid()));
    fs::create_directories(mount_);
    const std::string make = "truncate -s 16M '" + image_.string() + "' && mkfs.ext4 -q -F -I 128 '" +
                             image_.string() + "' >/dev/null 2>&1 && mount -o loop '" + image_.string() + "' '" +
                             mount_.string() + "'";
    if (std::system(make.c_str()) != 0) {
      why_not_ = "mkfs.ext4 or the loop mount failed";
      return;
    }
    mounted_ = true;
  }
  ~CoarseClockFolder() {
    if (mounted_) ::umount(mount_.c_str());
    std::error_code ec;
    fs::remove(mount_, ec);
    fs::remove(image_, ec);
  }
  bool ready() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  // A fresh folder on it.
  fs::path folder(const std::string& name) const {
    fs::create_directories(mount_ / name);
    return mount_ / name;
  }

 private:
  fs::path image_, mount_;
  bool mounted_ = false;
  std::string why_not_;
};

void write_at(const fs::path& file, const std::string& text, int flags) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

// How the other writer puts `theirs` (the same length as the file) in place; `between` is a
// text of that length on the way there.
using OtherWriter = std::function<void(const fs::path& file, const std::string& between, const std::string& theirs)>;

void in_place(const fs::path& file, const std::string&, const std::string& theirs) { write_at(file, theirs, 0); }

void in_place_time_restored(const fs::path& file, const std::string&, const std::string& theirs) {
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  write_at(file, theirs, 0);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

void deleted_and_recreated(const fs::path& file, const std::string&, const std::string& theirs) {
  ASSERT_EQ(::unlink(file.c_str()), 0);
  write_at(file, theirs, O_CREAT | O_EXCL);  // a file system that reuses inodes gives the old number
}

void two_renames(const fs::path& file, const std::string& between, const std::string& theirs) {
  for (const std::string* text : {&between, &theirs}) {
    const fs::path tmp = file.string() + ".sed";
    write_at(tmp, *text, O_CREAT | O_TRUNC);
    ASSERT_EQ(::rename(tmp.c_str(), file.c_str()), 0);
  }
}

struct Case {
  const char* what;
  OtherWriter writer;
};

const Case kCases[] = {
    {"rewritten in place at the same length", in_place},
    {"rewritten in place, then the modification time set back", in_place_time_restored},
    {"deleted and created again", deleted_and_recreated},
    {"replaced twice through a temporary file and a rename", two_renames},
};

// The note the other writer edits, and its text after the edit (the same length).
constexpr const char* kMine = "the first body text";
constexpr const char* kBetween = "the FIRst body text";
constexpr const char* kTheirs = "the FIRST body text";

std::string edited(const std::string& file, const char* to) {
  std::string out = file;
  const auto at = out.find(kMine);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) out.replace(at, std::string(kMine).size(), to);
  return out;
}

class FileVersionTest : public testing::McpTest {
 protected:
  // Points the server at `folder` and saves a note there; gives its id.
  std::string start_in(const fs::path& folder) {
    server.store = WorkspaceStore{folder, {}};
    server.workspace.reset();
    const json::Value wrote = call_json("brain_write", {{"title", "Alpha"}, {"body", kMine}});
    return wrote["id"].get<std::string>();
  }
  std::string body_on_disk(const fs::path& folder, const std::string& id) {
    auto w = read_workspace_json(*platform::read_file(folder / "workspace.json"));
    EXPECT_TRUE(w) << w.error();
    for (const Note& n : w->notes) {
      if (n.id == id) return n.body;
    }
    return "(no note " + id + ")";
  }

  // Each case, followed by a tool call, then (from a fresh start) by a window's save.
  void run_cases(const std::function<fs::path(const std::string&)>& folder_for) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.what);
      {
        const fs::path folder = folder_for(std::string("call-") + c.what);
        const std::string id = start_in(folder);
        const fs::path file = folder / "workspace.json";
        const std::string mine = *platform::read_file(file);
        c.writer(file, edited(mine, kBetween), edited(mine, kTheirs));
        EXPECT_EQ(call_json("brain_read", {{"id", id}})["body"], kTheirs);
        EXPECT_EQ(body_on_disk(folder, id), kTheirs);  // the call's save kept it
      }
      {
        const fs::path folder = folder_for(std::string("window-") + c.what);
        const std::string id = start_in(folder);
        WorkspaceStore window{folder};
        Workspace base = load_workspace(window);
        Workspace mine_ws = base;
        mine_ws.name = "The window's own change";
        const fs::path file = folder / "workspace.json";
        const std::string mine = *platform::read_file(file);
        c.writer(file, edited(mine, kBetween), edited(mine, kTheirs));
        ASSERT_TRUE(save_workspace(window, mine_ws, base).written);
        EXPECT_EQ(body_on_disk(folder, id), kTheirs);
        EXPECT_EQ(read_workspace_json(*platform::read_file(file))->name, "The window's own change");
      }
    }
  }
};

TEST_F(FileVersionTest, AnotherWritersSameLookingEditIsReadAndKept) {
  run_cases([this](const std::string& name) {
    fs::create_directories(dir.path() / name);
    return dir.path() / name;
  });
}

TEST_F(FileVersionTest, AnotherWritersSameLookingEditIsReadAndKeptOnAOneSecondClock) {
  CoarseClockFolder coarse;
  if (!coarse.ready()) GTEST_SKIP() << coarse.why_not();
  int n = 0;
  run_cases([&](const std::string&) { return coarse.folder("case-" + std::to_string(n++)); });
}

TEST_F(FileVersionTest, AVersionOlderThanTheStepCostsOneLookAndNoRead) {
  // A file system's clock ten seconds ahead puts every write of this test beyond the step once it
  // is seen again: the first look after the save confirms the content, once; the ones after cost
  // a look at the version alone.
  server.store.file_clock = [] { return (platform::now_ms() + 10'000) * 1'000'000; };
  call("brain_write", {{"title", "Alpha"}, {"body", kMine}});
  ASSERT_TRUE(server.store.file_unchanged(server.workspace->revision));
  const FileLooks before = server.store.looks;
  const std::uint64_t reads = server.store.file_reads;
  EXPECT_TRUE(server.store.file_unchanged(server.workspace->revision));
  EXPECT_EQ(server.store.looks.versions, before.versions + 1);
  EXPECT_EQ(server.store.looks.contents, before.contents);
  EXPECT_EQ(server.store.file_reads, reads);

  // Within the step the same question confirms the file by its content. The file system's clock
  // stands at the file's latest write, however long the machine takes between two steps.
  server.store.file_clock = [file = dir.path() / "workspace.json"] {
    const auto id = platform::file_identity(file);
    return id ? std::max(id->mtime_ns, id->ctime_ns) : 0;
  };
  call("brain_write", {{"title", "Beta"}, {"body", kMine}});
  const FileLooks racy = server.store.looks;
  EXPECT_TRUE(server.store.file_unchanged(server.workspace->revision));
  EXPECT_EQ(server.store.looks.contents, racy.contents + 1);
  EXPECT_EQ(server.store.file_reads, reads);  // confirmed, not read again into a workspace

  // A call within the step confirms the content once, in its load; its save trusts that look.
  const FileLooks call_began = server.store.looks;
  call("brain_write", {{"title", "Gamma"}, {"body", kMine}});
  EXPECT_EQ(server.store.looks.contents, call_began.contents + 1);
  EXPECT_EQ(server.store.file_reads, reads);
}

TEST_F(FileVersionTest, AHandEditedDecisionInControlJsonIsKept) {
  CoarseClockFolder coarse;
  std::vector<fs::path> folders = {dir.path() / "control"};
  if (coarse.ready()) folders.push_back(coarse.folder("control"));
  for (const fs::path& folder : folders) {
    SCOPED_TRACE(folder.string());
    fs::create_directories(folder);
    server.store = WorkspaceStore{folder, {}};
    server.control.reset();
    ASSERT_FALSE(call("record_decision", {{"question", "Region?"}, {"answer", "eu-west"}}).isError);
    const fs::path file = folder / "control.json";
    std::string text = *platform::read_file(file);
    const auto at = text.find("eu-west");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 7, "us-east");
    write_at(file, text, 0);
    ASSERT_FALSE(call("record_decision", {{"question", "Plan?"}, {"answer", "pro"}}).isError);
    const std::string after = *platform::read_file(file);
    EXPECT_NE(after.find("us-east"), std::string::npos) << after;
    EXPECT_NE(after.find("Plan?"), std::string::npos);
  }
}

}  // namespace
}  // namespace orv
