/*
 * Cuts text into lower-cased, stemmed tokens, one per call, with the position carried by the
 * caller. Words wholly in ASCII are handled by a byte table and a stack buffer; a word that holds
 * or touches a wider character falls through to a slower scan by code point. Both ways apply the
 * same stemming and then the same length and stop-word tests, and a dropped piece simply sends the
 * loop on to the next one.
 */
#include "catalog/tokens.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "core/text.hpp"
#include "core/unicode.hpp"

namespace orv {

namespace {

// In list order; the tokeniser drops one-byte pieces before the stop test, and a lookup only
// visits the entries of the token's length.
constexpr std::array<std::string_view, 42> kStopWords = {
    "the", "a",    "an",   "and",   "or",    "of",    "to",   "for", "in",   "on",  "at",
    "by",  "with", "from", "into",  "this",  "that",  "these", "those", "it",  "its", "is",
    "are", "be",   "was",  "were",  "as",    "so",    "then", "than", "but",  "if",  "when",
    "while", "we", "you",  "i",     "our",   "your",  "my",   "me",  "us"};

struct StopTable {
  // Rows 0 to 5 cover the longest stop words, such as "these". The 18 two-letter words are the
  // fullest row of 24; since kStops is constexpr, a word or row that outgrows the table fails to
  // compile.
  std::array<std::array<std::string_view, 24>, 6> by_length{};
  std::array<std::size_t, 6> count{};
  constexpr StopTable() {
    for (std::string_view w : kStopWords) by_length[w.size()][count[w.size()]++] = w;
  }
};

constexpr StopTable kStops;

bool is_stop_word(std::string_view token) {
  if (token.size() >= kStops.by_length.size()) return false;
  const auto& words = kStops.by_length[token.size()];
  // Row 0 has a count of 0, so an empty token never reaches the read of token[0].
  for (std::size_t i = 0; i < kStops.count[token.size()]; ++i) {
    if (words[i][0] == token[0] && std::memcmp(words[i].data(), token.data(), token.size()) == 0) return true;
  }
  return false;
}

constexpr std::size_t kShortPiece = 32;

constexpr bool ascii_alnum(unsigned char c) {
  // Setting bit 0x20 folds upper case onto lower, so one range test covers both.
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// Byte classes for the ASCII scan: 0 separator, 1 letter or digit, 2 part of a wider character.
struct ByteClasses {
  std::array<std::uint8_t, 256> of{};
  constexpr ByteClasses() {
    for (int c = 0; c < 256; ++c) of[c] = c >= 0x80 ? 2 : ascii_alnum(static_cast<unsigned char>(c)) ? 1 : 0;
  }
};
constexpr ByteClasses kBytes;

// The suffix rules on a lower-cased piece, by byte length; returns the new length.
std::size_t stem(const char* s, std::size_t n) {
  auto ends = [&](const char* tail, std::size_t k) { return n >= k && std::memcmp(s + n - k, tail, k) == 0; };
  auto s_rule = [&] {
    // Endings "ss" and "us" stay, so "class" and "status" are unchanged while "tags" becomes
    // "tag".
    if (s[n - 1] == 's' && !(s[n - 2] == 's' || (s[n - 2] == 'u'))) return n - 1;
    return n;
  };
  if (n >= 5) {
    if (ends("ies", 3)) return n - 2;  // the caller writes the "y"
    if (ends("ing", 3)) return n - 3;
    if (ends("ed", 2)) return n - 2;
    return s_rule();
  }
  if (n == 4) return s_rule();
  return n;
}

void stem(std::string& s) {
  const std::size_t n = s.size();
  const std::size_t m = stem(s.data(), n);
  // Losing two bytes may also mean "ed", so the ending itself is checked, and before the resize
  // cuts it off. "queries" shrinks to "queri", then its last byte becomes "y".
  const bool ies = n >= 5 && m == n - 2 && s.compare(n - 3, 3, "ies") == 0;
  s.resize(m);
  if (ies) s.back() = 'y';
}

}  // namespace

bool is_ascii_text(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// When this returns false, `out` may still hold a dropped piece and must not be read.
bool next_token(std::string_view text, std::size_t& pos, std::string& out) {
  const std::size_t size = text.size();
  const char* data = text.data();
  while (pos < size) {
    // Plain ASCII words take the short way; anything else goes through the Unicode tables.
    {
      std::size_t a = pos;
      while (a < size && kBytes.of[static_cast<unsigned char>(data[a])] == 0) ++a;
      std::size_t b = a;
      while (b < size && kBytes.of[static_cast<unsigned char>(data[b])] == 1) ++b;
      if (a == size) {
        pos = size;
        return false;
      }
      // A run that stops at a wider byte may be half a word: in "café" the scan stops after "caf",
      // so the whole word is left to the Unicode scan.
      if (b > a && (b == size || static_cast<unsigned char>(data[b]) < 0x80)) {
        pos = b;
        const std::size_t n = b - a;
        // At least 33 bytes less at most 3 for the suffix is still far above the longest stop
        // word, so no test is needed.
        if (n > kShortPiece) {
          out.assign(data + a, n);
          for (char& c : out) c = ascii_lower(c);
          stem(out);
          return true;  // longer than every stop word
        }
        // Short pieces are lowered and stemmed on the stack; only survivors are copied out.
        char buf[kShortPiece];
        for (std::size_t i = 0; i < n; ++i) {
          const char c = data[a + i];
          buf[i] = ascii_lower(c);
        }
        std::size_t m = stem(buf, n);
        // stem only returns a length, so the cut-off bytes are still in buf and can tell "ies"
        // from "ed".
        if (n >= 5 && m == n - 2 && buf[n - 3] == 'i' && buf[n - 2] == 'e' && buf[n - 1] == 's') buf[m - 1] = 'y';
        // The stop test sees the stemmed form: "whiles" becomes "while" and is dropped.
        if (m <= 1 || is_stop_word(std::string_view(buf, m))) continue;
        out.assign(buf, m);
        return true;
      }
      pos = a;
    }
    // Find the start of the next piece.
    std::size_t start = pos;
    // Stays false when only separators were wide, as for an ASCII word after a dash; the cheaper
    // lowering is then enough.
    bool wide = false;
    while (start < size) {
      const unsigned char c = static_cast<unsigned char>(text[start]);
      if (c < 0x80) {
        if (ascii_alnum(c)) break;
        ++start;
        continue;
      }
      std::size_t at = start;
      const char32_t cp = unicode::next_code_point(text, at);
      if (unicode::is_alphanumeric(cp)) {
        wide = true;
        break;
      }
      start = at;
    }
    if (start >= size) {
      pos = size;
      return false;
    }
    // Extend it to the first separator.
    std::size_t end = start;
    while (end < size) {
      const unsigned char c = static_cast<unsigned char>(text[end]);
      if (c < 0x80) {
        if (!ascii_alnum(c)) break;
        ++end;
        continue;
      }
      // Decoding moves a copy of the position, so a separator is not taken into the piece.
      std::size_t at = end;
      const char32_t cp = unicode::next_code_point(text, at);
      if (!unicode::is_alphanumeric(cp)) break;
      wide = true;
      end = at;
    }
    pos = end;
    const std::string_view piece = text.substr(start, end - start);
    if (wide) {
      out = unicode::to_lower(piece);
    } else {
      out = ascii_lowered(piece);
    }
    stem(out);
    if (out.size() <= 1 || is_stop_word(out)) continue;
    return true;
  }
  return false;
}

std::vector<std::string> text_tokens(std::string_view text) {
  std::vector<std::string> out;
  std::string buf;
  std::size_t pos = 0;
  while (next_token(text, pos, buf)) out.push_back(buf);
  return out;
}

std::vector<std::string> task_tokens(std::string_view text) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  std::string buf;
  std::size_t pos = 0;
  while (next_token(text, pos, buf)) {
    // The set only decides whether a token is new; the order comes from the vector.
    if (seen.insert(buf).second) out.push_back(buf);
  }
  return out;
}

}  // namespace orv
