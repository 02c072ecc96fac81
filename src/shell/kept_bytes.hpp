#pragma once
// The numbers of the files the window keeps for itself between runs in the user's cache folder
// (its renderer's built programs, its first atlas): written little-endian whatever the
// processor, and read back with every length checked.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace orv {

inline void put_le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

inline void put_f32(std::string& out, float v) {
  put_le32(out, std::bit_cast<std::uint32_t>(v));
}

// Takes a number from the front of `in`; false, and `in` as it was, when too few bytes are left.
inline bool take_le32(std::string_view& in, std::uint32_t& v) {
  if (in.size() < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}

inline bool take_f32(std::string_view& in, float& v) {
  std::uint32_t bits = 0;
  if (!take_le32(in, bits)) return false;
  v = std::bit_cast<float>(bits);
  return true;
}

// The digest of a kept file's name: of the whole key its content was made from.
inline std::uint64_t kept_name_digest(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// A sum over megabytes that tells a whole kept file from one damaged or cut: eight bytes a step,
// in four lanes. A change of any one eight-byte word always changes it.
inline std::uint64_t kept_body_sum(std::string_view bytes) {
  constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t lane[4] = {1469598103934665603ull, 1469598103934665603ull ^ 1, 1469598103934665603ull ^ 2,
                           1469598103934665603ull ^ 3};
  std::size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32) {
    for (int k = 0; k < 4; ++k) {
      std::uint64_t w = 0;
      std::memcpy(&w, bytes.data() + i + 8 * k, 8);
      lane[k] = (lane[k] ^ w) * kPrime;
    }
  }
  for (; i < bytes.size(); ++i) lane[0] = (lane[0] ^ static_cast<unsigned char>(bytes[i])) * kPrime;
  std::uint64_t h = bytes.size();
  for (std::uint64_t l : lane) h = (h ^ l) * kPrime ^ (l >> 29);
  return h;
}

}  // namespace orv
