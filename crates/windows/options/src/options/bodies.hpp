#pragma once
// The bodies of the options window's small windows that live in files of their own or beside
// their pages.

#include <optional>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"
#include "skerrydownloadmanager/options/options.hpp"

namespace skerrydownloadmanager::options {

// The DNS settings window.
dialogs::Code dns_body(tk::Ui& ui, float width, tk::Pos2 o, DnsEdit& d);
dialogs::Code account_body(tk::Ui& ui, float width, tk::Pos2 o, sub::Account& d);
// The account the window signed in to the service it shows, id 0; none while it has not.
std::optional<settings::DebridAccount> signed_in(const sub::Account& d);
// The integration test; `set_up` is raised when "Set it up" was clicked.
dialogs::Code test_body(tk::Ui& ui, float width, tk::Pos2 o, const sub::Test& d, bool& set_up);
// The test window's height for its lines.
float test_height(const sub::Test& d);

}  // namespace skerrydownloadmanager::options
