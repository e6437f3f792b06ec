#include "store/kept_json.hpp"

#include "jvr_ipc/json_read.hpp"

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

bool read_settings(json::Reader& r, SettingsRecord& out) {
  return read_kept_object(r, out);
}

void write_settings(json::Writer& w, const SettingsRecord& settings) {
  write_kept(w, settings);
}

}  // namespace skerrydownloadmanager::store
