/*
 * Chooses the sentence by what the fault holds: a service's own fault is worded with the service's
 * name, anything else reads as unsupported.
 */
#include "skerrydownloadmanager/debrid/fault_text.hpp"

#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::debrid {

std::string fault_text(jvr_debrid::ServiceKind service, const jvr_debrid::Fault& fault) {
  if (const auto* served = fault.fault()) {
    return errors::service(jvr_debrid::display_name(service), *served);
  }
  return std::string(i18n::t("not supported by this service"));
}

}  // namespace skerrydownloadmanager::debrid
