#include "jvr_engine/net/route.hpp"

namespace jvr_engine::net {

bool Route::Bound::operator==(const Bound& other) const {
  if (binding == other.binding) return true;
  return binding && other.binding && *binding == *other.binding;
}

std::optional<std::string> Route::label() const {
  if (const auto* unavailable = get_if<Unavailable>()) return unavailable->text;
  if (const auto* bound = get_if<Bound>()) {
    if (bound->binding) return bound->binding->label;
  }
  return std::nullopt;
}

}  // namespace jvr_engine::net
