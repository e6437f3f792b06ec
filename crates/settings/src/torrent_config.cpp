#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::settings {

std::optional<jvr_torrent::Config> Settings::torrent_config(
    const std::optional<std::filesystem::path>& torrents_folder) const {
  if (!torrents_folder) return std::nullopt;
  auto config = jvr_torrent::Config::in(*torrents_folder);
  config.incoming = torrent_incoming;
  config.upnp = torrent_upnp;
  if (torrent_port != 0) config.port = torrent_port;
  config.dht = torrent_dht;
  config.lsd = torrent_lsd;
  if (torrent_proxy) {
    // Without the proxy asked for, no session: one without it would show the address.
    config.proxy = socks5_proxy();
    if (!config.proxy) return std::nullopt;
  }
  if (!kiln_text::trim_ascii(torrent_blocklist).empty()) {
    config.blocklist = *torrents_folder / "blocklist.p2p";
  }
  return config;
}

std::optional<std::uint64_t> Settings::torrent_upload_limit() const {
  if (!torrent_upload_on) return std::nullopt;
  return std::max<std::uint64_t>(torrent_upload_kb, 1) * 1024;
}

}  // namespace skerrydownloadmanager::settings
