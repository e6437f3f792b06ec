/*
 * Builds replies and writes them as compact JSON, with keys in the order they are added. Optional
 * members that are not set leave no key at all, while ok is always written. Text that cannot be
 * encoded comes back as an error value, which lets the message loop send a plain refusal instead.
 */
#include "skerrydownloadmanager_nmhost/reply.hpp"

#include <nlohmann/json.hpp>

#include "jvr_ipc/api_keys.hpp"

namespace skerrydownloadmanager_nmhost {
namespace {

using Out = nlohmann::ordered_json;

template <class T>
void put(Out& o, const char* key, const std::optional<T>& v) {
  // A set value is written even if it is false, 0 or empty; only an unset one is left out.
  if (v) o[key] = *v;
}

}  // namespace

Reply Reply::failed(std::string_view why, std::string_view error) {
  Reply r;
  r.error = std::string(error);
  r.why = std::string(why);
  return r;
}

Reply done() {
  Reply r;
  r.ok = true;
  return r;
}

Reply lookup(jvr_ipc::api::VideoLookupAnswer answer) {
  Reply r = done();
  r.lookup = std::move(answer);
  return r;
}

std::expected<std::string, std::string> encode(const Reply& r) {
  Out o = Out::object();
  o["ok"] = r.ok;
  put(o, "error", r.error);
  put(o, "why", r.why);
  put(o, "version", r.version);
  put(o, "types", r.types);
  put(o, "capture", r.capture);
  put(o, "excludedSites", r.excluded_sites);
  put(o, "excludedAddresses", r.excluded_addresses);
  put(o, "opened", r.opened);
  put(o, "minKb", r.min_kb);
  put(o, "captureOff", r.capture_off);
  put(o, "torrents", r.torrents);
  put(o, "declined", r.declined);
  put(o, "videoLookup", r.video_lookup);
  if (r.lookup) {
    // The channel's writer knows the answer's own omission rules.
    std::string line = jvr_ipc::api::line(*r.lookup);
    // An empty line is the channel writer's sign of failure, so it must be caught before the parse
    // below.
    if (line.empty()) return std::unexpected(std::string("the look-up answer is not UTF-8"));
    Out answer = Out::parse(line);
    // The channel writes an absent token or title as null; the extension gets no such key.
    namespace lookup = jvr_ipc::api::keys::lookup;
    for (const std::string_view key : {lookup::kToken, lookup::kTitle}) {
      // Only these two keys are dropped when null; any other null in the answer is kept.
      if (answer.contains(key) && answer[key].is_null()) answer.erase(key);
    }
    o["lookup"] = std::move(answer);
  }
  try {
    // dump throws when a string is not valid UTF-8, and the handler turns that into the error
    // result.
    return o.dump();
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace skerrydownloadmanager_nmhost
