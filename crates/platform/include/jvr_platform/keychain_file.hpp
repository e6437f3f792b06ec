#pragma once
// The stand-in for the system's credential store: one file in the user's seal folder that
// holds every entry (name → user, secret), the whole file sealed for the user.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_platform/user_seal.hpp"

namespace jvr_platform {

// Why the store failed; `missing` when there is no folder for it at all.
struct KeychainError {
  bool missing = false;
  std::string text;
};

template <class T>
using KeychainResult = std::expected<T, KeychainError>;

class KeychainFile {
 public:
  // "keychain.sealed" beside the seal's key.
  explicit KeychainFile(UserSeal seal);

  KeychainResult<std::optional<std::string>> read(std::string_view name) const;
  // Creates or replaces the entry.
  KeychainResult<void> write(std::string_view name, std::string_view user,
                             std::string_view secret) const;
  // A missing entry counts as removed.
  KeychainResult<void> remove(std::string_view name) const;
  // Every entry name that begins with the prefix, in name order.
  KeychainResult<std::vector<std::string>> names(std::string_view prefix) const;

 private:
  UserSeal seal_;
};

}  // namespace jvr_platform
