/*
 * Maps each service to its two names by array position and finds a service again by scanning the
 * stored names.
 */
#include "jvr_debrid/service_kind.hpp"

#include <array>

namespace jvr_debrid {
namespace {

// In ServiceKind's order: TorBox is 3, so its name sits at index 3 here and in kDisplay.
constexpr std::array<std::string_view, kServiceCount> kStored = {
    "RealDebrid", "AllDebrid", "Premiumize", "TorBox", "MegaDebrid"};
constexpr std::array<std::string_view, kServiceCount> kDisplay = {
    "Real-Debrid", "AllDebrid", "Premiumize", "TorBox", "Mega-Debrid"};

}  // namespace

std::string_view stored_name(ServiceKind kind) {
  return kStored[index_of(kind)];
}

std::string_view display_name(ServiceKind kind) {
  return kDisplay[index_of(kind)];
}

std::optional<ServiceKind> kind_named(std::string_view stored) {
  for (std::size_t i = 0; i < kStored.size(); ++i) {
    if (kStored[i] == stored) return static_cast<ServiceKind>(i);
  }
  return std::nullopt;
}

}  // namespace jvr_debrid
