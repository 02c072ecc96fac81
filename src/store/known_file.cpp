#include "store/known_file.hpp"

#include <algorithm>

namespace orv {

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
// File times advance with the system's timer tick (up to 10 ms on Linux, 15.6 ms on Windows).
constexpr std::int64_t kFinestStep = 20'000'000;
constexpr std::int64_t kWholeSecondsStep = 2 * kSecond;

std::int64_t sub_second(std::int64_t ns) { return ((ns % kSecond) + kSecond) % kSecond; }

bool settled_at(const KnownVersion& known, std::int64_t at_ns) {
  const platform::FileIdentity& id = known.version.identity;
  return at_ns - std::max(id.mtime_ns, id.ctime_ns) > timestamp_step_ns(id);
}

}  // namespace

std::int64_t timestamp_step_ns(const platform::FileIdentity& identity) {
  const std::int64_t m = sub_second(identity.mtime_ns), c = sub_second(identity.ctime_ns);
  if (m == 0 && c == 0) return kWholeSecondsStep;
  // The coarsest power of ten that both times are whole multiples of (10 ms on some, say).
  std::int64_t step = 1;
  while (step < kSecond / 10 && m % (step * 10) == 0 && c % (step * 10) == 0) step *= 10;
  return std::max(step, kFinestStep);
}

KnownVersion known_version(platform::FileVersion version, std::int64_t seen_at_ns) {
  KnownVersion k{std::move(version), seen_at_ns, false};
  k.settled = settled_at(k, seen_at_ns);
  return k;
}

bool still_known(const std::filesystem::path& path, KnownVersion& known, const std::string_view* text,
                 const std::function<std::int64_t()>& now_ns, FileLooks& looks) {
  if (known.settled) {
    ++looks.versions;
    auto now = platform::file_version(path);
    return now && *now == known.version;
  }
  // Another write in the same step as the known one may have left every field as it was.
  if (!text) return false;
  // Taken before the bytes are read: a write after this moment lands a step after the known times.
  const std::int64_t now = now_ns();
  ++looks.contents;
  auto seen = platform::file_holds(path, *text);
  if (!seen || !seen->same || seen->identity != known.version.identity) return false;
  known.seen_at_ns = now;
  known.settled = settled_at(known, now);
  return true;
}

}  // namespace orv
