#pragma once
// One FTP server as a download uses it. Include only where asynchronous code is written: this
// header brings Asio's awaitable with it.

#include <asio/awaitable.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/failure/error.hpp"
#include "jvr_engine/ftp/facts.hpp"
#include "jvr_engine/ftp/site_options.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/route.hpp"
#include "jvr_engine/tls/client_config.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::ftp {

namespace client {
class Control;
class Stream;
}  // namespace client

enum class TlsMode : std::uint8_t { Plain = 0, Explicit = 1, Implicit = 2 };

struct Transfer;

using Clock = std::chrono::steady_clock;

// Shared by a run and all its connections; hold it in a shared pointer (make).
struct Site : std::enable_shared_from_this<Site>, SiteOptions {
  struct Parked {
    std::unique_ptr<client::Control> control;
    Clock::time_point since;
  };
  struct Pool {
    std::mutex lock;
    std::vector<Parked> entries;  // oldest first
  };

  std::string host;
  std::string path;
  std::string user;
  std::string password;
  std::optional<tls::ClientConfig> tls_connector;
  Pool idle;
  std::uint16_t port = 21;
  TlsMode tls = TlsMode::Plain;
  std::atomic<bool> epsv = false;

  Site();
  ~Site();

  static std::expected<std::shared_ptr<Site>, failure::Error> make(const url::Url& address,
                                                                   const http::Headers& headers,
                                                                   const SiteOptions& options);

  // A fresh, logged-in control connection in the site's data mode.
  asio::awaitable<std::expected<std::unique_ptr<client::Control>, failure::Error>> connect() const;
  // The most recently parked connection younger than 30 s, after closing the older ones.
  std::unique_ptr<client::Control> take();
  void put_back(std::unique_ptr<client::Control> control);

  // Size, time and restart support; the connection stays usable.
  asio::awaitable<std::expected<Facts, failure::Error>> facts(client::Control& control);

  // Connects and asks the facts; the connection then waits in the pool.
  asio::awaitable<std::expected<Facts, failure::Error>> check();
  // A new connection, its facts and the whole file from its start.
  asio::awaitable<std::expected<std::pair<Facts, Transfer>, failure::Error>> start();
  // The file from `offset`; `end` is where the caller will stop.
  asio::awaitable<std::expected<Transfer, failure::Error>> open_at(
      std::uint64_t offset, std::optional<std::uint64_t> end);

 private:
  asio::awaitable<std::expected<std::vector<net::IpAddr>, failure::Error>> addresses() const;
  asio::awaitable<std::expected<std::unique_ptr<client::Control>, failure::Error>> open(
      net::IpAddr address) const;
};

// An open data transfer. Dropping it without done closes both its connections.
struct Transfer {
  std::optional<std::uint64_t> remaining;
  std::unique_ptr<client::Stream> data;
  std::unique_ptr<client::Control> control;
  std::shared_ptr<Site> site;

  Transfer(std::optional<std::uint64_t> remaining, std::unique_ptr<client::Stream> data,
           std::unique_ptr<client::Control> control, std::shared_ptr<Site> site);
  ~Transfer();
  Transfer(Transfer&&) noexcept;
  Transfer& operator=(Transfer&&) noexcept;

  // Up to 64 KiB; none at the end of the data.
  asio::awaitable<std::expected<std::optional<std::vector<std::uint8_t>>, failure::Error>> chunk();
  // `complete`: the data was read to its end. The control connection goes back to the pool
  // only once the transfer's final reply has been read.
  asio::awaitable<void> done(bool complete);
};

}  // namespace jvr_engine::ftp
