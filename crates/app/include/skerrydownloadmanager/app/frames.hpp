#pragma once
// Group E of the application state: state that frame steps keep between frames.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/download/proxy.hpp"
#include "jvr_engine/net/route.hpp"
#include "skerrydownloadmanager/app/clock.hpp"
#include "skerrydownloadmanager/app/window_slot.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::dialogs {
struct TurnOffCountdown;
}

namespace skerrydownloadmanager::app {

// Settings a run changes for itself alone (headless mode's). The list file keeps the values
// they had before, unless the run changed them again on purpose.
struct RunOnly {
  struct Keys {
    bool remote_on = false;
    std::uint16_t remote_port = 0;
    std::string remote_listen;
    bool language_asked = false;
    bool show_start_dialog = true;
    bool show_complete = true;

    static Keys of(const settings::Settings& s) {
      return Keys{s.remote_on,      s.remote_port,       s.remote_listen,
                  s.language_asked, s.show_start_dialog, s.show_complete};
    }
  };
  Keys saved;    // as the list file held them
  Keys applied;  // as the run set them
};

// What the debrid registry's accounts and client were made from: the enabled accounts' print
// and the network settings the client is built with.
struct DebridPrint {
  std::uint64_t accounts = 0;
  jvr_engine::download::Proxy proxy;
  jvr_engine::dns::DnsChoice dns;
  jvr_engine::net::Route route;
  bool operator==(const DebridPrint&) const = default;
};

struct Frames {
  Frames();
  ~Frames();

  std::set<std::uint64_t> held;
  std::vector<std::uint64_t> waiting_for_adapter;
  std::set<std::uint64_t> group_finished;
  std::vector<std::pair<std::uint64_t, Clock::time_point>> closing_windows;
  std::uint32_t missed_completions = 0;
  WindowSlot<dialogs::TurnOffCountdown> turn_off;
  // The keychain writes the vault had confirmed at the last look.
  std::uint64_t vault_confirmed = 0;
  std::optional<std::int64_t> last_update_check;
  // When this state was made: the first automatic update check waits a little after it.
  Clock::time_point created = Clock::now();
  // The Updates window is raised once it is shown.
  bool focus_updates = false;
  // What the debrid registry was last handed; none before the first tick.
  std::optional<DebridPrint> debrid_fingerprint;
  std::map<std::string, std::uint64_t> torrent_fetched;
  std::optional<std::uint64_t> torrent_cap;
  Clock::time_point torrent_cap_since;
  double torrent_rate = 0;
  Clock::time_point torrent_rate_since = Clock::now();
  double transfer_rate = 0;
  Clock::time_point transfer_rate_since = Clock::now();
  std::uint64_t transfer_taken = 0;  // the limiter's count at the last transfer update
  // Time since the user's last keyboard or mouse input; none when it cannot be read.
  std::function<std::optional<std::chrono::milliseconds>()> input_age;
  bool headless = false;
  bool skip_duplicate_check = false;
  bool quitting = false;
  std::optional<RunOnly> run_only;
};

}  // namespace skerrydownloadmanager::app
