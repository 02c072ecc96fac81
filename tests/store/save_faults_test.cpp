// A save that fails or is killed at every system call it makes, followed by another program
// cutting workspace.json in place and one more save: the notes of every save before the last one
// answered ok still parse from workspace.json or workspace.json.bak, and at no point are the two
// one file. The faults come from the system-call tracer (an injected error or a kill at the n-th
// call of one kind), so the program under test is the real saver, unchanged.
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/child_process.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "store/save.hpp"
#include "store/seed.hpp"
#include "store/workspace_json.hpp"
#include "support/temp_folder.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;

const char* const kTracer = "/usr/bin/strace";

// The calls a save makes on files, each faulted at every one of its occurrences.
const char* const kCalls[] = {"openat", "read",   "write",     "fsync",  "close",  "rename", "renameat2",
                              "linkat", "link",   "unlink",    "unlinkat", "fstat", "newfstatat", "flock",
                              "fchmod", "getdents64", "pread64"};

std::string saver_path() {
  const fs::path p = platform::executable_path()->parent_path() / platform::program_file_name("orv_store_saver");
  return p.string();
}

// One save of the note `title` by the saver program, under the tracer when `tracer_args` are given;
// gives the saver's exit code (128 + the signal when a signal ended it).
int run_save(const fs::path& folder, const std::string& title, const fs::path& log,
             std::vector<std::string> tracer_args = {}) {
  std::vector<std::string> argv;
  if (!tracer_args.empty()) {
    argv = {kTracer, "-f", "-qq"};
    argv.insert(argv.end(), tracer_args.begin(), tracer_args.end());
  }
  for (const auto& a : {saver_path(), std::string("note"), folder.string(), title, log.string()}) argv.push_back(a);
  auto child = platform::ChildProcess::start({argv});
  EXPECT_TRUE(child) << child.error();
  if (!child) return -1;
  const platform::ExitStatus st = child->wait();
  return st.exited() ? st.value : 128 + st.value;
}

// How often one save makes the call `name`.
int occurrences(const fs::path& folder, const std::string& name) {
  const fs::path out = folder / "calls.txt";
  run_save(folder, "counting", folder / "count.log", {"-e", "trace=" + name, "-o", out.string()});
  std::istringstream in(testing::read_text_file(out));
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find(name + "(") != std::string::npos) ++n;
  }
  fs::remove(out);
  return n;
}

std::set<std::string> titles_in(const fs::path& file) {
  std::set<std::string> out;
  auto text = platform::read_file(file);
  if (!text) return out;
  auto w = read_workspace_json(*text);
  if (!w) return out;
  for (const auto& n : w->notes) out.insert(n.title);
  return out;
}

bool parses(const fs::path& file) {
  auto text = platform::read_file(file);
  return text && read_workspace_json(*text).ok();
}

bool one_file(const fs::path& a, const fs::path& b) {
  struct stat x {}, y {};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::set<std::string> logged(const fs::path& log) {
  std::set<std::string> out;
  std::istringstream in(testing::read_text_file(log));
  for (std::string line; std::getline(in, line);) out.insert(line);
  return out;
}

// One round: two good saves (so there is a backup), the faulted save, a cut, one good save.
void faulted_round(const std::string& call, int nth, const std::string& fault) {
  const std::string what = call + " #" + std::to_string(nth) + " " + fault;
  testing::TempFolder dir(testing::TempFolder::Where::in_memory);
  const fs::path log = dir.path() / "saved.log";
  Workspace own = seed_workspace(1'000);
  own.name = "The user's own";
  own.notes.clear();
  ASSERT_TRUE(write_workspace_file(dir.path(), own));
  ASSERT_EQ(run_save(dir.path(), "first", log), 0) << what;
  ASSERT_EQ(run_save(dir.path(), "second", log), 0) << what;

  const int rc = run_save(dir.path(), "faulted", log,
                          {"-o", "/dev/null", "-e", "trace=" + call, "-e",
                           "inject=" + call + ":" + fault + ":when=" + std::to_string(nth)});
  const fs::path file = dir.path() / "workspace.json", backup = dir.path() / "workspace.json.bak";
  EXPECT_FALSE(one_file(file, backup)) << what << " (exit " << rc << ")";
  const bool faulted_saved = logged(log).count("faulted") > 0;
  // A failed backup step costs only the backup, as a failed copy always did: the save is answered
  // ok, and the backup stays one save behind.
  const bool backed_up = titles_in(backup).count("second") > 0;

  // Another program cuts the live file in place to half its bytes.
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (!ec) {
    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(size / 2)), 0);
  }
  ASSERT_EQ(run_save(dir.path(), "after", log), 0) << what;

  EXPECT_TRUE(parses(file)) << what;
  EXPECT_FALSE(one_file(file, backup)) << what;
  std::set<std::string> kept = titles_in(file);
  for (const auto& t : titles_in(backup)) kept.insert(t);
  // The save before the last one answered ok is in the backup at least; the last one may have
  // been only in the file that was cut.
  EXPECT_TRUE(kept.count("first")) << what;
  if (faulted_saved && backed_up) {
    EXPECT_TRUE(kept.count("second")) << what;
  }
  EXPECT_TRUE(titles_in(file).count("after")) << what;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << what << ": " << e.path();
  }
}

TEST(SaveFaults, EveryCallFailedOrKilledThenCutKeepsTheBackupApart) {
  if (::access(kTracer, X_OK) != 0) GTEST_SKIP() << "no system-call tracer here";
  testing::TempFolder probe(testing::TempFolder::Where::in_memory);
  Workspace own = seed_workspace(1'000);
  own.notes.clear();
  ASSERT_TRUE(write_workspace_file(probe.path(), own));
  ASSERT_EQ(run_save(probe.path(), "warm", probe.path() / "w.log"), 0);
  int rounds = 0;
  for (const char* call : kCalls) {
    const int n = occurrences(probe.path(), call);
    for (int k = 1; k <= n; ++k) {
      for (const char* fault : {"error=EIO", "error=ENOSPC", "signal=SIGKILL"}) {
        // A full disk fails only the calls that take room.
        const std::string c = call;
        if (std::string(fault) == "error=ENOSPC" && c != "write" && c != "fsync" && c != "openat" && c != "linkat") continue;
        faulted_round(call, k, fault);
        ++rounds;
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
  EXPECT_GT(rounds, 50);
}

}  // namespace
}  // namespace orv
