// The mutation driver behind every fuzz target.
//
//   TARGET replay PATH...                      runs every file (or every file in a folder) once
//   TARGET fuzz SECONDS CORPUS_DIR CRASH_DIR   mutates the corpus for SECONDS
//
// Guidance comes from the compiler's basic-block callback (-fsanitize-coverage=trace-pc, set on
// the libraries only): an input that reaches a new (previous block, block) pair joins the corpus.
// A sanitizer report or a crash writes the input that caused it into CRASH_DIR first.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "driver.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMapSize = 1 << 16;
constexpr std::size_t kMaxInput = 8192;

unsigned char g_map[kMapSize];
std::uintptr_t g_prev = 0;

// The input being run, for the crash callbacks.
std::string g_current;
std::string g_crash_dir;

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_set_death_callback(void (*)(void));
#endif

std::uint64_t fnv(std::string_view s) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// Async-signal-safe enough for a dying process: open, write, close.
void save_crash() {
  if (g_crash_dir.empty()) return;
  char name[64];
  std::snprintf(name, sizeof name, "/crash-%016llx", static_cast<unsigned long long>(fnv(g_current)));
  const std::string path = g_crash_dir + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(g_current.data(), 1, g_current.size(), f);
    std::fclose(f);
    std::fprintf(stderr, "fuzz: crashing input saved as %s\n", path.c_str());
  }
}

