#pragma once
// Reading and writing of the kept member `settings` until its record exists.

#include "kiln_json/reader.hpp"
#include "kiln_json/writer.hpp"
#include "skerrydownloadmanager/store/settings_member.hpp"

namespace skerrydownloadmanager::store {

bool read_settings(kiln_json::Reader& r, SettingsRecord& out);
void write_settings(kiln_json::Writer& w, const SettingsRecord& settings);

}  // namespace skerrydownloadmanager::store
