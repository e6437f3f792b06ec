#include "store/kept_json.hpp"

#include "jvr_ipc/json_read.hpp"
#include "skerrydownloadmanager/settings/json.hpp"

namespace skerrydownloadmanager::store {

bool read_kept_object(json::Reader& r, KeptJson& out) {
  if (r.peek() != json::Kind::Object) return r.ok() && r.wrong_type("an object");
  std::string_view raw;
  if (!r.raw(raw)) return false;
  // The strict reader refuses duplicate keys at every depth; the ordered tree keeps the order.
  if (auto strict = jvr_ipc::json::parse(raw); !strict) return r.fail(strict.error());
  try {
    out.value = nlohmann::ordered_json::parse(raw);
  } catch (const std::exception& e) {
    return r.fail(e.what());
  }
  return true;
}

void write_kept(json::Writer& w, const KeptJson& kept) {
  try {
    w.pretty(kept.value.dump(2));
  } catch (const std::exception& e) {
    w.fail(e.what());
  }
}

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
