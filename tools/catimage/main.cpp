// catimage BASE PRESETS IMPORTED OUTPUT: reads the three catalogue documents with every check of
// the catalogue build and writes the catalogue image the program reads in place. A document that
// the build would refuse fails here, with the build's message, so it fails the build.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "catalog/image_writer.hpp"

namespace {

bool read_file(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

}  // namespace

// The fuzz build instruments the libraries this tool links; outside it nothing calls this.
extern "C" __attribute__((weak)) void __sanitizer_cov_trace_pc(void) {}

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: catimage BASE PRESETS IMPORTED OUTPUT\n");
    return 2;
  }
  std::string docs[3];
  for (int i = 0; i < 3; ++i) {
    if (!read_file(argv[1 + i], docs[i])) {
      std::fprintf(stderr, "catimage: cannot read %s\n", argv[1 + i]);
      return 1;
    }
  }
  auto image = orv::make_catalogue_image(docs[0], docs[1], docs[2]);
  if (!image) {
    std::fprintf(stderr, "catimage: %s\n", image.error().c_str());
    return 1;
  }
  const std::string tmp = std::string(argv[4]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(image->data(), static_cast<std::streamsize>(image->size()));
    if (!out.flush()) {
      std::fprintf(stderr, "catimage: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[4]) != 0) {
    std::fprintf(stderr, "catimage: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
