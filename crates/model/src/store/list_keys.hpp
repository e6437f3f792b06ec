#pragma once
// The top object's keys, in the order written.

#include "kiln_json/fields.hpp"

namespace skerrydownloadmanager::store {

enum class ListKey : std::uint8_t { version, next_id, items, columns, settings, queues };
inline constexpr kiln_json::Keys<6> kListKeys{
    {"version", "next_id", "items", "columns", "settings", "queues"}};

}  // namespace skerrydownloadmanager::store
