#pragma once
// The `settings` member of the list file: the settings record, its secrets sealed on disk.

#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::store {

using SettingsRecord = settings::Settings;

}  // namespace skerrydownloadmanager::store
