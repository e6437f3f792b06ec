// Asking the requested address again when the final one stopped working.

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "download/cancellable.hpp"
#include "download/request/unlocking.hpp"
#include "download/transfer/ctx.hpp"
#include "download/transfer/worker.hpp"
#include "jvr_engine/download/first_request.hpp"
#include "jvr_engine/download/request_building.hpp"
#include "jvr_engine/download/scoping.hpp"

namespace jvr_engine::download {
namespace {

using Clock = std::chrono::steady_clock;

// A refresh that found nothing new is not tried again this soon.
constexpr Clock::duration kRefreshAgainAfter = std::chrono::seconds(120);

asio::awaitable<std::expected<RefreshGate::Held, Error>> hold(RefreshGate& gate) {
  co_return co_await gate.lock();
}

}  // namespace

asio::awaitable<std::optional<Origin>> refresh_final_url(
    Origin origin, DownloadClient client, std::shared_ptr<const unlock::Unlocker> unlocker,
    std::optional<std::vector<std::uint8_t>> post, bool site_agent, std::uint64_t size,
    std::shared_ptr<Shared> shared) {
  url::Url address = origin.url;
  http::Headers headers = origin.headers;
  if (!post && unlocker) {
    auto unlocking = unlock_noted(unlocker, origin.url, shared);
    unlock::UnlockResult found = co_await std::move(unlocking);
    // A fault or no link: the requested address itself may still lead somewhere.
    if (found && *found) {
      address = (*found)->url;
      headers = (*found)->headers;
    }
  }
  headers.set("Range", "bytes=0-0");
  auto asking =
      get(client, std::move(address), std::move(headers), std::move(post), site_agent, true);
  auto asked = co_await std::move(asking);
  if (!asked || asked->answer.status() != 206) co_return std::nullopt;
  auto range = parse_content_range(asked->answer.headers());
  if (!range || (range->total && *range->total != size)) co_return std::nullopt;
  // What the requested address was sent goes to the new one only where it may.
  http::Headers kept = scoped_headers(asked->headers, origin.url, asked->answer.url());
  kept.remove("Range");
  co_return Origin{asked->answer.url(), std::move(kept)};
}

asio::awaitable<bool> Ctx::refresh_target(std::uint64_t used_generation) {
  // The first answer came from the address that was asked: nothing to ask again.
  if (!origin || !client) co_return false;
  const asio::cancellation_state stop = co_await asio::this_coro::cancellation_state;
  auto holding = hold(refresh_gate);
  auto giving_way = or_cancelled(std::move(holding));
  auto held = co_await std::move(giving_way);
  if (!held) co_return false;
  // Another connection already installed a new address while this one waited.
  if (target().generation != used_generation) co_return true;
  std::optional<Clock::time_point>& last = held->last_refresh();
  if (last && options.clock->now() - *last < kRefreshAgainAfter) co_return false;

  auto asking = refresh_final_url(*origin, *client, options.unlocker, options.post,
                                  options.site_agent(), size, shared);
  std::optional<Origin> found = co_await std::move(asking);
  // A stopped run learned nothing about the address.
  if (cancelled(stop)) co_return false;
  if (!found || found->url == target().url) {
    last = options.clock->now();
    co_return false;
  }
  last.reset();
  const std::string& host = found->url.host();
  shared->event("The address stopped working; the original address now leads to " +
                (host.empty() ? std::string("?") : host));
  http::Headers headers = std::move(found->headers);
  auto body = post_for(options, as_get && as_get->contains(found->url), headers);
  replace_target(std::move(headers), std::move(found->url), std::move(body));
  co_return true;
}

}  // namespace jvr_engine::download
