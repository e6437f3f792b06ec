#pragma once
// The HTTP client of a download, made from its options. Brings Asio with it.

#include <asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/download/redirect_policy.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/server/seen.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::download {

// Refuses a redirect from `from` to `next`, or lets the policy decide (none).
using RedirectCheck =
    std::function<std::optional<http::ClientError>(const url::Url& from, const url::Url& next)>;

// A download's client with the way its requests follow redirects. Copies share the client.
class DownloadClient {
 public:
  DownloadClient(std::shared_ptr<http::Client> client, http::RedirectPolicy policy,
                 RedirectCheck check);

  const std::shared_ptr<http::Client>& client() const { return client_; }
  // Fresh rules for one fetch: without a policy no redirect is followed.
  http::RedirectRules rules() const;
  // client()->fetch with rules().
  asio::awaitable<std::expected<http::Response, http::ClientError>> fetch(
      http::Request request) const;

  // Why the proxy auto-config script could not be used, for the download's events; none when
  // it was not asked or answered.
  std::optional<std::string> pac_failure;
  // A sentence for each proxy of the script's answer that did not answer and was passed over,
  // for the download's events.
  std::vector<std::string> skipped_proxies;
  // The download's clock, which the waits a page asks for (its refresh delay) read.
  std::shared_ptr<const rt::Clock> clock = rt::steady_clock();

 private:
  std::shared_ptr<http::Client> client_;
  http::RedirectPolicy policy_;
  RedirectCheck check_;
};

// The client for a download of `address`. `follow`: whether it follows redirects itself; with
// a POST body its redirects are recorded in `as_get`. Whether the requests go through a proxy is
// recorded in `seen`, and so is each connection's time. The client runs on the calling
// coroutine's executor.
asio::awaitable<std::expected<DownloadClient, Error>> client_with(Options options, url::Url address,
                                                                  std::shared_ptr<AsGet> as_get,
                                                                  server::ServerSeen seen,
                                                                  bool follow);

// client_with for callers outside the engine: a new AsGet and ServerSeen, redirects followed.
asio::awaitable<std::expected<DownloadClient, Error>> http_client(Options options,
                                                                  url::Url address);

// Whether a redirect from `from` to `next` jumps from the internet to a private network or to
// this computer, or from a private network to this computer, which pages must not make a
// client do.
bool jumps_inward(const url::Url& from, const url::Url& next);

}  // namespace jvr_engine::download
