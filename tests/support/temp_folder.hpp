#pragma once
// A fresh folder under the system's temporary folder, removed with the fixture.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/process.hpp"

namespace orv::testing {

class TempFolder {
 public:
  // On the disk the system's temporary folder is on, or (in_memory) in a memory file system
  // where there is one, for tests that make thousands of flushed writes.
  enum class Where { temp, in_memory };
  explicit TempFolder(Where where = Where::temp) {
    static std::atomic<int> n{0};
    std::filesystem::path base = std::filesystem::temp_directory_path();
    const std::string name = "orv-test-" + std::to_string(platform::current_pid()) + "-" + std::to_string(n++);
    std::error_code ec;
    if (where == Where::in_memory && std::filesystem::is_directory("/dev/shm", ec)) {
      path_ = std::filesystem::path("/dev/shm") / name;
      std::filesystem::remove_all(path_, ec);
      if (std::filesystem::create_directories(path_, ec)) return;
    }
    path_ = base / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // The names of what the folder holds.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_)) out.insert(e.path().filename().string());
    return out;
  }

 private:
  std::filesystem::path path_;
};

inline std::string read_text_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace orv::testing
