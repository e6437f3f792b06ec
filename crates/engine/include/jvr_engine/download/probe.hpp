#pragma once
// A look at an address before its download exists: what the file is called, how big it is,
// and the open answer for the run to go on with. Include only in asynchronous code.

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "jvr_engine/download/body.hpp"
#include "jvr_engine/download/client_with.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/download/redirect_policy.hpp"
#include "jvr_engine/http/head.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/server/seen.hpp"
#include "jvr_engine/unlock/unlocker.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::download {

// What a probe learns.
struct ProbeInfo {
  std::optional<std::uint64_t> size;
  url::Url url;
  std::string name;
  std::optional<server::Server> server;
  // A web page without Content-Disposition.
  bool page = false;

  bool operator==(const ProbeInfo&) const = default;
};

// A run's per-host table, host text to a pair whose meaning is the run's.
struct HostTable {
  std::mutex lock;
  std::map<std::string, std::pair<std::uint64_t, std::chrono::steady_clock::time_point>,
           std::less<>>
      hosts;
};

// The open 200 answer of a probe, for the run to start with.
struct KeptAnswer {
  // The address the probe was given.
  url::Url url;
  DownloadClient client;
  server::ServerSeen seen;
  std::shared_ptr<AsGet> as_get;
  std::shared_ptr<HostTable> limits;
  http::Head head;
  // Unread, or giving the bytes looked at first again.
  Body body;
  // Scoped to the final address.
  http::Headers headers;
  std::chrono::nanoseconds took{0};
  std::chrono::steady_clock::time_point at;
  std::optional<unlock::Unlocked> unlocked;
};

struct Probed {
  ProbeInfo info;
  std::optional<KeptAnswer> kept;
};

asio::awaitable<std::expected<Probed, Error>> probe_kept(url::Url address, http::Headers headers,
                                                         Options options);

// probe_kept without the kept answer.
asio::awaitable<std::expected<ProbeInfo, Error>> probe(url::Url address, http::Headers headers,
                                                       Options options);

}  // namespace jvr_engine::download
