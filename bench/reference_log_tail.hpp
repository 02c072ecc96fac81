/*
 * Reads the whole file as bytes, checks that it is UTF-8, and returns at most the last count lines
 * in file order, or nullopt when there is nothing to show.
 */
#pragma once
// The log tail the plain way: read the whole file, split every line, keep the last ones.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/unicode.hpp"

namespace orv::reference {

inline std::optional<std::vector<std::string>> log_tail(const std::filesystem::path& path, std::size_t count = 12) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  if (!in.good() && !in.eof()) return std::nullopt;
  if (!unicode::is_valid_utf8(text)) return std::nullopt;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    // Only a carriage return before a newline is dropped: "a\r\nb\r" gives "a" and "b\r". A final
    // newline adds no empty line.
    if (nl != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // An empty file gives nullopt, just as an unreadable one does.
  if (lines.empty()) return std::nullopt;
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
  return lines;
}

}  // namespace orv::reference
