#pragma once
// Walking parsed JSON-LD for video objects. Kept out of the public header for nlohmann/json.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kiln_json/json_read.hpp"

namespace jvr_engine::html::detail {

using JsonValue = kiln_json::Value;

// A video object and whether it was found as a main entity.
using VideoObject = std::pair<const JsonValue*, bool>;

// Appends each video object inside the value. Values nested deeper than the reader's cap are
// not looked at, so a hand-built value cannot exhaust the stack.
void video_objects(const JsonValue& value, bool main, std::vector<VideoObject>& found);

// The link text a value stands for: a string, an object's "@id" or "url", an array's first
// usable element.
std::optional<std::string> link_of(const JsonValue& value);

}  // namespace jvr_engine::html::detail
