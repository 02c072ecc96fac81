// catgen OUTPUT_DIR: writes base.json, presets.json and imported.json into OUTPUT_DIR.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "catgen.hpp"

namespace {

bool write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes buffered bytes and records a failure in the stream state, so the test below
  // also catches an error that appears only at the last flush, such as a full disk.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: catgen OUTPUT_DIR\n");
    // Status 2 means wrong usage; 1 means a failed run.
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    // All three texts exist before the first write, so an exception while building them leaves
    // earlier output untouched.
    const auto docs = catgen::build_documents();
    for (const auto& [name, text] : {std::pair{"base.json", &docs.base},
                                     std::pair{"presets.json", &docs.presets},
                                     std::pair{"imported.json", &docs.imported}}) {
      if (!write_file(dir / name, *text)) {
        std::fprintf(stderr, "catgen: cannot write %s\n", (dir / name).c_str());
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "catgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
