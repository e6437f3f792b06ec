#pragma once
// The Torrent settings window: sharing and its stop rules, the handler of magnet links and
// .torrent files, the network switches, the upload limit and the blocklist address. OK yields
// a `TorrentChoice` that the dialog pass writes into the settings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::torrentdlg {

struct TorrentChoice {
  std::string blocklist;
  std::uint16_t port = 0;
  bool incoming = false, upnp = false, dht = false, lsd = false, proxy = false, stop_idle = false;
  bool upload_on = false, ratio_on = false, minutes_on = false, keep_sharing = false;
  bool handler = false;
  std::uint64_t upload_kb = 1;
  std::uint32_t ratio = 200;
  std::uint32_t minutes = 1;
  bool operator==(const TorrentChoice&) const = default;
};

// The boxes' texts as the choice reads them.
std::uint16_t port_of(std::string_view text);
std::uint64_t upload_of(std::string_view text);
std::uint32_t ratio_of(std::string_view text);
std::uint32_t minutes_of(std::string_view text);
// The ratio in hundredths as its box shows it: 2 for 200, 1.5 for 150.
std::string ratio_text(std::uint32_t hundredths);

// What writing a choice changed that the controller has to carry out.
struct Applied {
  std::optional<bool> share;    // sharing is to be applied again, with this keep flag
  std::optional<bool> handler;  // the handler choice changed to this
};
Applied apply_choice(settings::Settings& s, const TorrentChoice& c);

struct TorrentSettings {
  std::string blocklist;
  bool incoming = false, upnp = false, dht = false, lsd = false, proxy = false, stop_idle = false;
  bool keep_sharing = false, handler = false, upload_on = false, ratio_on = false,
       minutes_on = false;
  bool has_socks5 = false;
  std::string port, upload, ratio, minutes;

  static TorrentSettings make(const settings::Settings& s);
  TorrentChoice choice() const;
  dialogs::Outcome<TorrentChoice> show(tk::Ui& main);
};

}  // namespace skerrydownloadmanager::torrentdlg
