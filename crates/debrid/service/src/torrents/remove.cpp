// Removing what the program left at a service: a finished cloud torrent, TorBox's web downloads
// of an unlocked link. Only what the program made is removed, by the id the service gave.
#include <charconv>

#include "calls.hpp"
#include "jvr_debrid/debrid.hpp"
#include "jvr_debrid/ids.hpp"
#include "jvr_debrid/realdebrid.hpp"
#include "jvr_debrid/torbox.hpp"
#include "jvr_debrid/torbox_items.hpp"

namespace jvr_debrid {
namespace {

using Done = std::expected<void, Fault>;

Fault bad_id() {
  return ServiceFault::Other{"the service gave an id JVR can't use"};
}

// The parameters are taken by value because the coroutine outlives the lambda call that starts it.
// The id goes into the URL path, so plain_id has to accept it before the join.
asio::awaitable<Done> rd_delete(std::shared_ptr<Http> http, std::string token, std::string id) {
  auto plain = plain_id(id);
  if (!plain) co_return std::unexpected(std::move(plain.error()));
  Request request = http->get(*http->services().real_debrid.join("torrents/delete/" + *plain));
  // The request is built as a GET and only its method is replaced.
  request.method = "DELETE";
  Http::bearer(request, token);
  co_return co_await http->empty(std::move(request), &realdebrid::fault);
}

// TorBox names the id field differently for the two kinds of item, while the operation is the
// same. The field must match the endpoint chosen in remove.
nlohmann::json control(bool web, std::uint64_t id) {
  return {{web ? "webdl_id" : "torrent_id", id}, {"operation", "delete"}};
}

}  // namespace

namespace torbox {

// Accepts one leading '+', which from_chars itself would reject, then decimal digits to the very
// end. "+12" gives 12, while "+", "++12", "-1", "12a" and a number above 64 bits give the bad id
// fault.
std::expected<std::uint64_t, Fault> torrent_id(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::unexpected(bad_id());
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::unexpected(bad_id());
  return value;
}

asio::awaitable<std::expected<void, Fault>> remove(const Http& http, std::string token, Kind kind,
                                                   std::uint64_t id) {
  // One flag picks both the body field and the endpoint, so the two can't disagree.
  const bool web = kind == Kind::WebDownload;
  nlohmann::json body = control(web, id);
  Request request = http.post_json(
      url(http.services(), web ? "webdl/controlwebdownload" : "torrents/controltorrent"), body);
  Http::bearer(request, token);
  auto done = co_await call(http, std::move(request));
  if (!done) co_return std::unexpected(std::move(done.error()));
  co_return Done();
}

// Removes web downloads one after another with a single token. An empty list returns before a
// token is asked for. The first fault other than FileUnavailable ends the loop, so the ids after
// it are not sent.
asio::awaitable<std::expected<void, Fault>> release(Session& session,
                                                    std::vector<std::uint64_t> ids) {
  if (ids.empty()) co_return Done();
  auto token = co_await session.token(std::nullopt);
  if (!token) co_return std::unexpected(std::move(token.error()));
  for (const std::uint64_t id : ids) {
    auto removed = co_await remove(*session.http(), *token, Kind::WebDownload, id);
    // An item the user already deleted is as good as released.
    if (removed || removed.error().get_if<ServiceFault::FileUnavailable>()) continue;
    co_return std::unexpected(std::move(removed.error()));
  }
  co_return Done();
}

}  // namespace torbox

asio::awaitable<std::expected<void, Fault>> Session::torrent_delete(std::string id) {
  const ServiceKind kind = account_.service;
  if (kind == ServiceKind::MegaDebrid) co_return std::unexpected(Fault(Fault::Unsupported{}));
  if (kind == ServiceKind::RealDebrid) {
    // The lambda is no coroutine itself: it returns the one from rd_delete, which holds its own
    // copies of http, token and id. Nothing in it depends on the lambda's captures once it has
    // started.
    auto http = http_;
    // Named, not a temporary: GCC 12 frees a temporary argument of a coroutine call twice.
    std::function<asio::awaitable<Done>(std::string)> call =
        [http, id](std::string token) -> asio::awaitable<Done> {
      return rd_delete(http, std::move(token), id);
    };
    co_return co_await with_token<void>(std::move(call));
  }
  if (kind == ServiceKind::TorBox) {
    // Parsed before the token is fetched, so a malformed id fails without that work.
    auto number = torbox::torrent_id(id);
    if (!number) co_return std::unexpected(std::move(number.error()));
    auto token = co_await this->token(std::nullopt);
    if (!token) co_return std::unexpected(std::move(token.error()));
    co_return co_await torbox::remove(*http_, *token, torbox::Kind::Torrent, *number);
  }
  auto token = co_await this->token(std::nullopt);
  if (!token) co_return std::unexpected(std::move(token.error()));
  auto plain = plain_id(id);
  if (!plain) co_return std::unexpected(std::move(plain.error()));
  const Http& http = *http_;
  if (kind == ServiceKind::AllDebrid) {
    auto done = co_await torrents::ad_call<answer::Value>(
        http,
        torrents::with_bearer(http.post_form(*http.services().alldebrid.join("v4/magnet/delete"),
                                             torrents::form("id", *plain)),
                              *token));
    if (!done) co_return std::unexpected(std::move(done.error()));
    co_return Done();
  }
  // Reached by whatever kind was not handled above, which is meant for Premiumize. A new
  // ServiceKind needs its own branch before this one.
  auto done = co_await torrents::pm_call<answer::Value>(
      http,
      torrents::with_bearer(http.post_form(*http.services().premiumize.join("transfer/delete"),
                                           torrents::form("id", *plain)),
                            *token));
  if (!done) co_return std::unexpected(std::move(done.error()));
  co_return Done();
}

// Groups the kept items by account and releases each group through its own session. For items 7 of
// account 1, 8 of account 2 and 9 of account 1, the first round takes 7 and 9 and the second takes
// 8. A fault in one account doesn't stop the others, and the first fault is what the caller gets.
asio::awaitable<std::expected<void, Fault>> Debrid::release(
    std::vector<jvr_engine::unlock::Kept> kept) const {
  std::optional<Fault> first;
  while (!kept.empty()) {
    // Copied, not referenced, because erase_if below moves the elements around. The front item
    // always matches its own account, so each round shrinks the list and the loop ends.
    const std::uint64_t account = kept.front().account;
    std::vector<std::uint64_t> ids;
    std::erase_if(kept, [&](const jvr_engine::unlock::Kept& k) {
      if (k.account != account) return false;
      ids.push_back(k.id);
      return true;
    });
    // An account signed out since holds what it holds: nothing here may reach it.
    const auto held = session(account);
    // The ids were already taken out of the list, so skipping an account here can't loop, and it
    // is not reported as a fault.
    if (!held || held->account().service != ServiceKind::TorBox) continue;
    auto done = co_await torbox::release(*held, std::move(ids));
    if (!done && !first) first = std::move(done.error());
  }
  if (first) co_return std::unexpected(std::move(*first));
  co_return Done();
}

}  // namespace jvr_debrid
