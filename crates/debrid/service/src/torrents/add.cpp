// Handing a torrent to an account's service.
#include "calls.hpp"
#include "jvr_debrid/realdebrid.hpp"
#include "jvr_debrid/session.hpp"
#include "jvr_debrid/torbox_items.hpp"
#include "replies.hpp"

namespace jvr_debrid {
namespace {

using Id = std::expected<std::string, Fault>;

// Holds the Http by shared_ptr, so it stays alive while the request is suspended, whatever happens
// to the caller's copy.
asio::awaitable<Id> rd_add(std::shared_ptr<Http> http, std::string token, std::string source) {
  Request request = http->post_form(*http->services().real_debrid.join("torrents/addMagnet"),
                                    torrents::form("magnet", source));
  Http::bearer(request, token);
  auto added =
      co_await http->json<torrents::replies::Added>(std::move(request), &realdebrid::fault);
  if (!added) co_return std::unexpected(std::move(added.error()));
  co_return std::move(added->id);
}

// One magnet is sent, so only the first entry of the answer is read. An id there wins over an
// error; an entry with neither, like an empty list, is put down to the service as ServiceDown.
asio::awaitable<Id> ad_add(const Http& http, std::string token, std::string source) {
  auto request =
      torrents::with_bearer(http.post_form(*http.services().alldebrid.join("v4/magnet/upload"),
                                           torrents::form("magnets[]", source)),
                            token);
  auto got = co_await torrents::ad_call<torrents::replies::Uploaded>(http, std::move(request));
  if (!got) co_return std::unexpected(std::move(got.error()));
  if (got->magnets.empty()) co_return std::unexpected(Fault(ServiceFault::ServiceDown{}));
  const torrents::replies::One& first = got->magnets.front();
  if (first.id) co_return std::to_string(*first.id);
  if (first.error) {
    co_return std::unexpected(alldebrid::fault_of(first.error->code, first.error->message));
  }
  co_return std::unexpected(Fault(ServiceFault::ServiceDown{}));
}

// The id may come as a string or as a number. A number is written out as its JSON text, so 123
// becomes "123"; anything else, null included, gives ServiceDown.
asio::awaitable<Id> pm_add(const Http& http, std::string token, std::string source) {
  auto request =
      torrents::with_bearer(http.post_form(*http.services().premiumize.join("transfer/create"),
                                           torrents::form("src", source)),
                            token);
  auto got = co_await torrents::pm_call<torrents::replies::Created>(http, std::move(request));
  if (!got) co_return std::unexpected(std::move(got.error()));
  if (got->id.is_string()) co_return got->id.get<std::string>();
  if (got->id.is_number()) co_return got->id.dump();
  co_return std::unexpected(Fault(ServiceFault::ServiceDown{}));
}

}  // namespace

// Gives the service's id for the torrent as text, whichever service the account uses. Real-Debrid
// goes through with_token, which is handed a function to call with a token; the others fetch a
// token once and use it for a single request.
asio::awaitable<std::expected<std::string, Fault>> Session::torrent_add(std::string source) {
  const ServiceKind kind = account_.service;
  // Refused before a token is fetched or a request made.
  if (kind == ServiceKind::MegaDebrid) co_return std::unexpected(Fault(Fault::Unsupported{}));
  if (kind == ServiceKind::RealDebrid) {
    // A local copy lets the function below capture the shared_ptr instead of this. Both captures
    // are copied into rd_add, not moved, so calling the function again would still find them
    // whole.
    auto http = http_;
    // Named, not a temporary: GCC 12 frees a temporary argument of a coroutine call twice.
    std::function<asio::awaitable<Id>(std::string)> call =
        [http, source](std::string token) -> asio::awaitable<Id> {
      return rd_add(http, std::move(token), source);
    };
    co_return co_await with_token<std::string>(std::move(call));
  }
  // The this-> is needed because the new variable hides the method from the start of its own
  // initializer.
  auto token = co_await this->token(std::nullopt);
  if (!token) co_return std::unexpected(std::move(token.error()));
  if (kind == ServiceKind::AllDebrid) co_return co_await ad_add(*http_, *token, std::move(source));
  if (kind == ServiceKind::Premiumize) co_return co_await pm_add(*http_, *token, std::move(source));
  // The four other services have returned by now, so what is left goes to TorBox. Its numeric id
  // is turned into text to match the rest: 42 becomes "42".
  auto id = co_await torbox::create(*http_, *token, torbox::Kind::Torrent,
                                    torrents::form("magnet", std::move(source)));
  if (!id) co_return std::unexpected(std::move(id.error()));
  co_return std::to_string(*id);
}

}  // namespace jvr_debrid
