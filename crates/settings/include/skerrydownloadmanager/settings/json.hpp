#pragma once
// The settings record as the `settings` object of the list file.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kiln_json/json_read.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::settings {

template <class T>
using Result = std::expected<T, std::string>;

// Reads an object (keys by name, unknown ones skipped, missing ones from the defaults) or an
// array (the members in order, missing trailing ones from the defaults).
Result<Settings> read(const nlohmann::json& value);
// The same from JSON text; a key given twice fails.
Result<Settings> read_text(std::string_view text);
// The keys in declaration order; the read-only key and unset snooze and window-system keys are
// left out.
nlohmann::ordered_json write(const Settings& settings);

// Which keys of a `settings` object the strict parser should build, for readers that parse
// the whole list file: unknown keys are then skipped whole, even when given twice. A shape
// applies to the elements of an array too, so it suits the object form only; a reader that
// may meet the array form parses that value with Shape::any().
const kiln_json::Shape& object_shape();

}  // namespace skerrydownloadmanager::settings
