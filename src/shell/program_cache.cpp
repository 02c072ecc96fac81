/*
 * Links shader programs from binaries saved by earlier runs, and falls back to the caller's build
 * when none is accepted. The constructor decides once whether keeping is possible and gathers the
 * renderer's identity strings. `link` puts them with the sources into a key, tries the files under
 * that key's digest, and after a build queues the new binary in memory. `store` later writes the
 * queue to disk, so a binary built in this run reaches the folder only if `store` is called after
 * the link.
 */
#include "shell/program_cache.hpp"

#include <fmt/format.h>

#include <cstring>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files.hpp"
#include "shell/gl_program.hpp"
#include "shell/kept_bytes.hpp"

namespace orv {

namespace {

// The renderer's constants used here (the values of the published interface).
constexpr unsigned kRendererVendor = 0x1F00, kRendererName = 0x1F01, kRendererVersion = 0x1F02;
constexpr unsigned kShadingLanguageVersion = 0x8B8C, kProgramLinked = 0x8B82;
constexpr unsigned kProgramBinaryFormats = 0x87FE, kProgramBinaryLength = 0x8741, kProgramRetrievable = 0x8257;

constexpr std::string_view kKeptFormMagic = "orvelant program 1\n";
constexpr std::uint64_t kKeptFormPlaces = 4;

}  // namespace

struct ProgramCache::Gl {
  const unsigned char* (*GetString)(unsigned) = nullptr;
  void (*GetIntegerv)(unsigned, int*) = nullptr;
  void (*GetProgramiv)(unsigned, unsigned, int*) = nullptr;
  void (*ProgramParameteri)(unsigned, unsigned, int) = nullptr;
  void (*GetProgramBinary)(unsigned, int, int*, unsigned*, void*) = nullptr;
  void (*ProgramBinary)(unsigned, unsigned, const void*, int) = nullptr;

