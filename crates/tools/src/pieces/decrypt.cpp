/*
 * Decrypts AES-128-CBC in chunks of whatever size and strips the padding at the end. update feeds
 * the cipher and passes plain text on except for the last 16 bytes, which finish trims, since only
 * then is the last block known.
 */
#include "decrypt.hpp"

#include <openssl/evp.h>

namespace jvr_tools::pieces {

struct Decryptor::Ctx {
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  ~Ctx() { EVP_CIPHER_CTX_free(cipher); }
};

Decryptor::Decryptor(const KeyBytes& key, const std::array<std::uint8_t, 16>& iv)
    : ctx_(std::make_unique<Ctx>()) {
  ok_ = ctx_->cipher != nullptr &&
        EVP_DecryptInit_ex(ctx_->cipher, EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx_->cipher, 0) == 1;
}

Decryptor::~Decryptor() = default;

bool Decryptor::update(std::span<const std::uint8_t> data, std::string& out) {
  if (!ok_) return false;
  if (data.empty()) return true;
  total_ += data.size();
  // The cipher may release bytes kept from an earlier call, so the output can exceed this input by
  // up to a block.
  std::string plain(data.size() + 16, '\0');
  int written = 0;
  if (EVP_DecryptUpdate(ctx_->cipher, reinterpret_cast<unsigned char*>(plain.data()), &written,
                        data.data(), static_cast<int>(data.size())) != 1) {
    ok_ = false;
    return false;
  }
  plain.resize(static_cast<std::size_t>(written));
  held_ += plain;
  // With 48 bytes held, 32 go out and 16 stay.
  if (held_.size() > 16) {
    out.append(held_, 0, held_.size() - 16);
    held_.erase(0, held_.size() - 16);
  }
  return true;
}

bool Decryptor::finish(std::string& out) {
  if (!ok_ || total_ == 0 || total_ % 16 != 0 || held_.size() != 16) return false;
  const auto last = static_cast<std::uint8_t>(held_.back());
  // A final byte of 4 leaves 12 bytes and 16 leaves none; a value outside 1 to 16 keeps the block
  // whole.
  if (last >= 1 && last <= 16) held_.resize(16 - last);
  out += held_;
  held_.clear();
  return true;
}

std::optional<std::string> decrypt(const KeyBytes& key, const std::array<std::uint8_t, 16>& iv,
                                   std::span<const std::uint8_t> data) {
  Decryptor decryptor(key, iv);
  std::string out;
  if (!decryptor.update(data, out) || !decryptor.finish(out)) return std::nullopt;
  return out;
}

}  // namespace jvr_tools::pieces
