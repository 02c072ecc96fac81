#pragma once
// Trusting what a file holds without reading it again. A file's version (identity and first
// bytes) tells two writes apart only when they fall in different steps of the file system's
// clock: a version taken within one step of the file's own times is "racily clean", and is
// confirmed by its content, once, before it is trusted; after that one look at the version does.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/files.hpp"

namespace orv {

// How far apart two writes must be to get different times on the file system that gave
// `identity`: read from the digits its clock keeps (whole seconds give 2 s, as the coarsest
// file systems in use have), never finer than the tick at which systems advance file times.
std::int64_t timestamp_step_ns(const platform::FileIdentity& identity);

struct KnownVersion {
  platform::FileVersion version;
  // The wall clock (Unix ns) when the file was last seen to be `version` with the known bytes.
  std::int64_t seen_at_ns = 0;
  // That moment lies beyond a step after the file's times: a later write shows in the version.
  bool settled = false;
};

KnownVersion known_version(platform::FileVersion version, std::int64_t seen_at_ns);

struct FileLooks {
  std::uint64_t versions = 0;  // looks at the version alone (one stat and the first bytes)
  std::uint64_t contents = 0;  // whole reads that confirmed or refuted the content
};

// Whether the file at `path` is still the version `known` holding `text`. A settled version costs
// one look at the version. A racy one is compared with `text`, when given (without it the file
// counts as changed); a match settles it when the look was taken late enough. `now_ns` reads the
// file system's clock; it is asked only by a racy look, before that look begins.
bool still_known(const std::filesystem::path& path, KnownVersion& known, const std::string_view* text,
                 const std::function<std::int64_t()>& now_ns, FileLooks& looks);

}  // namespace orv
