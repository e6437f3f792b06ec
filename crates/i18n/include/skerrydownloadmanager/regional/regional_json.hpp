#pragma once
// The settings block "regional" in the list file.

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "skerrydownloadmanager/regional/regional.hpp"

namespace skerrydownloadmanager::regional {

// {"custom", "order", "clock24", "week_start"}, always all four.
nlohmann::ordered_json to_json(const Regional& block);

// The object form, or the four values as an array; a missing value takes the system's
// (`custom` false).
std::expected<Regional, std::string> from_json(const nlohmann::json& value);

}  // namespace skerrydownloadmanager::regional
