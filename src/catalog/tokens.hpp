#pragma once
// The one tokeniser: every lexical comparison in the program goes through it, so a word of a task
// matches a word of a cell exactly when both reduce to the same token.
//
// Text is cut at every character that is neither alphabetic nor numeric; each piece is
// lower-cased as a whole, lightly stemmed by byte length, and dropped when it is one byte long
// or a stop word.
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Advances `pos` past the next token of `text` and writes it to `out`; false when none is left.
// All token forms below are built on this one step.
bool next_token(std::string_view text, std::size_t& pos, std::string& out);

// Calls `sink(std::string_view)` for every token in text order. The view is valid during the call.
template <class Sink>
void for_each_token(std::string_view text, Sink&& sink) {
  std::string buf;
  std::size_t pos = 0;
  while (next_token(text, pos, buf)) sink(std::string_view(buf));
}

// A lazy sequence of tokens over a text that outlives it.
class TokenSequence {
 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = const std::string&;

    iterator() = default;
    explicit iterator(std::string_view text) : text_(text), live_(true) { ++*this; }
    reference operator*() const { return token_; }
    pointer operator->() const { return &token_; }
    iterator& operator++() {
      live_ = next_token(text_, pos_, token_);
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator& a, const iterator& b) { return a.live_ == b.live_ && (!a.live_ || a.pos_ == b.pos_); }

   private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::string token_;
    bool live_ = false;
  };

  explicit TokenSequence(std::string_view text) : text_(text) {}
  iterator begin() const { return iterator(text_); }
  iterator end() const { return iterator(); }

 private:
  std::string_view text_;
};

inline TokenSequence tokenize(std::string_view text) { return TokenSequence(text); }

// Every token, duplicates kept, in text order.
std::vector<std::string> text_tokens(std::string_view text);
// The distinct tokens, each at the position of its first occurrence.
std::vector<std::string> task_tokens(std::string_view text);

// True when the whole text is ASCII: lower-casing it first then changes nothing that the
// tokeniser would not do itself.
bool is_ascii_text(std::string_view text);

}  // namespace orv
