#pragma once
// The five debrid services. Per-service tables index by the kind's number.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace jvr_debrid {

enum class ServiceKind : std::uint8_t { RealDebrid, AllDebrid, Premiumize, TorBox, MegaDebrid };

inline constexpr std::size_t kServiceCount = 5;

constexpr std::size_t index_of(ServiceKind kind) {
  return static_cast<std::size_t>(kind);
}

// The name the settings file keeps ("RealDebrid"); also the kind's debug text.
std::string_view stored_name(ServiceKind kind);
// The name users see ("Real-Debrid"); never translated.
std::string_view display_name(ServiceKind kind);
// The kind of a stored name, compared with case.
std::optional<ServiceKind> kind_named(std::string_view stored);

}  // namespace jvr_debrid
