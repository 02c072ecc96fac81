#pragma once
// The renderer's programs kept built between runs. The first shader a process compiles costs the
// renderer's compiler its own start (some 10 ms of the first frame with the software renderer); a
// program that the same renderer built in an earlier run is handed back to it in the form it gave
// then, and nothing is compiled. The forms are kept in files of the user's cache folder, one per
// program, each with the renderer and the sources it was built from: a form is handed only to the
// renderer that made it and for the same sources, and one the renderer refuses (damaged, or made
// by another version of it) is built again from the sources and kept anew.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

class ProgramCache {
 public:
  using ProcAddress = void* (*)(const char* name);
  // With the renderer's context current. An empty `folder`, or a renderer that hands out no built
  // programs, keeps nothing: every program is built from its sources.
  ProgramCache(ProcAddress proc_address, std::filesystem::path folder);
  ~ProgramCache();
  ProgramCache(const ProgramCache&) = delete;
  ProgramCache& operator=(const ProgramCache&) = delete;

  bool keeps() const { return keeps_; }
  // Links `program`, whose attached stages have the sources `vertex` and `fragment` and whose
  // attributes are bound as `attributes` says: from its kept form when there is one, else by
  // `build` (which compiles the stages and links), keeping what that built. Whether it is linked.
  bool link(unsigned program, std::string_view vertex, std::string_view fragment, std::string_view attributes,
            const std::function<void()>& build);

  // Writes the forms built since the last call into the folder. Kept apart from the building so
  // that a first run does not wait for the disk before its first frame.
  void store();

  // Programs this run linked from kept forms, and built from their sources.
  std::uint64_t kept() const { return kept_; }
  std::uint64_t built() const { return built_; }

 private:
  struct Gl;
  std::unique_ptr<Gl> gl_;
  std::filesystem::path folder_;
  std::string renderer_;  // the renderer's maker, name and versions
  bool keeps_ = false;
  std::uint64_t kept_ = 0, built_ = 0;
  std::vector<std::pair<std::filesystem::path, std::string>> pending_;  // file, content
};

// While one lives, the programs the toolkit's renderer builds are linked through `cache`: their
// stages are compiled only when no kept form serves.
class KeptToolkitPrograms {
 public:
  explicit KeptToolkitPrograms(ProgramCache& cache);
  ~KeptToolkitPrograms();
  KeptToolkitPrograms(const KeptToolkitPrograms&) = delete;
  KeptToolkitPrograms& operator=(const KeptToolkitPrograms&) = delete;

 private:
  bool installed_ = false;
};

}  // namespace orv
