#include "platform/system_fonts.hpp"

#include "platform/windows_common.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

namespace orv::platform {

namespace {

// The system has no font service that answers by code point: the font folders are read once
// and each face asked for the code points by its character map.
struct Face {
  std::filesystem::path file;
  int index = 0;
};

constexpr int kMostFonts = 16;

std::filesystem::path known_folder(const wchar_t* variable, const wchar_t* below) {
  wchar_t buf[MAX_PATH];
  const DWORD n = ::GetEnvironmentVariableW(variable, buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::filesystem::path(buf) / below;
}

std::vector<std::filesystem::path> font_folders() {
  std::vector<std::filesystem::path> out;
  wchar_t buf[MAX_PATH];
  const UINT n = ::GetWindowsDirectoryW(buf, MAX_PATH);
  if (n > 0 && n < MAX_PATH) out.push_back(std::filesystem::path(buf) / L"Fonts");
  // The fonts a user installs for themselves alone.
  if (auto f = known_folder(L"LOCALAPPDATA", L"Microsoft\\Windows\\Fonts"); !f.empty()) out.push_back(f);
  return out;
}

bool is_font_file(const std::filesystem::path& p) {
  std::wstring ext = p.extension().wstring();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c + 32 : c; });
  return ext == L".ttf" || ext == L".otf" || ext == L".ttc" || ext == L".otc";
}

// FreeType opens files by narrow name, which on this system is the code page's: a stream of our
// own reads any name.
unsigned long read_stream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  FILE* f = static_cast<FILE*>(stream->descriptor.pointer);
  if (_fseeki64(f, static_cast<long long>(offset), SEEK_SET) != 0) return count == 0 ? 1 : 0;
  return count == 0 ? 0 : static_cast<unsigned long>(std::fread(buffer, 1, count, f));
}

void close_stream(FT_Stream stream) {
  if (auto* f = static_cast<FILE*>(stream->descriptor.pointer)) std::fclose(f);
  delete stream;
}

FT_Face open_face(FT_Library lib, const std::filesystem::path& file, int index) {
  FILE* f = ::_wfopen(file.c_str(), L"rb");
  if (!f) return nullptr;
  _fseeki64(f, 0, SEEK_END);
  const long long size = _ftelli64(f);
  auto* stream = new FT_StreamRec{};
  stream->size = static_cast<unsigned long>(size < 0 ? 0 : size);
  stream->descriptor.pointer = f;
  stream->read = read_stream;
  stream->close = close_stream;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = stream;
  FT_Face face = nullptr;
  // FreeType closes the stream itself, also when opening fails.
  if (FT_Open_Face(lib, &args, index, &face) != 0) return nullptr;
  return face;
}

struct Catalogue {
  std::mutex lock;  // the atlas thread and the window's thread may both ask
  FT_Library lib = nullptr;
  bool read = false;
  std::vector<Face> faces;

  void read_folders() {
    read = true;
    if (FT_Init_FreeType(&lib) != 0) {
      lib = nullptr;
      return;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& folder : font_folders()) {
      std::error_code ec;
      for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (is_font_file(it->path())) files.push_back(it->path());
      }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      FT_Face first = open_face(lib, file, 0);
      if (!first) continue;
      const int count = static_cast<int>(std::max<FT_Long>(first->num_faces, 1));
      FT_Done_Face(first);
      for (int i = 0; i < count; ++i) {
        FT_Face face = open_face(lib, file, i);
        if (!face) continue;
        // The atlas draws outlines: colour and bitmap-only faces are left out, as are faces
        // without a Unicode map.
        const bool usable = FT_IS_SCALABLE(face) && !FT_HAS_COLOR(face) && FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
        FT_Done_Face(face);
        if (usable) faces.push_back({file, i});
      }
    }
  }
};

Catalogue& catalogue() {
  static Catalogue c;
  return c;
}

}  // namespace

std::vector<SystemFont> fonts_covering(std::span<const char32_t> code_points) {
  std::vector<SystemFont> out;
  if (code_points.empty()) return out;
  Catalogue& c = catalogue();
  std::lock_guard guard(c.lock);
  if (!c.read) c.read_folders();
  if (!c.lib) return out;

  // Each face is opened once and asked for every code point; then each round takes the face
  // that draws most of what is left, so a script's own font wins over one that has a few of its
  // letters.
  std::vector<std::vector<char32_t>> covers(c.faces.size());
  for (std::size_t i = 0; i < c.faces.size(); ++i) {
    FT_Face face = open_face(c.lib, c.faces[i].file, c.faces[i].index);
    if (!face) continue;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
      for (char32_t cp : code_points) {
        if (FT_Get_Char_Index(face, cp) != 0) covers[i].push_back(cp);
      }
    }
    FT_Done_Face(face);
  }
  std::vector<char32_t> left(code_points.begin(), code_points.end());
  auto is_left = [&](char32_t cp) { return std::find(left.begin(), left.end(), cp) != left.end(); };
  while (!left.empty() && static_cast<int>(out.size()) < kMostFonts) {
    std::size_t best = c.faces.size();
    std::size_t best_count = 0;
    for (std::size_t i = 0; i < c.faces.size(); ++i) {
      const auto n = static_cast<std::size_t>(std::count_if(covers[i].begin(), covers[i].end(), is_left));
      if (n > best_count) {
        best = i;
        best_count = n;
      }
    }
    if (best == c.faces.size()) break;
    SystemFont found{c.faces[best].file, c.faces[best].index, {}};
    for (char32_t cp : covers[best]) {
      if (is_left(cp)) found.covers.push_back(cp);
    }
    std::erase_if(left, [&](char32_t cp) { return std::find(found.covers.begin(), found.covers.end(), cp) != found.covers.end(); });
    covers[best].clear();
    out.push_back(std::move(found));
  }
  return out;
}

}  // namespace orv::platform
