/*
 * Seals short secrets into prefixed text with libsodium's secret-key encryption, and opens them
 * again. Both directions read the random key from the key folder and pass it through derive, which
 * mixes in the machine's identity, so the bytes on disk are never the encryption key itself. Only
 * protect may create the key; several processes may try at once, and exclusive creation decides
 * whose key all of them use. The sealed bytes are nonce, authentication tag and ciphertext in that
 * order, and unprotect depends on that layout.
 */
#include "platform/protect.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <system_error>

#include <fmt/format.h>
#include <sodium.h>

#include "platform/env.hpp"
#include "platform/files.hpp"

namespace orv::platform {

namespace {

constexpr std::string_view kKeyFile = "token.key";
// Part of the input to every derived key: with other text here, values already stored would no
// longer open.
constexpr std::string_view kContext = "orvelant token protection v1";
using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

Status sodium_ready() {
  static std::once_flag once;
  // Kept between calls, so a failed start is reported each time without another try. sodium_init
  // gives 0, or 1 when already initialised, so only a negative value is a failure.
  static int rc = -1;
  std::call_once(once, [] { rc = sodium_init(); });
  if (rc < 0) return fail("the encryption library could not start");
  return {};
}

// The machine's identity; empty where the system keeps none, which still gives a usable key.
std::string machine_id() {
  // The first file with a non-empty identity wins. Trailing newlines and spaces are cut, since a
  // single differing byte would derive another key.
  for (const char* p : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    auto text = read_file(p);
    if (!text) continue;
    std::string id = *text;
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    if (!id.empty()) return id;
  }
  return {};
}

// A keyed hash: the stored key is the hash's key, and the message is the context, a zero byte as
// separator, and the machine identity. The same three inputs give the same result, so nothing
// derived needs storing.
Key derive(const Key& stored) {
  std::string input(kContext);
  input += '\0';
  input += machine_id();
  Key out{};
  crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                     stored.data(), stored.size());
  return out;
}

Result<Key> read_key(const std::filesystem::path& file) {
  auto text = read_file(file);
  if (!text) return std::move(text).take_error();
  // The file holds the raw key bytes with no header or newline, so its exact length is the only
  // check of its form.
  if (text->size() != Key{}.size()) return fail("the protection key is damaged");
  Key k{};
  std::copy(text->begin(), text->end(), k.begin());
  return k;
}

// Under flock(2) on the key folder, removes a key file that is still damaged when looked at
// again. A damaged key (left by an older version that created the file before writing it) can
// never have protected anything, and a whole key is never damaged, so no good key is removed.
void remove_damaged_key(const std::filesystem::path& folder, const std::filesystem::path& file) {
  // The lock is taken on the folder because the key file itself may be unlinked and replaced,
  // which would leave processes holding locks on different files.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  while (::flock(dir, LOCK_EX) != 0 && errno == EINTR) {
  }
  if (auto again = read_file(file); again && again->size() != Key{}.size()) ::unlink(file.c_str());
  ::close(dir);  // drops the flock
}

Result<Key> load_or_create_key(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(fmt::format("could not create the key folder {}: {}", folder.string(), ec.message()));
  if (::chmod(folder.c_str(), 0700) != 0) return fail(fmt::format("could not secure the key folder: {}", os_error_text(errno)));
  const auto file = folder / std::string(kKeyFile);
  // With a damaged file, the first round fails to read it, finds the name taken, fails again and
  // removes it; the second round can then create a key. The limit ends the loop when the file
  // can't be read or removed.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (auto existing = read_key(file)) return existing;
    Key fresh{};
    randombytes_buf(fresh.data(), fresh.size());
    // Published whole under its name, and only when no key is there: of processes that race,
    // one key wins and every one of them uses it.
    auto created = create_exclusive(file, std::string_view(reinterpret_cast<const char*>(fresh.data()), fresh.size()), 0600);
    if (!created) return fail(fmt::format("could not create the protection key: {}", created.error()));
    if (*created) return fresh;
    // Another process published its key between the read and the creation, so that key is used and
    // the fresh one dropped.
    auto winner = read_key(file);
    if (winner) return winner;
    remove_damaged_key(folder, file);
  }
  return fail("the protection key is damaged and could not be replaced");
}

}  // namespace

std::optional<EnvSetting> key_folder_setting() {
  // A relative value is ignored, as the key's place would otherwise change with the working
  // folder.
  if (auto x = get_env("XDG_CONFIG_HOME"); x && !x->empty() && x->front() == '/') return EnvSetting{"XDG_CONFIG_HOME", *x};
  return std::nullopt;
}

std::filesystem::path default_key_folder() {
  if (auto x = key_folder_setting()) return std::filesystem::path(x->value) / "orvelant";
  if (auto h = get_env("HOME"); h && !h->empty()) return std::filesystem::path(*h) / ".config" / "orvelant";
  return std::filesystem::path(".config") / "orvelant";
}

bool is_protected(std::string_view stored) { return stored.substr(0, kProtectedPrefix.size()) == kProtectedPrefix; }

Result<std::string> protect(std::string_view secret, const std::filesystem::path& key_folder) {
  ORV_TRY(sodium_ready());
  auto stored = load_or_create_key(key_folder);
  if (!stored) return fail(fmt::format("the token could not be protected: {}", stored.error()));
  const Key key = derive(*stored);

  // Sized for nonce, tag and ciphertext, the last being as long as the secret: 24 + 16 + 5 = 45
  // bytes for a 5-byte secret, which become 60 characters of base64.
  std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
  // Drawn anew for each call, because a nonce must not repeat under one key; sealing the same
  // secret twice therefore gives different text.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(secret.data()),
                        secret.size(), nonce, key.data());

  std::string out(kProtectedPrefix);
  const std::size_t b64 = sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  std::string text(b64, '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(sealed.data()), sealed.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  text.resize(b64 - 1);  // the encoder counts its terminating NUL
  out += text;
  return out;
}

Result<std::string> unprotect(std::string_view stored, const std::filesystem::path& key_folder) {
  if (!is_protected(stored)) return fail("the value is not protected");
  ORV_TRY(sodium_ready());
  const std::string_view text = stored.substr(kProtectedPrefix.size());
  // Decoding makes four characters into at most three bytes, so the text's own length is always
  // room enough.
  std::string sealed(text.size(), '\0');
  std::size_t len = 0;
  // The null end pointer makes the decoder refuse trailing characters it can't use. The minimum
  // length keeps the subtractions below from wrapping; exactly nonce plus tag is an empty secret.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(sealed.data()), sealed.size(), text.data(), text.size(),
                        nullptr, &len, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return fail("the protected value is damaged");
  }
  // Read without creating: a new random key could not open a value sealed under the old one.
  auto key_bytes = read_key(key_folder / std::string(kKeyFile));
  if (!key_bytes) return fail(fmt::format("the protection key is not available: {}", key_bytes.error()));
  const Key key = derive(*key_bytes);
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
  const std::size_t clen = len - crypto_secretbox_NONCEBYTES;
  std::string plain(clen - crypto_secretbox_MACBYTES, '\0');
  // The tag is checked before anything is decrypted, so a changed byte or a different key ends in
  // this failure instead of garbled text.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 clen, nonce, key.data()) != 0) {
    return fail("the protected value was made for another user or machine, or is damaged");
  }
  return plain;
}

}  // namespace orv::platform
