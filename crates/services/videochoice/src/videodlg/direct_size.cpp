// The size of a direct media address, learned with one probe.
#include "jvr_engine/download/probe.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"

namespace skerrydownloadmanager::videodlg {

// Asks the server once for a media file's size, sending the browser's referrer, origin, cookies
// and user agent along. An address without a host, a failed probe and a standard exception all end
// as no size, so the caller has one case to handle.
std::optional<std::uint64_t> direct_size(jvr_engine::rt::Runtime& runtime, std::string_view address,
                                         const jvr_tools::proc::FromBrowser& context) {
  auto url = jvr_engine::url::Url::parse(address);
  if (!url || url->opaque() || url->host().empty()) return std::nullopt;
  jvr_engine::http::Headers headers;
  const auto add = [&](std::string_view name, const std::optional<std::string>& value) {
    // A value that can't stand in a header is left out and the probe still goes ahead without it.
    if (value && jvr_engine::http::valid_value(*value)) headers.set(name, *value);
  };
  add("Referer", context.referrer);
  add("Origin", context.origin);
  add("Cookie", context.cookie_header);
  auto options = settings::own_net();
  // The browser's agent replaces the configured one for this probe alone, as `options` is a local
  // value.
  if (context.user_agent) {
    options.user_agent = *context.user_agent;
    options.auto_agent = false;
  }
  try {
    auto probed = runtime.block_on(
        jvr_engine::download::probe(std::move(*url), std::move(headers), std::move(options)));
    if (!probed) return std::nullopt;
    return probed->size;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace skerrydownloadmanager::videodlg
