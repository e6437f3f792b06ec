#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jvr_ipc/capture.hpp"

namespace jvr_ipc::capture {

// The native-messaging host's copy of the user's capture choices, kept by the GUI program under
// these names in the settings of downloads.json. The names and JSON forms are shared by the two
// programs and must not change.
struct CaptureRules {
  bool advanced_integration = true;
  // (browser name, ticked); a browser not listed is captured.
  std::vector<std::pair<std::string, bool>> browsers;
  std::string auto_types = std::string(DEFAULT_TYPES);
  std::string excluded_sites = std::string(DEFAULT_EXCLUDED_SITES);
  std::vector<std::string> excluded_addresses;
  bool video_panel = true;
  std::string video_panel_sites;
  bool capture_opened = true;
  std::uint64_t capture_min_kb = 0;     // KiB; 0 turns the size test off
  std::optional<bool> torrent_handler;  // only false leaves .torrent downloads to the browser

  bool operator==(const CaptureRules&) const = default;
};

}  // namespace jvr_ipc::capture
