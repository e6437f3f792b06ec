#pragma once
// Where each browser looks for native-messaging hosts, shared by the host's own registration
// and the GUI program's checks; and what the registrations found there lead to.

#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "jvr_browser/browser_holder.hpp"

namespace jvr_browser::browsers {

// The host's reverse-domain name; a registration is "<folder>/<name>.json".
inline constexpr std::string_view kHostName = "com.skerrydownloadmanager.nmhost";

// One browser's folders: it counts as installed when its profile root exists.
struct BrowserHosts {
  std::string_view name;
  bool firefox = false;
  std::string_view user_root;      // under $HOME
  std::string_view user_hosts;     // under $HOME
  std::string_view machine_root;   // absolute; empty: no machine-wide folder known
  std::string_view machine_hosts;  // absolute
};

// In this order, which decides which problem is told first.
inline constexpr BrowserHosts kBrowsers[] = {
    {"Google Chrome", false, ".config/google-chrome", ".config/google-chrome/NativeMessagingHosts",
     "/etc/opt/chrome", "/etc/opt/chrome/native-messaging-hosts"},
    {"Chromium", false, ".config/chromium", ".config/chromium/NativeMessagingHosts",
     "/etc/chromium", "/etc/chromium/native-messaging-hosts"},
    {"Microsoft Edge", false, ".config/microsoft-edge",
     ".config/microsoft-edge/NativeMessagingHosts", "/etc/opt/edge",
     "/etc/opt/edge/native-messaging-hosts"},
    {"Brave", false, ".config/BraveSoftware/Brave-Browser",
     ".config/BraveSoftware/Brave-Browser/NativeMessagingHosts", "", ""},
    {"Vivaldi", false, ".config/vivaldi", ".config/vivaldi/NativeMessagingHosts", "", ""},
    {"Mozilla Firefox", true, ".mozilla", ".mozilla/native-messaging-hosts", "/usr/lib/mozilla",
     "/usr/lib/mozilla/native-messaging-hosts"},
};

// One browser's registrations: the user's, then the computer's second.
struct HostRow {
  std::optional<Holder> user;
  std::optional<Holder> machine;

  // The user's registration hides the computer's.
  const std::optional<Holder>& effective() const { return user ? user : machine; }
};

// Every row of kBrowsers in order; `machine_base` is prefixed to the system folders (empty in
// use, a fixture folder in tests).
std::vector<HostRow> host_holders(const std::filesystem::path& home,
                                  const std::filesystem::path& machine_base = {});
// The same for $HOME.
std::vector<HostRow> host_holders();

struct Working {
  bool operator==(const Working&) const = default;
};
struct Nothing {
  bool operator==(const Nothing&) const = default;
};
struct HostMissing {
  std::filesystem::path program;
  bool operator==(const HostMissing&) const = default;
};
struct CopyGone {
  std::filesystem::path manifest;
  bool operator==(const CopyGone&) const = default;
};
using Registration = std::variant<Working, Nothing, HostMissing, CopyGone>;

// The first broken row decides; otherwise Working when any row leads to a host.
Registration registration(const std::vector<HostRow>& rows);

}  // namespace jvr_browser::browsers
