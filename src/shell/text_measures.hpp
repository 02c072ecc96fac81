#pragma once
// What the painter measured of texts lately: a pass lays out and draws what the pass before it
// did, and measuring a text walks it glyph by glyph (twice for a label: to place it, then to
// draw it), so the answers are kept and looked up by font, width and the text's bytes. They
// hold for one atlas: the registry's generation is handed in with every call, and another one
// empties them, as does growing past a bound (a window typed into meets new texts every pass).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "shell/geometry.hpp"

namespace orv {

class TextMeasures {
 public:
  // The size of a text in a font (wrapped at `wrap`, 0: not at all), if measured.
  const Vec2* size(std::uint64_t generation, const void* font, float wrap, std::string_view text);
  void keep_size(std::uint64_t generation, const void* font, float wrap, std::string_view text, Vec2 size);

  // What fitting a text to `lines` lines of `width` (1: one line) kept of it, if it was fitted.
  const std::string* fitted(std::uint64_t generation, const void* font, float width, int lines, std::string_view text);
  void keep_fitted(std::uint64_t generation, const void* font, float width, int lines, std::string_view text,
                   std::string fitted);

  std::size_t kept() const { return sizes_.size() + fits_.size(); }

  // Past this many answers of a kind, they are all dropped.
  static constexpr std::size_t kBound = 8192;

 private:
  struct Key {
    const void* font = nullptr;
    float width = 0;
    int lines = 0;
    std::string text;
  };
  struct KeyView {
    const void* font;
    float width;
    int lines;
    std::string_view text;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(const KeyView& k) const;
    std::size_t operator()(const Key& k) const { return (*this)(KeyView{k.font, k.width, k.lines, k.text}); }
  };
  struct Equal {
    using is_transparent = void;
    static KeyView view(const Key& k) { return {k.font, k.width, k.lines, k.text}; }
    static KeyView view(const KeyView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      const KeyView x = view(a), y = view(b);
      return x.font == y.font && x.width == y.width && x.lines == y.lines && x.text == y.text;
    }
  };

  void hold(std::uint64_t generation);

  std::uint64_t generation_ = 0;
  std::unordered_map<Key, Vec2, Hash, Equal> sizes_;
  std::unordered_map<Key, std::string, Hash, Equal> fits_;
};

}  // namespace orv
