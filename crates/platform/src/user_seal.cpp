/*
 * Encrypts small byte strings with AES-256-GCM under a key file kept in the user's configuration
 * folder, and decrypts them again. seal() and open() both fetch the key through key_in(), which
 * reads the file on each call, so no key stays in the object. Sealing makes the key when there is
 * none; opening never does. A sealed text is one version byte, a 12-byte nonce, the encrypted body
 * and a 16-byte tag, and open() relies on exactly this layout. Failures come back as a message,
 * not as an exception of this code's own.
 */
#include "jvr_platform/user_seal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <openssl/evp.h>

#include "jvr_platform/random.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_platform {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr const char* kKeyName = "seal.key";

using Key = std::array<std::uint8_t, kKeySize>;

std::string errno_text(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

std::expected<Key, std::string> read_key(const fs::path& path) {
  auto bytes = kiln_os::read_own(path, kiln_os::bound::kMarker, kiln_os::Links::refuse);
  if (!bytes) return std::unexpected("the sealing key can't be read: " + bytes.error().message);
  Key key{};
  // The size must match exactly: a shorter file would leave the rest of the key at zero, and a
  // longer one would overrun the array in the copy below.
  if (bytes->size() != key.size())
    return std::unexpected(std::string("the sealing key is damaged"));
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

// Carries on after partial writes: if the first call takes 20 of 32 bytes, the next starts at
// offset 20 with 12 left. An interrupted call is repeated; a result of zero counts as failure, so
// the loop can't spin without progress.
bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Made whole in a private temporary file and linked into place, so a second process that
// makes one at the same moment ends up using the same key.
std::expected<Key, std::string> make_key(const fs::path& folder) {
  std::error_code ec;
  // True only when the folder was really created, so the permissions of a folder that already
  // existed are left alone.
  if (fs::create_directories(folder, ec)) {
    ::chmod(folder.c_str(), 0700);
  } else if (ec) {
    return std::unexpected("the key folder can't be made: " + ec.message());
  }
  Key key{};
  if (!secure_random(key)) return std::unexpected(std::string("no random bytes for a key"));
  const fs::path temp = folder / (std::string(kKeyName) + ".new-" + std::to_string(::getpid()));
  ::unlink(temp.c_str());
  // O_EXCL refuses a name that is already there, links included, and mode 0600 keeps the key from
  // other users from its first byte.
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) return std::unexpected(errno_text("the sealing key can't be made"));
  // The bytes are synced before the file gets its final name, so seal.key doesn't appear while its
  // content is still on the way to the disk.
  if (!write_all(fd.get(), key) || ::fsync(fd.get()) != 0) {
    ::unlink(temp.c_str());
    return std::unexpected(errno_text("the sealing key can't be written"));
  }
  fd.reset();
  const fs::path path = folder / kKeyName;
  // link() fails with EEXIST where rename() would replace the file, so a key that another process
  // stored first is kept. Replacing it would make texts already sealed under it unreadable.
  const bool linked = ::link(temp.c_str(), path.c_str()) == 0;
  // Saved here because the unlink below may overwrite errno.
  const int link_errno = errno;
  ::unlink(temp.c_str());
  if (linked) return key;
  // Another process won: its key is the one on disk, so the one made here is dropped and the
  // stored one is used.
  if (link_errno == EEXIST) return read_key(path);
  errno = link_errno;
  return std::unexpected(errno_text("the sealing key can't be stored"));
}

// Makes a key only when the file is absent and create is set. lstat doesn't follow links, so a
// dangling link counts as present and goes to read_key, not to make_key. Other lstat errors, such
// as a denied folder, never lead to a new key.
std::expected<Key, std::string> key_in(const fs::path& folder, bool create) {
  if (folder.empty()) return std::unexpected(std::string("no folder for the sealing key"));
  const fs::path path = folder / kKeyName;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT && create) return make_key(folder);
    return std::unexpected(errno_text("the sealing key can't be read"));
  }
  return read_key(path);
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Wipes the key copy when it goes.
struct KeyWipe {
  // A reference, not a copy: the key must outlive this object.
  Key& key;
  ~KeyWipe() { OPENSSL_cleanse(key.data(), key.size()); }
};

}  // namespace

