#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace skerrydownloadmanager::themefile::detail {

// A TOML text as a key table: TOML tables become nested tables, dates and times texts.
std::expected<nlohmann::json, std::string> toml_value(std::string_view text);

}  // namespace skerrydownloadmanager::themefile::detail
