#pragma once
// Making the options window's confirmed settings take effect.

#include "skerrydownloadmanager/app/app.hpp"

namespace skerrydownloadmanager::app {

// Installs the merged record (Settings::merge_changes) as the live settings and applies what
// follows from it: categories, regional formats, Click'n'Load sites, the proxy script and the
// speed limits; marks the list for saving.
void apply_options(App& app, settings::Settings merged);

}  // namespace skerrydownloadmanager::app
