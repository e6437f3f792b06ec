#pragma once
// AES-128-CBC of HLS pieces, block by block as the bytes arrive. The cipher removes no padding:
// the last block's final byte says how many bytes to drop, as HLS encoders write it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace jvr_tools::pieces {

using KeyBytes = std::array<std::uint8_t, 16>;

class Decryptor {
 public:
  Decryptor(const KeyBytes& key, const std::array<std::uint8_t, 16>& iv);
  ~Decryptor();
  Decryptor(const Decryptor&) = delete;
  Decryptor& operator=(const Decryptor&) = delete;

  // Appends the plain text of the bytes so far, the last block held back until finish().
  bool update(std::span<const std::uint8_t> data, std::string& out);
  // Appends the held block less its padding; false when the cipher text was empty or not whole
  // blocks.
  bool finish(std::string& out);

 private:
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
  std::string held_;
  std::uint64_t total_ = 0;
  bool ok_ = true;
};

// The plain text of a whole piece, or none when it cannot be decrypted.
std::optional<std::string> decrypt(const KeyBytes& key, const std::array<std::uint8_t, 16>& iv,
                                   std::span<const std::uint8_t> data);

}  // namespace jvr_tools::pieces
