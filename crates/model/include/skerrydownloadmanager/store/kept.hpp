#pragma once
// A JSON value of the list file that this program keeps as it was read and writes back
// unchanged, member order included.

#include <string>

#include <nlohmann/json.hpp>

namespace skerrydownloadmanager::store {

struct KeptJson {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();

  bool operator==(const KeptJson&) const = default;
};

}  // namespace skerrydownloadmanager::store
