#include "store/kept_json.hpp"

#include "skerrydownloadmanager/settings/json.hpp"

namespace skerrydownloadmanager::store {

namespace json = kiln_json;

// The object form and the older array form both read; the settings reader refuses duplicate
// keys itself.
bool read_settings(json::Reader& r, SettingsRecord& out) {
  std::string_view raw;
  if (!r.raw(raw)) return false;
  auto read = settings::read_text(raw);
  if (!read) return r.fail(read.error());
  out = std::move(*read);
  return true;
}

void write_settings(json::Writer& w, const SettingsRecord& s) {
  try {
    w.pretty(settings::write(s).dump(2));
  } catch (const std::exception& e) {
    w.fail(e.what());
  }
}

}  // namespace skerrydownloadmanager::store
