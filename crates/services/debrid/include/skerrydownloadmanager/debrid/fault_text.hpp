#pragma once
// The sentence the user reads for a debrid failure.

#include <string>

#include "jvr_debrid/fault.hpp"
#include "jvr_debrid/service_kind.hpp"

namespace skerrydownloadmanager::debrid {

// Translated: "not supported by this service", or the service fault's sentence with the
// service's name filled in.
std::string fault_text(jvr_debrid::ServiceKind service, const jvr_debrid::Fault& fault);

}  // namespace skerrydownloadmanager::debrid
