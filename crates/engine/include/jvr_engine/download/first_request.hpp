#pragma once
// The first request of a download: one address asked until an answer is the file, with the
// redirects, refresh instructions and pages that lead to it. Include only in asynchronous code.

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jvr_engine/download/body.hpp"
#include "jvr_engine/download/client_with.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/download/redirect_policy.hpp"
#include "jvr_engine/download/run_log.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/server/seen.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::download {

// An accepted answer. Its body is read through `whole_body`: a page's first bytes may have
// been read already to look at it, and are not asked for again.
struct FirstAnswer {
  http::Response answer;
  // Scoped to the answer's final address.
  http::Headers headers;
  // From sending the last request to its answer headers.
  std::chrono::nanoseconds took{0};
  // The body's first bytes, taken out of `answer` already.
  Bytes front;
};

// The answer's body from its first byte: `front`, then what `answer` still holds.
Body whole_body(FirstAnswer& first);

// Each wait gives way to the awaiting coroutine's cancellation slot, as Cancelled.

// One request of `address` and what its answer makes it follow. Without a POST body the site
// handlers may rewrite or refuse the address and pages are read for the next address.
asio::awaitable<std::expected<FirstAnswer, Error>> get(
    DownloadClient client, url::Url address, http::Headers headers,
    std::optional<std::vector<std::uint8_t>> post, bool site_agent, bool expects_file);

// get, with the retries of a first contact, each logged for connection 1.
asio::awaitable<std::expected<FirstAnswer, Error>> first_get(DownloadClient client,
                                                             url::Url address,
                                                             http::Headers headers, Options options,
                                                             bool expects_file,
                                                             std::shared_ptr<RunLog> shared);

// The first request's context, built by the run.
struct FirstAsk {
  std::shared_ptr<AsGet> as_get;
  server::ServerSeen seen;
  std::shared_ptr<RunLog> shared;
  bool expects_file = false;

  struct Asked {
    std::expected<FirstAnswer, Error> result;
    // None when no client could be built.
    std::optional<DownloadClient> client;
    // The program's own agent replaced the browser's.
    bool own_agent = false;
  };

  // Builds the client and asks; a 403 to the browser's agent is asked once more as the
  // program, which takes the second agent out of `options`.
  asio::awaitable<Asked> at(Options& options, url::Url address, http::Headers headers) const;
};

}  // namespace jvr_engine::download
