/*
 * Derives the authentication key from the password and the entry's salt, runs HMAC-SHA1 over the
 * encrypted bytes in chunks and compares the result with the code stored at the entry's end.
 * Nothing is decrypted. A read failure comes back as an error; a short read, a failed crypto call
 * or a mismatch comes back as false. The stream is shared, so its position is put back afterwards.
 */
#include "zip_fmt/auth_code.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace jvr_extract::zip_fmt {
namespace {

constexpr std::size_t kVerifierSize = 2;
constexpr std::size_t kCodeSize = 10;
constexpr int kRounds = 1000;
constexpr std::size_t kChunk = 1 << 16;

struct FreeMac {
  void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};
struct FreeMacContext {
  void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
};

kiln_os::IoResult<bool> check(Stream& stream, const EntryLayout& entry, std::string_view password) {
  if (entry.aes_strength < 1 || entry.aes_strength > 3) return false;
  // Strengths 1, 2 and 3 give keys of 16, 24 and 32 bytes and salts of 8, 12 and 16.
  const std::size_t key_size = 8 + 8 * std::size_t{entry.aes_strength};
  const std::size_t salt_size = key_size / 2;
  // This test also keeps the subtraction for left from wrapping. At strength 1 an entry needs at
  // least 8 + 2 + 10 = 20 bytes.
  if (entry.compressed < salt_size + kVerifierSize + kCodeSize) return false;
  std::vector<std::byte> salt(salt_size);
  auto got = read_exact_at(stream, entry.data, salt);
  if (!got || !*got) return got;
  // The derived bytes are the cipher key, then the authentication key, then the verifier.
  std::vector<unsigned char> keys(2 * key_size + kVerifierSize);
  if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()),
                             reinterpret_cast<const unsigned char*>(salt.data()),
                             static_cast<int>(salt.size()), kRounds, static_cast<int>(keys.size()),
                             keys.data()) != 1) {
    return false;
  }
  std::unique_ptr<EVP_MAC, FreeMac> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
  if (!mac) return false;
  std::unique_ptr<EVP_MAC_CTX, FreeMacContext> context(EVP_MAC_CTX_new(mac.get()));
  // OpenSSL's parameter takes a pointer to non-const char, hence an array; the length 0 makes it
  // measure the string.
  char digest_name[] = "SHA1";
  const std::array params{OSSL_PARAM_construct_utf8_string("digest", digest_name, 0),
                          OSSL_PARAM_construct_end()};
  const bool started =
      context && EVP_MAC_init(context.get(), keys.data() + key_size, key_size, params.data()) == 1;
  // The wipe has to follow EVP_MAC_init, which reads the key from here, and it comes before the
  // test so that a failed start is covered too.
  OPENSSL_cleanse(keys.data(), keys.size());
  if (!started) return false;
  std::uint64_t left = entry.compressed - salt_size - kVerifierSize - kCodeSize;
  stream.seek(static_cast<std::int64_t>(entry.data + salt_size + kVerifierSize),
              volumes::Whence::Start);
  std::vector<std::byte> buffer(kChunk);
  while (left > 0) {
    const std::span<std::byte> into(buffer.data(), std::min<std::uint64_t>(left, buffer.size()));
    // Each round reads on from where the last one ended, so this relies on read_exact_at leaving
    // the position just past the bytes it read.
    got = read_exact_at(stream, stream.position(), into);
    if (!got || !*got) return got;
    if (EVP_MAC_update(context.get(), reinterpret_cast<const unsigned char*>(into.data()),
                       into.size()) != 1) {
      return false;
    }
    left -= into.size();
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> computed{};
  std::size_t computed_size = 0;
  // SHA-1 yields 20 bytes, of which the entry stores only the first 10.
  if (EVP_MAC_final(context.get(), computed.data(), &computed_size, computed.size()) != 1 ||
      computed_size < kCodeSize) {
    return false;
  }
  std::array<std::byte, kCodeSize> stored{};
  // With data at 100, a compressed size of 50 and strength 1, the encrypted bytes are 110 to 139
  // and the code starts at 140.
  got = read_exact_at(stream, entry.data + entry.compressed - kCodeSize, stored);
  if (!got || !*got) return got;
  // CRYPTO_memcmp takes the same time wherever the bytes differ.
  return CRYPTO_memcmp(computed.data(), stored.data(), kCodeSize) == 0;
}

}  // namespace

kiln_os::IoResult<bool> auth_code_matches(Stream& stream, const EntryLayout& entry,
                                          std::string_view password) {
  // The ZIP library reads the same stream and finds it where it left it.
  const std::uint64_t was = stream.position();
  auto matches = check(stream, entry, password);
  // This runs for errors and mismatches as well, since check returns here in every case.
  stream.seek(static_cast<std::int64_t>(was), volumes::Whence::Start);
  return matches;
}

}  // namespace jvr_extract::zip_fmt
