// Merging the options window's changes into the live settings.
#include <spdlog/spdlog.h>

#include "skerrydownloadmanager/secrets/prepared.hpp"
#include "skerrydownloadmanager/settings/json.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::settings {

void Settings::merge_changes(Settings& live, const Settings& snapshot, const Settings& edited) {
  // Secrets are compared as they stand in memory: sealed afresh, every non-empty secret would
  // differ each time, and the window's copy would undo a sign-in refreshed while it was open.
  const secrets::prepared::Reset plain;
  nlohmann::json merged = write(live);
  const nlohmann::json before = write(snapshot);
  const nlohmann::json after = write(edited);
  if (!merged.is_object() || !before.is_object() || !after.is_object()) return;

  for (const auto& [key, value] : after.items()) {
    const auto was = before.find(key);
    if (was == before.end() || *was != value) merged[key] = value;
  }
  auto read_back = read(merged);
  if (!read_back) {
    spdlog::warn(
        "settings: the merged options can't be read ({}); the options window's copy "
        "is taken whole",
        read_back.error());
    live = edited;
    return;
  }
  live = std::move(*read_back);
}

}  // namespace skerrydownloadmanager::settings
