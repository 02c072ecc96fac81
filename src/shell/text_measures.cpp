/*
 * Keeps measured sizes and fitted texts in two hash maps. Every lookup and every store first
 * passes through hold, which empties both maps when the generation differs from the one last seen.
 * Lookups search with a view of the caller's text, so they copy no string; only a store does.
 */
#include "shell/text_measures.hpp"

#include <bit>
#include <functional>
#include <utility>

namespace orv {

std::size_t TextMeasures::Hash::operator()(const KeyView& k) const {
  std::size_t h = std::hash<std::string_view>{}(k.text);
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<const void*>{}(k.font));
  mix(std::bit_cast<std::uint32_t>(k.width));
  mix(static_cast<std::size_t>(k.lines));
  return h;
}

void TextMeasures::hold(std::uint64_t generation) {
  if (generation == generation_) return;
  sizes_.clear();
  fits_.clear();
  generation_ = generation;
}

// The pointer leads into the map and dies when the map is cleared, so copy the value before a call
// with another generation or a further store.
const Vec2* TextMeasures::size(std::uint64_t generation, const void* font, float wrap, std::string_view text) {
  hold(generation);
  const auto at = sizes_.find(KeyView{font, wrap, 0, text});
  return at == sizes_.end() ? nullptr : &at->second;
}

void TextMeasures::keep_size(std::uint64_t generation, const void* font, float wrap, std::string_view text,
                             Vec2 size) {
  hold(generation);
  // Clearing before the insert keeps the map at kBound entries or fewer.
  if (sizes_.size() >= kBound) sizes_.clear();
  sizes_.insert_or_assign(Key{font, wrap, 0, std::string(text)}, size);
}

const std::string* TextMeasures::fitted(std::uint64_t generation, const void* font, float width, int lines,
                                        std::string_view text) {
  hold(generation);
  const auto at = fits_.find(KeyView{font, width, lines, text});
  return at == fits_.end() ? nullptr : &at->second;
}

void TextMeasures::keep_fitted(std::uint64_t generation, const void* font, float width, int lines,
                               std::string_view text, std::string fitted) {
  hold(generation);
  if (fits_.size() >= kBound) fits_.clear();
  fits_.insert_or_assign(Key{font, width, lines, std::string(text)}, std::move(fitted));
}

}  // namespace orv
