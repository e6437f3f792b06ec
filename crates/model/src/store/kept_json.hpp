#pragma once
// Reading and writing of the kept members (`settings` until its record exists, `columns`
// until the list view's layout record exists).

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "skerrydownloadmanager/store/kept.hpp"
#include "skerrydownloadmanager/store/settings_member.hpp"

namespace skerrydownloadmanager::store {

// An object read strictly (duplicate keys refused) and kept in its order.
bool read_kept_object(json::Reader& r, KeptJson& out);
void write_kept(json::Writer& w, const KeptJson& kept);

bool read_settings(json::Reader& r, SettingsRecord& out);
void write_settings(json::Writer& w, const SettingsRecord& settings);

}  // namespace skerrydownloadmanager::store
