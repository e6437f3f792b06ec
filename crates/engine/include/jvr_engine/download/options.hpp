#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/agent/automatic.hpp"
#include "jvr_engine/disk/file.hpp"
#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/download/connections.hpp"
#include "jvr_engine/download/proxy.hpp"
#include "jvr_engine/ftp/site_options.hpp"
#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/pin.hpp"
#include "jvr_engine/net/route.hpp"
#include "jvr_engine/rt/clock.hpp"
#include "jvr_engine/unlock/unlocker.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_engine/verify/hash.hpp"

namespace jvr_engine::limiter {
class Limiter;
}
namespace jvr_engine::hosts {
class HostLimits;
}
namespace jvr_engine::slowdisk {
class SlowDisk;
}
namespace jvr_engine::rt {
class DescriptorLease;
}

namespace jvr_engine::download {

using net::Pin;

// Old Internet Explorer's agent: callers that send it want site-specific agents too.
inline constexpr std::string_view kLegacyAgent =
    "Mozilla/5.0 (Windows NT 6.1; Trident/7.0; rv:11.0) like Gecko";

// What one download run needs besides the request; copied freely.
struct Options {
  std::string user_agent = agent::automatic();
  // The run may replace user_agent by a site-specific agent.
  bool auto_agent = true;
  // Sent with one more first request when the server answers 403 to the first.
  std::optional<std::string> retry_agent;
  // Where the browser's own download of the link ended.
  std::optional<url::Url> browser_url;
  std::vector<Pin> pins;
  dns::DnsChoice dns;
  net::Route route;
  std::shared_ptr<const unlock::Unlocker> unlocker;
  Proxy proxy;
  // The global limiter that all runs share.
  std::shared_ptr<limiter::Limiter> limiter;
  std::optional<verify::Hash> checksum;
  // Per-host connection limits learned from servers, shared by the whole process.
  std::shared_ptr<hosts::HostLimits> host_limits;
  // Extra trusted root certificates (DER).
  std::vector<std::vector<std::uint8_t>> roots;
  // With a body the address is asked with POST, never unlocked and never capped.
  std::optional<std::vector<std::uint8_t>> post;
  // Called on a blocking worker with the part file's path once it exists and before it is
  // pre-sized; empty: none.
  std::function<void(const std::filesystem::path&)> mark_hook;
  std::optional<std::string> expected_type;
  std::optional<std::string> suggested_name;
  // A title that replaces a file name saying nothing; no caller of this program sets it.
  std::optional<std::string> title;
  std::shared_ptr<slowdisk::SlowDisk> slow_disk;
  // The open files the run holds of the process's budget for its whole life, taken by a caller
  // that starts downloads only when they fit; none: the run takes what it may at its start. The
  // run opens no more connections than it holds.
  std::shared_ptr<const rt::DescriptorLease> descriptors;
  // What the transfer reads the time from and waits on; tests move a clock of their own.
  std::shared_ptr<const rt::Clock> clock = rt::steady_clock();
  // What opens and writes the part file; tests fail its writes at a chosen point.
  std::shared_ptr<const disk::FileOpener> files = disk::real_files();
  std::optional<std::uint64_t> speed_limit;  // bytes per second
  std::optional<std::uint64_t> expected_size;
  // Most bytes one HTTP request may ask for.
  std::optional<std::uint64_t> byte_cap;
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(30);
  std::chrono::milliseconds read_timeout = std::chrono::seconds(30);
  std::chrono::milliseconds retry_base = std::chrono::seconds(1);
  std::chrono::milliseconds save_every = std::chrono::seconds(2);
  std::uint64_t min_piece = 12'288;
  std::uint64_t overlap = 64;
  // Most connections for this run; connections() gives it bounded.
  std::uint32_t connection_count = kDefaultConnections;
  std::uint32_t retries = 5;
  bool replace_slow = true;
  bool ignore_modified = false;
  bool keep_server_time = false;
  bool ftp_epsv = true;
  // The state file stays once the file is placed: the caller removes it when its own record of
  // the end is on disk, so that a crash in between still finds the download finished.
  bool keep_state_at_end = false;
  // FTP data connections in passive mode (PASV) rather than active (PORT).
  bool ftp_passive = true;

  // connection_count bounded to 1..128: what the transfer, the client's pool and FTP use.
  std::uint32_t connections() const;
  // Whether the run may pick a site-specific agent.
  bool site_agent() const;
  // The byte cap of one request, when set above 0 and there is no POST body.
  std::optional<std::uint64_t> cap() const;
  // What the FTP side of a run uses.
  ftp::SiteOptions ftp() const;
};

}  // namespace jvr_engine::download
