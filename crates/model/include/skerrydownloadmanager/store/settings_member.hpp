#pragma once
// The `settings` member of the list file. Until the settings record exists it is kept as the
// object that was read; this header and src/store/settings_member.cpp are the one place that
// changes when it does.

#include "skerrydownloadmanager/store/kept.hpp"

namespace skerrydownloadmanager::store {

using SettingsRecord = KeptJson;

}  // namespace skerrydownloadmanager::store
