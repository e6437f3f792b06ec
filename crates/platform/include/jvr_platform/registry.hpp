#pragma once
// The program's key/value store of system-wide choices (what an installer leaves, the
// attachment policy): named values under key paths, kept in "registry.json" in the data folder.
// Reads answer "absent" on any failure; single failed writes are passed over.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace jvr_platform {

inline constexpr const char* kRegistryFile = "registry.json";
// The installer's values ("InstallLanguage", "InstallTorrents").
inline constexpr std::string_view kInstallerKey = "Software\\SkerryDownloadManager";
// "SaveZoneInformation": 1 tells programs not to keep where files came from.
inline constexpr std::string_view kAttachmentsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Attachments";

class Registry {
 public:
  explicit Registry(std::filesystem::path file) : file_(std::move(file)) {}
  // The store in the data folder; none without a data folder.
  static std::optional<Registry> user();

  std::optional<std::string> string(std::string_view key, std::string_view name) const;
  std::optional<std::uint32_t> dword(std::string_view key, std::string_view name) const;
  void set_string(std::string_view key, std::string_view name, std::string_view value) const;
  void set_dword(std::string_view key, std::string_view name, std::uint32_t value) const;
  // Whether the value was there.
  bool erase(std::string_view key, std::string_view name) const;

 private:
  std::filesystem::path file_;
};

}  // namespace jvr_platform
