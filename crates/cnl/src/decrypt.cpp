/*
 * Turns the two fields of an encrypted post into filtered links. The key comes out of the function
 * text by plain searching, the cipher text is brought back to strict base64, and both go through
 * OpenSSL. What comes out is made valid UTF-8 and passed to the same line filter that plain posts
 * use. A step that fails ends the whole read with no value, while a readable post without usable
 * links gives an empty list.
 */
#include <openssl/evp.h>

#include <array>
#include <memory>

#include "jvr_cnl/cnl.hpp"
#include "jvr_cnl/crypto.hpp"
#include "kiln_text/base64.hpp"
#include "kiln_text/hex.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_cnl {
namespace {

using Key = std::array<std::uint8_t, 16>;

// The text the page's function returns: the quoted text after its first "return".
std::optional<Key> key_of(std::string_view jk) {
  const auto at = jk.find("return");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = jk.substr(at + 6);
  while (const std::size_t space = kiln_text::unicode_space_at(rest, 0))
    rest.remove_prefix(space);
  if (rest.empty() || (rest.front() != '\'' && rest.front() != '"')) return std::nullopt;
  const char quote = rest.front();
  rest.remove_prefix(1);
  // Without a closing quote the find gives npos and the rest of the text is taken; the length test
  // below then decides.
  const std::string_view text = kiln_text::trim_unicode(rest.substr(0, rest.find(quote)));
  // Two hex digits make a byte, so 32 digits give the 16 bytes of an AES-128 key.
  if (text.size() != 32) return std::nullopt;
  const auto bytes = kiln_text::bytes_from_hex(text);
  if (!bytes || bytes->size() != 16) return std::nullopt;
  Key key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

// Standard base64 without its padding, white space anywhere; the unused bits must be zero.
std::optional<std::vector<std::uint8_t>> cipher_of(std::string_view crypted) {
  std::string packed;
  packed.reserve(crypted.size());
  for (std::size_t at = 0; at < crypted.size();) {
    if (const std::size_t space = kiln_text::unicode_space_at(crypted, at)) {
      at += space;
      continue;
    }
    packed.push_back(crypted[at++]);
  }
  while (packed.ends_with('='))
    packed.pop_back();
  // Four characters carry three bytes. One left over holds only 6 bits, less than a byte, so no
  // padding can complete it; two or three left over are filled up again with "=".
  if (packed.size() % 4 == 1) return std::nullopt;
  while (packed.size() % 4 != 0)
    packed.push_back('=');
  auto bytes = kiln_text::base64_decode(packed);
  if (!bytes || bytes->empty() || bytes->size() % 16 != 0) return std::nullopt;
  return bytes;
}

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

std::optional<std::string> aes_cbc(const std::vector<std::uint8_t>& cipher, const Key& key) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
  // Padding is off because the last block is filled with zero bytes, which OpenSSL's own padding
  // check would refuse. Those zeros stay in the result until crypto::lines trims them.
  if (!ctx ||
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), key.data()) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
    return std::nullopt;
  }
  // Leaves a block of room beyond the input for the decryption calls; the resize below cuts it to
  // what was written.
  std::string plain(cipher.size() + 16, '\0');
  int written = 0;
  int last = 0;
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  if (EVP_DecryptUpdate(ctx.get(), out, &written, cipher.data(), static_cast<int>(cipher.size())) !=
          1 ||
      EVP_DecryptFinal_ex(ctx.get(), out + written, &last) != 1) {
    return std::nullopt;
  }
  plain.resize(static_cast<std::size_t>(written + last));
  return plain;
}

}  // namespace

std::optional<std::vector<std::string>> decrypt(std::string_view crypted, std::string_view jk) {
  const auto key = key_of(jk);
  if (!key) return std::nullopt;
  const auto cipher = cipher_of(crypted);
  if (!cipher) return std::nullopt;
  const auto plain = aes_cbc(*cipher, *key);
  if (!plain) return std::nullopt;
  return crypto::lines(kiln_text::lossy_utf8(*plain));
}

}  // namespace jvr_cnl
