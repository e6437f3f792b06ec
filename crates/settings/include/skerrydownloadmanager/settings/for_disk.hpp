#pragma once
// The settings as the list file stores them: every secret sealed or referenced.

#include <optional>
#include <string>
#include <vector>

#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::secrets {
class Vault;
}

namespace skerrydownloadmanager::settings {

struct ForDisk {
  // The copy to write with the secrets marked prepared (secrets::prepared::Reset).
  Settings settings;
  // Sign-ins that could not be sealed and were left out of the copy (they stay in memory and
  // the next write tries again), by their descriptions; never their secrets.
  std::vector<std::string> unsaved;

  // The sentence that tells the user, when some sign-in was left out.
  std::optional<std::string> notice() const;
};

// The keychain key of a site login: "login/" and 16 hex digits of its pattern and user.
std::string login_key(std::string_view site, std::string_view user);

}  // namespace skerrydownloadmanager::settings
