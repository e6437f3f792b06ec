#pragma once
// The fresh HTTP run up to its first answer: the kept answer of a probe, the unlocker, the first
// ask and its fall-backs. Include only in asynchronous code.

#include <asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>

#include "jvr_engine/browserlike/browser.hpp"
#include "jvr_engine/download/body.hpp"
#include "jvr_engine/download/client_with.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/download/probe.hpp"
#include "jvr_engine/download/redirect_policy.hpp"
#include "jvr_engine/download/request.hpp"
#include "jvr_engine/download/shared.hpp"
#include "jvr_engine/http/head.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/unlock/unlocker.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::download {

struct FirstHead {
  DownloadClient client;
  std::shared_ptr<AsGet> as_get;
  http::Head head;
  Body body;
  // What later requests send: the first answer's headers, scoped to its address.
  http::Headers headers;
  std::chrono::nanoseconds took{0};
  // The address the answer was asked at, and the headers meant for it.
  url::Url asked;
  http::Headers asked_headers;
  std::optional<browserlike::Browser> browser;
  std::optional<unlock::Unlocked> unlocked;
  // The first ask switched to the program's own agent.
  bool own_agent = false;
};

// Whether the probe's answer may stand for the first answer of this run.
bool kept_usable(const KeptAnswer& kept, const Request& request, bool expects_file,
                 std::chrono::steady_clock::time_point now);

// `options` may change: the agent the server accepted, or the copy the browser's address was
// asked with.
asio::awaitable<std::expected<FirstHead, Error>> first_answer(Options& options,
                                                              const Request& request,
                                                              std::optional<KeptAnswer> kept,
                                                              bool expects_file,
                                                              std::shared_ptr<Shared> shared);

}  // namespace jvr_engine::download
