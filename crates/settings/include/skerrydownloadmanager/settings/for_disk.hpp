#pragma once
// The settings as the list file stores them: every secret sealed or referenced.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skerrydownloadmanager/secrets/vault.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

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

// One write of the list file: the settings and the downloads' own logins sealed together, so
// that the vault learns every keychain entry the file refers to. Settings::for_disk is one of
// these around the settings alone.
class ListSealing {
 public:
  explicit ListSealing(secrets::Vault& vault);
  ~ListSealing();  // finishes, when finish was not called
  ListSealing(const ListSealing&) = delete;
  ListSealing& operator=(const ListSealing&) = delete;

  ForDisk settings(const Settings& settings);
  // The stored text of a download's own password (the one taken out of its address): sealed
  // or a keychain reference, never plain; none when it cannot be sealed, and then the file
  // goes without it.
  std::optional<std::string> item_password(std::uint64_t id, std::string_view user,
                                           const std::string& password);
  // Hands the vault the entries this write refers to and wakes it when it queued any.
  void finish();

 private:
  secrets::Vault::Batch batch_;
  bool finished_ = false;
};

// The keychain key of a site login: "login/" and 16 hex digits of its pattern and user.
std::string login_key(std::string_view site, std::string_view user);

}  // namespace skerrydownloadmanager::settings
