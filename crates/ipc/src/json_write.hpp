#pragma once
// Shared pieces of the JSON writers of this component.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace jvr_ipc::detail {

using Out = nlohmann::ordered_json;

inline Out text_or_null(const std::optional<std::string>& s) {
  return s ? Out(*s) : Out(nullptr);
}
inline Out number_or_null(const std::optional<std::uint64_t>& n) {
  return n ? Out(*n) : Out(nullptr);
}

// Compact text: no spaces, non-ASCII written as UTF-8; fails for text that is not UTF-8.
inline std::expected<std::string, std::string> compact(const Out& o) {
  try {
    return o.dump(-1, ' ', false, Out::error_handler_t::strict);
  } catch (const std::exception& ex) {
    return std::unexpected(std::string(ex.what()));
  }
}

}  // namespace jvr_ipc::detail
