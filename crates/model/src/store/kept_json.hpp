#pragma once
// Reading and writing of the kept member `settings` until its record exists.

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "skerrydownloadmanager/store/settings_member.hpp"

namespace skerrydownloadmanager::store {

bool read_settings(json::Reader& r, SettingsRecord& out);
void write_settings(json::Writer& w, const SettingsRecord& settings);

}  // namespace skerrydownloadmanager::store
