#pragma once
// Hands the video helpers the settings they read.

#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::settings {

// The browser-cookie and chapter choices, for the video helpers; each replaced only when it
// differs.
void share_video_settings(const Settings& settings);

}  // namespace skerrydownloadmanager::settings