void on_signal(int sig) {
  save_crash();
  signal(sig, SIG_DFL);
  raise(sig);
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> files_under(const std::vector<std::string>& roots) {
  std::vector<fs::path> out;
  for (const auto& r : roots) {
    if (fs::is_directory(r)) {
      for (const auto& e : fs::directory_iterator(r)) {
        if (e.is_regular_file()) out.push_back(e.path());
      }
    } else if (fs::exists(r)) {
      out.push_back(r);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

void run(std::string_view input) {
  g_current.assign(input);
  g_prev = 0;
  orv::fuzz::run_one(input);
}

// Counts of the last run folded into buckets; true when some bucket was never seen before.
bool new_coverage(std::vector<unsigned char>& seen) {
  bool fresh = false;
  for (std::size_t i = 0; i < kMapSize; ++i) {
    const unsigned char c = g_map[i];
    if (!c) continue;
    const unsigned char bucket = c == 1 ? 1 : c == 2 ? 2 : c <= 3 ? 4 : c <= 7 ? 8 : c <= 15 ? 16 : c <= 31 ? 32 : c <= 127 ? 64 : 128;
    if (!(seen[i] & bucket)) {
      seen[i] |= bucket;
      fresh = true;
    }
  }
  std::memset(g_map, 0, kMapSize);
  return fresh;
}

std::string mutate(std::string s, const std::vector<std::string>& corpus, std::mt19937_64& rng) {
  auto below = [&](std::size_t n) { return n ? static_cast<std::size_t>(rng() % n) : 0; };
  static const char kInteresting[] = {0, 1, '\x7f', '\x80', '\xff', '"', '\\', '{', '}', '[', ']', ':', ',', '\n', '\r', ' ', '0', '9', '-', 'e', '.'};
  const std::size_t rounds = 1 + below(6);
  for (std::size_t r = 0; r < rounds; ++r) {
    switch (below(9)) {
      case 0:  // flip a bit
        if (!s.empty()) s[below(s.size())] ^= static_cast<char>(1u << below(8));
        break;
      case 1:  // set a byte to a value parsers care about
        if (!s.empty()) s[below(s.size())] = kInteresting[below(sizeof kInteresting)];
        break;
      case 2:  // delete a run
        if (!s.empty()) {
          const std::size_t at = below(s.size());
          s.erase(at, 1 + below(std::min<std::size_t>(16, s.size() - at)));
        }
        break;
      case 3:  // insert a dictionary word
      case 4: {
        const auto word = orv::fuzz::kDictionary[below(orv::fuzz::kDictionarySize)];
        s.insert(below(s.size() + 1), word);
        break;
      }
      case 5:  // replace a run with a dictionary word
        if (!s.empty()) {
          const std::size_t at = below(s.size());
          const auto word = orv::fuzz::kDictionary[below(orv::fuzz::kDictionarySize)];
          s.replace(at, std::min<std::size_t>(1 + below(8), s.size() - at), word);
        }
        break;
      case 6:  // duplicate a run in place
        if (!s.empty()) {
          const std::size_t at = below(s.size());
          const std::string chunk = s.substr(at, 1 + below(32));
          s.insert(below(s.size() + 1), chunk);
        }
        break;
      case 7:  // splice in a piece of another input
        if (!corpus.empty()) {
          const std::string& other = corpus[below(corpus.size())];
          if (!other.empty()) {
            const std::size_t at = below(other.size());
            s.insert(below(s.size() + 1), other.substr(at, 1 + below(64)));
          }
        }
        break;
      case 8:  // a number at its edges
        s.insert(below(s.size() + 1), below(2) ? "18446744073709551616" : "-9223372036854775809");
        break;
    }
  }
  if (s.size() > kMaxInput) s.resize(kMaxInput);
  return s;
}

// Names corpus files by their content, so the same input is kept once.
std::string fmt_name(const std::string& input) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(fnv(input)));
  return name;
}

int replay(const std::vector<std::string>& roots) {
  const auto files = files_under(roots);
  for (const auto& f : files) run(read_file(f));
  std::printf("replayed %zu inputs\n", files.size());
  return files.empty() ? 1 : 0;
}

int fuzz(double seconds, const std::string& corpus_dir, const std::string& crash_dir) {
  g_crash_dir = crash_dir;
  fs::create_directories(corpus_dir);
  fs::create_directories(crash_dir);
  std::vector<std::string> corpus;
  std::vector<unsigned char> seen(kMapSize, 0);
  for (const auto& f : files_under({corpus_dir})) {
    corpus.push_back(read_file(f));
    run(corpus.back());
    new_coverage(seen);
  }
  if (corpus.empty()) corpus.push_back("");
  std::mt19937_64 rng(static_cast<std::uint64_t>(::getpid()) * 0x9e3779b97f4a7c15ull);
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  std::uint64_t runs = 0;
  auto last_report = start;
  while (std::chrono::steady_clock::now() < end) {
    const std::string input = mutate(corpus[rng() % corpus.size()], corpus, rng);
    run(input);
    ++runs;
    if (new_coverage(seen)) {
      corpus.push_back(input);
      std::ofstream(fs::path(corpus_dir) / fmt_name(input), std::ios::binary) << input;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - last_report > std::chrono::seconds(60)) {
      last_report = now;
      std::printf("fuzz: %llu runs, corpus %zu\n", static_cast<unsigned long long>(runs), corpus.size());
      std::fflush(stdout);
    }
  }
  std::printf("fuzz: done, %llu runs, corpus %zu, no crash\n", static_cast<unsigned long long>(runs), corpus.size());
  return 0;
}

}  // namespace

extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_pc(void) {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  const std::size_t at = ((pc >> 4) ^ (pc << 8) ^ g_prev) & (kMapSize - 1);
  ++g_map[at];
  g_prev = (pc >> 5) & (kMapSize - 1);
}

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "replay") return replay({args.begin() + 1, args.end()});
  if (args.size() == 4 && args[0] == "fuzz") {
#if defined(__SANITIZE_ADDRESS__)
    __asan_set_death_callback(save_crash);
#endif
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) signal(sig, on_signal);
    return fuzz(std::stod(args[1]), args[2], args[3]);
  }
  std::fprintf(stderr, "usage: %s replay PATH... | fuzz SECONDS CORPUS_DIR CRASH_DIR\n", argv[0]);
  return 2;
}
