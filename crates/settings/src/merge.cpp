// Merging the options window's changes into the live settings.
#include <spdlog/spdlog.h>

#include <optional>

#include "skerrydownloadmanager/secrets/prepared.hpp"
#include "skerrydownloadmanager/settings/json.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::settings {
namespace {

const nlohmann::json* account_with(const nlohmann::json& accounts, const nlohmann::json& id) {
  for (const nlohmann::json& a : accounts)
    if (a.is_object() && a.contains("id") && a["id"] == id) return &a;
  return nullptr;
}

// The accounts merged one by one: an account the window left as it was keeps its live form (a
// token renewed meanwhile), one it changed or added takes the window's, one it removed goes,
// and one added elsewhere stays. Lists without ids are merged whole.
std::optional<nlohmann::json> merged_accounts(const nlohmann::json& live,
                                              const nlohmann::json& before,
                                              const nlohmann::json& after) {
  if (!live.is_array() || !before.is_array() || !after.is_array()) return std::nullopt;
  for (const nlohmann::json* list : {&live, &before, &after})
    for (const nlohmann::json& a : *list)
      if (!a.is_object() || !a.contains("id")) return std::nullopt;
  nlohmann::json out = nlohmann::json::array();
  for (const nlohmann::json& edited : after) {
    const nlohmann::json* was = account_with(before, edited["id"]);
    const nlohmann::json* now = account_with(live, edited["id"]);
    if (was && *was == edited)
      if (now) out.push_back(*now);  // gone from the live list meanwhile: stays gone
    if (!was || *was != edited) out.push_back(edited);
  }
  for (const nlohmann::json& a : live)
    if (!account_with(before, a["id"]) && !account_with(after, a["id"])) out.push_back(a);
  return out;
}

}  // namespace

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
    if (was != before.end() && *was == value) continue;
    if (key == "debrid_accounts" && was != before.end())
      if (auto accounts = merged_accounts(merged[key], *was, value)) {
        merged[key] = std::move(*accounts);
        continue;
      }
    merged[key] = value;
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
