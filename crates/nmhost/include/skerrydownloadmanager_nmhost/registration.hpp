#pragma once
// Registering the host with the installed browsers: a manifest file in each browser's folder
// of native-messaging hosts names this program.

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_browser/browser_holder.hpp"
#include "jvr_browser/host_folders.hpp"

namespace skerrydownloadmanager_nmhost {

using jvr_browser::browsers::BrowserHosts;
using jvr_browser::browsers::kBrowsers;

// Where the registrations go: the user's home folder, or the computer's folders.
struct Places {
  std::filesystem::path home;
  bool machine = false;
  // Prefixed to the machine-wide folders (empty in use; tests point it elsewhere).
  std::filesystem::path machine_base;

  // The browser's manifest file, or none when the browser is not installed there.
  std::optional<std::filesystem::path> manifest_of(const BrowserHosts& browser) const;
  std::optional<std::filesystem::path> installed_root(const BrowserHosts& browser) const;
};

// The manifest's JSON text for the program: pretty, keys in alphabetical order.
std::string manifest_text(const std::filesystem::path& program, bool firefox);
// Writes the manifest unless the file already holds an equal object.
std::expected<void, std::string> own_manifest(const std::filesystem::path& file,
                                              const std::filesystem::path& program, bool firefox);

// Refusals before anything is written.
std::optional<std::string> portable_refused();
std::optional<std::string> temporary_refused(const std::filesystem::path& program);

// The modes: report lines on success, the failure text otherwise.
using Lines = std::vector<std::string>;
std::expected<Lines, std::string> register_hosts(const Places& places,
                                                 const std::filesystem::path& program);
std::expected<Lines, std::string> unregister_hosts(const Places& places);
std::expected<Lines, std::string> repair_hosts(const Places& user, const Places& machine,
                                               const std::filesystem::path& program);

// Some(ManifestGone("…")) or None, as the repair report shows a state.
std::string debug_form(const std::optional<jvr_browser::browsers::Holder>& state);

}  // namespace skerrydownloadmanager_nmhost
