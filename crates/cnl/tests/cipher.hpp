#pragma once
// What a Click'n'Load page posts: the links encrypted with AES-128-CBC, the key as its IV, the
// last block filled with zero bytes, in base64.
#include <openssl/evp.h>

#include <memory>
#include <string>

#include "kiln_text/base64.hpp"
#include "kiln_text/hex.hpp"

namespace cnl_test {

inline std::string encrypt(std::string plain, const std::string& hex_key) {
  const auto key = *kiln_text::bytes_from_hex(hex_key);
  plain.resize((plain.size() + 15) / 16 * 16, '\0');
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), key.data());
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string out(plain.size() + 16, '\0');
  int written = 0;
  int last = 0;
  auto* to = reinterpret_cast<unsigned char*>(out.data());
  EVP_EncryptUpdate(ctx.get(), to, &written, reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(ctx.get(), to + written, &last);
  out.resize(static_cast<std::size_t>(written + last));
  return kiln_text::base64_encode(out);
}

}  // namespace cnl_test
