// Each service's list of the file hosts it takes.

#include "heed.hpp"
#include "jvr_debrid/alldebrid.hpp"
#include "jvr_debrid/debrid.hpp"
#include "jvr_debrid/megadebrid.hpp"
#include "jvr_debrid/premiumize.hpp"
#include "jvr_debrid/realdebrid.hpp"
#include "jvr_debrid/torbox.hpp"

namespace jvr_debrid {
namespace {

using Hosts = std::expected<std::vector<std::string>, Fault>;
using jvr_engine::url::Url;

Url below(const Url& base, std::string_view path) {
  // The paths are constants of this file, which always join.
  return base.join(path).value_or(base);
}

// Goes without a token. The answer is a bare JSON array of domains, so it is read straight into
// strings, with realdebrid::fault translating errors.
asio::awaitable<Hosts> real_debrid(const Http& http) {
  co_return co_await http.json<std::vector<std::string>>(
      http.get(below(http.services().real_debrid, "hosts/domains")), &realdebrid::fault);
}

asio::awaitable<Hosts> all_debrid(const Http& http) {
  auto got = co_await http.send(ServiceKind::AllDebrid,
                                http.get(below(http.services().alldebrid, "v4/hosts/domains")));
  if (!got) co_return std::unexpected(std::move(got.error()));
  // The read outcome passes through heed so that a rate limit met here also holds back other
  // AllDebrid requests.
  auto domains =
      heed(http, ServiceKind::AllDebrid,
           alldebrid::read<alldebrid::Domains>(got->status, got->body, got->retry_after));
  if (!domains) co_return std::unexpected(std::move(domains.error()));
  co_return std::move(domains->hosts);
}

// The one list here that is requested with the account's token, hence the whole session as
// parameter. The token comes first: without one, no request for the list is sent.
asio::awaitable<Hosts> premiumize_hosts(Session& session) {
  auto token = co_await session.token(std::nullopt);
  if (!token) co_return std::unexpected(std::move(token.error()));
  const Http& http = *session.http();
  Request request = http.get(below(http.services().premiumize, "services/list"));
  Http::bearer(request, *token);
  auto got = co_await http.send(ServiceKind::Premiumize, std::move(request));
  if (!got) co_return std::unexpected(std::move(got.error()));
  auto services =
      heed(http, ServiceKind::Premiumize,
           premiumize::read<premiumize::Services>(got->status, got->body, got->retry_after));
  if (!services) co_return std::unexpected(std::move(services.error()));
  co_return premiumize::domains_of(*services);
}

// The call both sends the request and opens the envelope, so a fault from either step arrives in
// the same result; reading the hosters from the data is a second step that can fail on its own.
asio::awaitable<Hosts> torbox_hosts(const Http& http) {
  auto data = co_await torbox::call(http, http.get(torbox::url(http.services(), "webdl/hosters")));
  if (!data) co_return std::unexpected(std::move(data.error()));
  auto hosters = torbox::data<std::vector<torbox::Hoster>>(*data);
  if (!hosters) co_return std::unexpected(std::move(hosters.error()));
  std::vector<std::string> out;
  // One hoster may have several domains, and the result is one flat list: {a.com, b.com} and
  // {c.net} give three entries. Duplicates stay, which does no harm to the matching.
  for (auto& h : *hosters)
    out.insert(out.end(), h.domains.begin(), h.domains.end());
  co_return out;
}

asio::awaitable<Hosts> mega_debrid(const Http& http) {
  // Mega-Debrid selects the operation by a name in a posted request instead of a path; this one
  // has no further fields.
  auto got =
      co_await http.send(ServiceKind::MegaDebrid, megadebrid::post(http, "getHostersList", {}));
  if (!got) co_return std::unexpected(std::move(got.error()));
  auto hosters =
      heed(http, ServiceKind::MegaDebrid,
           megadebrid::read<megadebrid::Hosters>(got->status, got->body, got->retry_after));
  if (!hosters) co_return std::unexpected(std::move(hosters.error()));
  std::vector<std::string> out;
  for (auto& h : hosters->hosters)
    out.insert(out.end(), h.domains.begin(), h.domains.end());
  co_return out;
}

}  // namespace

// The session is taken as a shared pointer by value, so the coroutine's frame keeps it and its
// client alive across the waits, even if the accounts are replaced meanwhile. The readers below
// rely on this, as they receive only references.
asio::awaitable<Hosts> host_list(std::shared_ptr<Session> session) {
  const Http& http = *session->http();
  switch (session->account().service) {
    case ServiceKind::RealDebrid:
      co_return co_await real_debrid(http);
    case ServiceKind::AllDebrid:
      co_return co_await all_debrid(http);
    case ServiceKind::Premiumize:
      co_return co_await premiumize_hosts(*session);
    case ServiceKind::TorBox:
      co_return co_await torbox_hosts(http);
    case ServiceKind::MegaDebrid:
      co_return co_await mega_debrid(http);
  }
  // Reached only by a value outside the enumeration, since each listed case returns.
  co_return std::unexpected(Fault(Fault::Unsupported{}));
}

}  // namespace jvr_debrid
