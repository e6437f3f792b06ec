#pragma once
// The bodies of the options window's small windows that live in files of their own.

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"
#include "skerrydownloadmanager/options/options.hpp"

namespace skerrydownloadmanager::options {

// The DNS settings window.
dialogs::Code dns_body(tk::Ui& ui, float width, tk::Pos2 o, DnsEdit& d);

}  // namespace skerrydownloadmanager::options
