/*
 * Seals secrets with the Windows data protection calls and stores the result as prefixed,
 * URL-style base64 text. protect encrypts and then encodes; unprotect checks the prefix, decodes
 * and decrypts. The folder argument is ignored by both, and the buffers the system returns are
 * copied into strings before being freed.
 */
#include "platform/windows_common.hpp"

#include <wincrypt.h>

#include <fmt/format.h>

#include "platform/env.hpp"
#include "platform/files.hpp"
#include "platform/protect.hpp"

// The system's per-user data protection keeps the key: a value sealed here opens only for the
// same user, and no key file is kept beside the program's data.
namespace orv::platform {

namespace {

// A character's position is its 6-bit value, for encoding and decoding alike, so reordering this
// would make stored values unreadable.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string base64(std::string_view bytes) {
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    acc = (acc << 8) | c;
    bits += 8;
    // Bits already written stay in acc and are shifted out at the top; the mask hides them. For
    // the byte 0x41, the top six bits give 16, Q.
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(acc >> bits) & 63];
    }
  }
  // The leftover bits are padded with zeros on the right: the last two bits of 0x41 become 16
  // again, so the text is "QQ", with no = signs.
  if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 63];
  return out;
}

std::optional<std::string> unbase64(std::string_view text) {
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const std::size_t v = kAlphabet.find(c);
    if (v == std::string_view::npos) return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    // "QQ" brings 12 bits: eight make 0x41, and the last four, only padding, are dropped
    // unchecked.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  return out;
}

// Points into the caller's bytes without copying, so they must outlive the blob. The const_cast is
// there because the structure has only a non-const pointer, though it serves here for input.
DATA_BLOB blob_of(std::string_view bytes) {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

constexpr std::wstring_view kDescription = L"Orvelant token";

}  // namespace

// The system keeps the key with the user's profile.
std::optional<EnvSetting> key_folder_setting() { return std::nullopt; }

std::filesystem::path default_key_folder() {
  if (auto a = get_env("APPDATA"); a && !a->empty()) return utf8_path(*a) / "Orvelant";
  return std::filesystem::path("Orvelant");
}

bool is_protected(std::string_view stored) { return stored.substr(0, kProtectedPrefix.size()) == kProtectedPrefix; }

Result<std::string> protect(std::string_view secret, const std::filesystem::path&) {
  DATA_BLOB in = blob_of(secret);
  DATA_BLOB out{};
  // With UI forbidden, the call fails where it would otherwise have to show a prompt.
  if (!::CryptProtectData(&in, kDescription.data(), nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return fail(fmt::format("the token could not be protected: {}",
                            windows::error_description(::GetLastError())));
  }
  std::string sealed(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::LocalFree(out.pbData);
  return std::string(kProtectedPrefix) + base64(sealed);
}

Result<std::string> unprotect(std::string_view stored, const std::filesystem::path&) {
  if (!is_protected(stored)) return fail("the value is not protected");
  auto sealed = unbase64(stored.substr(kProtectedPrefix.size()));
  // Empty data is refused before the system call, so a bare prefix counts as damaged.
  if (!sealed || sealed->empty()) return fail("the protected value is damaged");
  DATA_BLOB in = blob_of(*sealed);
  DATA_BLOB out{};
  if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return fail("the protected value was made for another user or machine, or is damaged");
  }
  std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
  return plain;
}

}  // namespace orv::platform
