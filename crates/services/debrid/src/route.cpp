#include "skerrydownloadmanager/debrid/route.hpp"

#include "kiln_i18n/bidi.hpp"

namespace skerrydownloadmanager::debrid {

std::optional<std::string> Route::through(const jvr_engine::url::Url& address) const {
  if (!on) return std::nullopt;
  const auto named = debrid.account_for(address);
  if (!named) return std::nullopt;
  std::string label(jvr_debrid::display_name(named->service));
  if (!accounts) return label;
  for (const auto& [id, user] : *accounts) {
    if (id != named->id) continue;
    if (!user.empty()) label += " (" + kiln_i18n::wrap(U'\u2066', user) + ")";
    break;
  }
  return label;
}

std::shared_ptr<jvr_debrid::AccountUnlocker> Route::unlocker(const jvr_engine::url::Url& address,
                                                             bool direct) const {
  if (direct || !on || !debrid.account_for(address)) return nullptr;
  return debrid.unlocker_for(address);
}

}  // namespace skerrydownloadmanager::debrid
