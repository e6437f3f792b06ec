/*
 * Looks the address up in the shared registry at each call, so the label and the unlocker follow
 * the host lists as they stand then.
 */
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

std::shared_ptr<const jvr_engine::unlock::Unlocker> Route::unlocker(
    const jvr_engine::url::Url& address, bool direct) const {
  if (direct || !on) return nullptr;
  if (debrid.account_for(address)) return debrid.unlocker_for(address);
  // Comes after the lookup, so an address that an account already takes doesn't wait for the
  // remaining lists.
  if (debrid.hosts_pending()) return debrid.awaiting_unlocker();
  return nullptr;
}

}  // namespace skerrydownloadmanager::debrid
