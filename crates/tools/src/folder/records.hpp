#pragma once
// One Installed record as current.json and programs.json hold it.

#include <nlohmann/json.hpp>
#include <optional>

#include "jvr_tools/installed.hpp"
#include "kiln_json/json_read.hpp"

namespace jvr_tools {

// Both keys required, others ignored.
std::optional<Installed> installed_of(const kiln_json::Value& value);
nlohmann::ordered_json installed_json(const Installed& installed);

}  // namespace jvr_tools
