#pragma once
// Sealing for the current user, the way Windows data protection seals for one account: the
// bytes are encrypted with AES-256-GCM under a key of this user's that lies outside the data
// folder, so a copy of a sealed text on another account or computer cannot be opened.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace jvr_platform {

using SealResult = std::expected<std::vector<std::uint8_t>, std::string>;

// The user's folder for the key and the keychain file: $JVR_TEST_SEAL_DIR when set (tests),
// else $XDG_CONFIG_HOME/skerrydownloadmanager, else ~/.config/skerrydownloadmanager.
std::optional<std::filesystem::path> seal_folder();

class UserSeal {
 public:
  // The key is the file "seal.key" (32 bytes, mode 0600) in the folder, made on the first seal.
  explicit UserSeal(std::filesystem::path folder);
  // The seal of seal_folder(); one that always fails when there is no such folder.
  static UserSeal standard();

  // A version byte, the 12-byte nonce, the cipher text and the 16-byte tag.
  SealResult seal(std::span<const std::uint8_t> plain) const;
  // Fails when the bytes were sealed under another key, or changed since.
  SealResult open(std::span<const std::uint8_t> sealed) const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace jvr_platform
