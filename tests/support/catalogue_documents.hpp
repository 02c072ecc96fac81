#pragma once
// The three catalogue documents the build made its image of, read from the build folder (the
// program holds only the image).
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace orv::testing {

struct CatalogueDocuments {
  std::string base;
  std::string presets;
  std::string imported;
};

inline std::string read_catalogue_document(const char* name) {
  const std::string path = std::string(ORV_CATALOGUE_DOCUMENTS_DIR) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the catalogue document " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline CatalogueDocuments read_catalogue_documents() {
  return {read_catalogue_document("base.json"), read_catalogue_document("presets.json"),
          read_catalogue_document("imported.json")};
}

}  // namespace orv::testing