  bool complete() const {
    return GetString && GetIntegerv && GetProgramiv && ProgramParameteri && GetProgramBinary && ProgramBinary;
  }
};

// Each early return leaves `keeps_` false, which sends every `link` straight to `build`. It turns
// true only once the folder is named, all six functions are found, at least one binary format is
// offered and all four identity strings are read.
ProgramCache::ProgramCache(ProcAddress proc_address, std::filesystem::path folder)
    : gl_(std::make_unique<Gl>()), folder_(std::move(folder)) {
  const GlCallFinder load{proc_address};
  load(gl_->GetString, "glGetString");
  load(gl_->GetIntegerv, "glGetIntegerv");
  load(gl_->GetProgramiv, "glGetProgramiv");
  load(gl_->ProgramParameteri, "glProgramParameteri");
  load(gl_->GetProgramBinary, "glGetProgramBinary");
  load(gl_->ProgramBinary, "glProgramBinary");
  if (folder_.empty() || !gl_->complete()) return;
  int formats = 0;
  gl_->GetIntegerv(kProgramBinaryFormats, &formats);
  if (formats <= 0) return;
  for (unsigned name : {kRendererVendor, kRendererName, kRendererVersion, kShadingLanguageVersion}) {
    const unsigned char* text = gl_->GetString(name);
    if (!text) return;
    renderer_ += reinterpret_cast<const char*>(text);
    renderer_ += '\n';
  }
  keeps_ = true;
}

ProgramCache::~ProgramCache() = default;

bool ProgramCache::link(unsigned program, std::string_view vertex, std::string_view fragment,
                        std::string_view attributes, const std::function<void()>& build) {
  const auto linked = [&] {
    int status = 0;
    gl_->GetProgramiv(program, kProgramLinked, &status);
    return status != 0;
  };
  if (!keeps_) {
    build();
    ++built_;
    return linked();
  }
  // What the form was made from, whole: the file's name holds only its digest.
  const std::string key =
      fmt::format("{}{} {}\n{}{} {}\n{}{} {}\n{}", renderer_, "vertex", vertex.size(), vertex, "fragment",
                  fragment.size(), fragment, "attributes", attributes.size(), attributes);
  // The renderer takes back only a form made in the same conditions as its own (with the
  // software renderer, the same number of processors this process may use), so a few are kept
  // for each program: a new one takes a free place, else that of the form written longest ago.
  const std::uint64_t digest = kept_name_digest(key);
  // The digest is padded to 16 hex digits and the place runs from 0 to 3, so one key has at most
  // four files.
  const auto file_at = [&](std::uint64_t place) {
    return folder_ / fmt::format("program-{:016x}-{}.bin", digest, place);
  };
  std::optional<std::uint64_t> free_place;
  std::uint64_t oldest_place = 0;
  auto oldest = std::filesystem::file_time_type::max();
  for (std::uint64_t place = 0; place < kKeptFormPlaces; ++place) {
    const std::filesystem::path file = file_at(place);
    auto text = platform::read_file(file);
    if (!text) {
      // Only the first place without a readable file is remembered; the search goes on, since a
      // later place may still hold a usable form.
      if (!free_place) free_place = place;
      continue;
    }
    std::error_code ec;
    // The age is taken before the content is checked, so a damaged or refused file can also be the
    // one replaced. If no time can be read, place 0 remains the choice.
    if (const auto written = std::filesystem::last_write_time(file, ec); !ec && written < oldest) {
      oldest = written;
      oldest_place = place;
    }
    std::string_view in = *text;
    std::uint32_t key_size = 0, format = 0;
    // A file is the magic line, the key's size, the key, the binary's format, then the binary up
    // to the end. A file cut short fails one of these checks and is passed over.
    if (in.substr(0, kKeptFormMagic.size()) != kKeptFormMagic) continue;
    in.remove_prefix(kKeptFormMagic.size());
    // The whole key is compared because two different keys may share a digest, and with it a file
    // name.
    if (!take_le32(in, key_size) || key_size != key.size() || in.substr(0, key_size) != key) continue;
    in.remove_prefix(key_size);
    if (!take_le32(in, format) || in.empty()) continue;
    gl_->ProgramBinary(program, format, in.data(), static_cast<int>(in.size()));
    // The renderer reports a refused binary as a failed link; the loop then tries the next place.
    if (linked()) {
      ++kept_;
      return true;
    }
  }
  // This hint takes effect at the next link, so it has to be set before `build` links the program.
  gl_->ProgramParameteri(program, kProgramRetrievable, 1);
  build();
  ++built_;
  if (!linked()) return false;
  int length = 0;
  gl_->GetProgramiv(program, kProgramBinaryLength, &length);
  // From here on the program is linked and usable, so failing to get its binary still returns
  // true; there is just nothing to keep.
  if (length <= 0) return true;
  std::vector<char> form(static_cast<std::size_t>(length));
  int written = 0;
  unsigned format = 0;
  gl_->GetProgramBinary(program, length, &written, &format, form.data());
  if (written <= 0 || written > length) return true;
  std::string out(kKeptFormMagic);
  put_le32(out, static_cast<std::uint32_t>(key.size()));
  out += key;
  put_le32(out, format);
  const std::string_view made(form.data(), static_cast<std::size_t>(written));
  out += made;
  // With places 0 and 1 filled and 2 empty, the form goes to 2; with all four filled, it replaces
  // the one with the earliest write time.
  pending_.emplace_back(file_at(free_place.value_or(oldest_place)), std::move(out));
  return true;
}

void ProgramCache::store() {
  // A form that cannot be kept costs the next run a compile, nothing else.
  if (pending_.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  for (const auto& [file, content] : pending_) (void)platform::atomic_replace(file, content);
  // Emptied even when a write failed, so a form is tried on disk once and not again by a later
  // call.
  pending_.clear();
}

}  // namespace orv
