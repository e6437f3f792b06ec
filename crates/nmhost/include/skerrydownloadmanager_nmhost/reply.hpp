#pragma once
// The host's one answer per message.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_ipc/api.hpp"

namespace skerrydownloadmanager_nmhost {

// Words of Reply::why.
namespace why {
inline constexpr char kRefused[] = "refused";
inline constexpr char kOptions[] = "options";
inline constexpr char kTooLarge[] = "too-large";
inline constexpr char kNotRunning[] = "not-running";
}  // namespace why

// Written as compact JSON with the keys in member order; absent members are left out.
struct Reply {
  bool ok = false;
  std::optional<std::string> error;
  std::optional<std::string> why;
  std::optional<std::string> version;
  std::optional<std::string> types;
  std::optional<bool> capture;
  std::optional<std::string> excluded_sites;
  std::optional<std::vector<std::string>> excluded_addresses;
  std::optional<bool> opened;
  std::optional<std::uint64_t> min_kb;
  std::optional<std::string> capture_off;
  std::optional<bool> torrents;
  std::optional<std::string> declined;
  std::optional<bool> video_lookup;
  std::optional<jvr_ipc::api::VideoLookupAnswer> lookup;

  static Reply failed(std::string_view why, std::string_view error);

  bool operator==(const Reply&) const = default;
};

// {"ok":true}
Reply done();
// {"ok":true,"lookup":…}
Reply lookup(jvr_ipc::api::VideoLookupAnswer answer);

// The compact JSON text; fails only for texts that are not UTF-8.
std::expected<std::string, std::string> encode(const Reply& reply);

}  // namespace skerrydownloadmanager_nmhost