// The first usable setting wins: the test folder, then XDG_CONFIG_HOME, then .config under HOME.
// An empty variable counts as unset, and the last two must be absolute, so the key's place can't
// depend on the working directory. With HOME=/home/u alone the folder lies in /home/u/.config.
std::optional<fs::path> seal_folder() {
  if (const char* test = std::getenv("JVR_TEST_SEAL_DIR"); test != nullptr && *test != '\0') {
    return fs::path(test);
  }
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    return fs::path(xdg) / "skerrydownloadmanager";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return fs::path(home) / ".config" / "skerrydownloadmanager";
  }
  return std::nullopt;
}

UserSeal::UserSeal(fs::path folder) : folder_(std::move(folder)) {}

UserSeal UserSeal::standard() {
  // No folder becomes an empty path, which key_in turns into an error once a key is needed.
  return UserSeal(seal_folder().value_or(fs::path()));
}

SealResult UserSeal::seal(std::span<const std::uint8_t> plain) const {
  auto key = key_in(folder_, true);
  if (!key) return std::unexpected(std::move(key.error()));
  // Declared after the key, so it is destroyed first and wipes the key on every return below.
  const KeyWipe wipe{*key};
  // Sized once for the whole layout, since the pointers below reach into it: 5 plain bytes give 1
  // + 12 + 5 + 16 = 34.
  std::vector<std::uint8_t> out(1 + kNonceSize + plain.size() + kTagSize);
  out[0] = kVersion;
  std::uint8_t* nonce = out.data() + 1;
  // Fresh for each call: GCM loses its protection when a nonce repeats under the same key.
  if (!secure_random({nonce, kNonceSize})) return std::unexpected(std::string("no random bytes"));
  Ctx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  std::uint8_t* body = nonce + kNonceSize;
  // The order matters. The update without an output buffer feeds the version byte in as
  // authenticated but unencrypted data, the next one encrypts the body, and the tag exists only
  // after the final call. GCM doesn't pad, so the body is as long as the plain text and the tag
  // goes right behind it.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, out.data(), 1) != 1 ||
      EVP_EncryptUpdate(ctx.get(), body, &len, plain.data(), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), body + len, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) != 1) {
    return std::unexpected(std::string("the cipher failed"));
  }
  return out;
}

SealResult UserSeal::open(std::span<const std::uint8_t> sealed) const {
  // The shortest valid text is 1 + 12 + 16 = 29 bytes, which is an empty plain text. This check
  // also keeps the subtraction for body_size from wrapping below zero.
  if (sealed.size() < 1 + kNonceSize + kTagSize || sealed[0] != kVersion) {
    return std::unexpected(std::string("not a sealed text"));
  }
  // Doesn't create a key: a new one couldn't open a text sealed earlier.
  auto key = key_in(folder_, false);
  if (!key) return std::unexpected(std::move(key.error()));
  const KeyWipe wipe{*key};
  const std::uint8_t* nonce = sealed.data() + 1;
  const std::uint8_t* body = nonce + kNonceSize;
  const std::size_t body_size = sealed.size() - 1 - kNonceSize - kTagSize;
  std::vector<std::uint8_t> out(body_size);
  std::array<std::uint8_t, kTagSize> tag{};
  std::memcpy(tag.data(), body + body_size, kTagSize);
  Ctx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  int tail = 0;
  // Mirrors seal(): the same version byte goes in as authenticated data, and the tag must be set
  // before the final call, which compares it. A changed byte in the version, nonce, body or tag
  // makes that call fail.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, sealed.data(), 1) != 1 ||
      EVP_DecryptUpdate(ctx.get(), out.data(), &len, body, static_cast<int>(body_size)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out.data() + len, &tail) != 1) {
    // GCM writes the plain text out before the tag is checked, so unverified output is wiped and
    // not returned.
    OPENSSL_cleanse(out.data(), out.size());
    return std::unexpected(std::string("sealed under another key, or changed"));
  }
  return out;
}

}  // namespace jvr_platform
