/*
 * Asks a service whose account a credential opens and whether it is premium, and brings five
 * different answers into one AccountStatus. The check builds a session of its own around the
 * credential, gets a token from it and passes that to the reader for the service. Real-Debrid
 * takes another way, through the session's with_token. Each reader stops at the first fault it
 * meets and hands it on unchanged.
 */
#include "jvr_debrid/check.hpp"

#include <memory>

#include "check_answers.hpp"
#include "heed.hpp"
#include "jvr_debrid/alldebrid.hpp"
#include "jvr_debrid/ids.hpp"
#include "jvr_debrid/megadebrid.hpp"
#include "jvr_debrid/premiumize.hpp"
#include "jvr_debrid/realdebrid.hpp"
#include "jvr_debrid/signin_answers.hpp"
#include "jvr_debrid/torbox.hpp"

namespace jvr_debrid {
namespace {

using Checked = std::expected<AccountStatus, Fault>;

// Signed on purpose: an expiry of 1000 seen at 1500 must give -500, where an unsigned difference
// would wrap to a huge time left.
std::int64_t now() {
  return static_cast<std::int64_t>(now_unix());
}

// Time that has run out becomes none: 3600 stays 3600, while 0 and -500 both give none.
std::optional<std::int64_t> positive(std::int64_t value) {
  if (value > 0) return value;
  return std::nullopt;
}

Request bearing(const Http& http, const jvr_engine::url::Url& url, const std::string& token) {
  Request request = http.get(url);
  Http::bearer(request, token);
  return request;
}

asio::awaitable<Checked> of_real_debrid(Session& session) {
  auto user = co_await account_info(session);
  if (!user) co_return std::unexpected(std::move(user.error()));
  // Premium needs both the type word and time left, so type "premium" with 0 remaining is reported
  // as not premium.
  AccountStatus out{user->username, user->type == "premium" && user->premium > 0,
                    positive(user->premium)};
  co_return out;
}

asio::awaitable<Checked> of_all_debrid(const Http& http, const std::string& token) {
  const auto& base = http.services().alldebrid;
  auto got = co_await http.send(ServiceKind::AllDebrid,
                                bearing(http, base.join("v4/user").value_or(base), token));
  if (!got) co_return std::unexpected(std::move(got.error()));
  auto data = heed(http, ServiceKind::AllDebrid,
                   alldebrid::read<checked::UserData>(got->status, got->body, got->retry_after));
  if (!data) co_return std::unexpected(std::move(data.error()));
  const checked::AllUser& u = data->user;
  // The service's own flag decides here, not the expiry. When the flag is set but the expiry has
  // passed, the account still counts as premium, with no time left given.
  AccountStatus out{u.username, u.isPremium,
                    u.isPremium ? positive(u.premiumUntil - now()) : std::nullopt};
  co_return out;
}

asio::awaitable<Checked> of_premiumize(const Http& http, const std::string& token) {
  const auto& base = http.services().premiumize;
  auto got = co_await http.send(ServiceKind::Premiumize,
                                bearing(http, base.join("account/info").value_or(base), token));
  if (!got) co_return std::unexpected(std::move(got.error()));
  auto account =
      heed(http, ServiceKind::Premiumize,
           premiumize::read<checked::PremiumizeAccount>(got->status, got->body, got->retry_after));
  if (!account) co_return std::unexpected(std::move(account.error()));
  AccountStatus out;
  // The id may arrive as a string or as a number; dump writes the number 12345 as the text
  // "12345". With any other JSON type, such as null, the user keeps its default.
  if (account->customer_id.is_string()) {
    out.user = account->customer_id.get<std::string>();
  } else if (account->customer_id.is_number()) {
    out.user = account->customer_id.dump();
  }
  // Without an expiry the account is not premium. The comparison is strict, so an expiry equal to
  // the present second has already ended.
  const bool premium = account->premium_until && *account->premium_until > now();
  out.premium = premium;
  if (premium) out.left = *account->premium_until - now();
  co_return out;
}

asio::awaitable<Checked> of_torbox(const Http& http, const std::string& token) {
  auto data =
      co_await torbox::call(http, bearing(http, torbox::url(http.services(), "user/me"), token));
  if (!data) co_return std::unexpected(std::move(data.error()));
  auto user = torbox::data<checked::TorBoxUser>(*data);
  if (!user) co_return std::unexpected(std::move(user.error()));
  AccountStatus out{user->email, false, std::nullopt};
  // The expiry comes as text. When it is absent or unix_of yields none, the account is still
  // reported, with its email and as not premium, instead of failing the check.
  const auto end =
      user->premium_expires_at ? torbox::unix_of(*user->premium_expires_at) : std::nullopt;
  if (!end) co_return out;
  const std::int64_t remaining = *end - now();
  // Premium needs a paid plan and time left, but the time is reported whatever the plan: plan 0
  // with 100 seconds remaining gives not premium and 100 left.
  out.premium = user->plan > 0 && remaining > 0;
  out.left = positive(remaining);
  co_return out;
}

asio::awaitable<Checked> of_mega_debrid(Session& session, const std::string& token) {
  // With a login the status comes from the details the session holds, without a request here. They
  // are read after the check has obtained its token; if they lack an email, the outcome is a
  // SignIn fault, while an empty email falls back to the login's user name.
  if (const auto* login = session.account().credential.get_if<Credential::Login>()) {
    const MegaDetails details = session.mega_details();
    if (!details.email) co_return std::unexpected(Fault(ServiceFault::SignIn{}));
    AccountStatus out{details.email->empty() ? login->user : *details.email,
                      details.vip_end > now(), positive(details.vip_end - now())};
    co_return out;
  }
  // Any other credential can only be tested for whether its token works. Success therefore returns
  // a default status, without a name or an expiry.
  auto works = co_await megadebrid::token_works(*session.http(), token);
  if (!works) co_return std::unexpected(std::move(works.error()));
  co_return AccountStatus{};
}

}  // namespace

answer::Read<realdebrid::User> realdebrid::User::read(const answer::Value& v) {
  return answer::record<User>(v, answer::must("username", &User::username),
                              answer::must("type", &User::type),
                              answer::may("premium", &User::premium));
}

// http refers to the client the session holds, also inside the lambda, so the caller must keep the
// session alive until this coroutine ends. The check does so by holding it in its own frame.
asio::awaitable<std::expected<realdebrid::User, Fault>> account_info(Session& session) {
  const Http& http = *session.http();
  co_return co_await session.with_token<realdebrid::User>(
      [&http](std::string token) -> asio::awaitable<std::expected<realdebrid::User, Fault>> {
        const auto& base = http.services().real_debrid;
        co_return co_await http.json<realdebrid::User>(
            bearing(http, base.join("user").value_or(base), token), &realdebrid::fault);
      });
}

asio::awaitable<std::expected<AccountStatus, Fault>> check(const Http& http, Credential credential,
                                                           ServiceKind kind) {
  // A throwaway session with id 0 and a fresh client; it never enters the registry and ends with
  // this coroutine.
  Session session(Account{std::move(credential), 0, kind}, http.fresh());
  // Handled ahead of the token step because with_token supplies the token itself. The RealDebrid
  // case in the switch below is thus not reached and only keeps the list of kinds complete.
  if (kind == ServiceKind::RealDebrid) co_return co_await of_real_debrid(session);
  auto token = co_await session.token(std::nullopt);
  if (!token) co_return std::unexpected(std::move(token.error()));
  const Http& own = *session.http();
  switch (kind) {
    case ServiceKind::AllDebrid:
      co_return co_await of_all_debrid(own, *token);
    case ServiceKind::Premiumize:
      co_return co_await of_premiumize(own, *token);
    case ServiceKind::TorBox:
      co_return co_await of_torbox(own, *token);
    case ServiceKind::MegaDebrid:
      co_return co_await of_mega_debrid(session, *token);
    case ServiceKind::RealDebrid:
      break;
  }
  co_return std::unexpected(Fault(ServiceFault::ServiceDown{}));
}

}  // namespace jvr_debrid
