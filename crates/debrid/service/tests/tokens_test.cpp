// Access tokens: exchanges, their cache, the retry after a refused token.

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <future>

#include "jvr_debrid/megadebrid.hpp"
#include "jvr_debrid/session.hpp"
#include "service_fixture.hpp"

namespace jvr_debrid {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

Json token_answer(const std::string& access, std::uint64_t expires_in = 3600) {
  return {{"body",
           {{"access_token", access},
            {"refresh_token", "r2"},
            {"expires_in", expires_in},
            {"token_type", "Bearer"}}}};
}

class Tokens : public testing::ServiceTest {
 protected:
  // Builds the session directly, without the registry, on the fixture's client and so on its fake
  // clock.
  std::shared_ptr<Session> session(Credential credential, ServiceKind kind) {
    return std::make_shared<Session>(Account{std::move(credential), 1, kind}, http);
  }
  // A new session has no access token cached, so its first use makes an exchange.
  std::shared_ptr<Session> oauth() {
    return session(Credential(Credential::Oauth{"client-1", "secret-1", "refresh-1"}),
                   ServiceKind::RealDebrid);
  }
  // Real-Debrid's unlocking request with the token, as the unlocking operation sends it.
  static asio::awaitable<std::expected<Json, Fault>> unrestrict(std::shared_ptr<Http> http,
                                                                std::string token) {
    // The client and the token are by-value parameters, so the coroutine keeps them alive until
    // the answer arrives.
    Request r = http->post_form(*http->services().real_debrid.join("unrestrict/link"),
                                {{"link", "https://files.test/a"}});
    Http::bearer(r, token);
    // The fault function turns an error answer into a Fault; status 401 with error_code 8 becomes
    // SignIn, which is what makes with_token renew the token.
    co_return co_await http->json<Json>(std::move(r), &realdebrid::fault);
  }
  std::expected<Json, Fault> unrestricted(const std::shared_ptr<Session>& s) {
    auto h = http;
    // with_token may call this lambda twice, each time with a different token, so it passes on a
    // copy of the client and keeps its own.
    return run(
        s->with_token<Json>([h](std::string token) { return unrestrict(h, std::move(token)); }));
  }
  // An exchange carries no authorization, so its entry ends in a space.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const auto& c : stand_in.calls())
      out.push_back(c.method + " " + c.path + " " + c.authorization);
    return out;
  }
};

TEST_F(Tokens, ARefusedTokenIsRenewedOnceAndTheCallRunsAgain) {
  // Each route's answers are used in order: the first unlocking request is refused and the second
  // succeeds.
  stand_in.script(
      {{"POST /realdebrid/oauth/v2/token", {token_answer("at-1"), token_answer("at-2")}},
       {"POST /realdebrid/rest/1.0/unrestrict/link",
        Json::array({{{"status", 401}, {"body", {{"error_code", 8}}}},
                     {{"body", {{"download", "https://dl.test/a"}}}}})}});
  auto done = unrestricted(oauth());
  ASSERT_TRUE(done) << done.error().debug();
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         "POST /realdebrid/oauth/v2/token ",
                         "POST /realdebrid/rest/1.0/unrestrict/link Bearer at-1",
                         "POST /realdebrid/oauth/v2/token ",
                         "POST /realdebrid/rest/1.0/unrestrict/link Bearer at-2",
                     }));
  // Index 2 is the second exchange. It sends refresh-1 again, although the first answer carried
  // the refresh token r2.
  const auto exchange = stand_in.calls()[2];
  EXPECT_EQ(exchange.body,
            "client_id=client-1&client_secret=secret-1&code=refresh-1&grant_type=http%3A%2F%2F"
            "oauth.net%2Fgrant_type%2Fdevice%2F1.0");
}

TEST_F(Tokens, APastedTokenGetsNoSecondTry) {
  stand_in.script({{"POST /realdebrid/rest/1.0/unrestrict/link",
                    {{"status", 401}, {"body", {{"error_code", 8}}}}}});
  auto s = session(Credential(Credential::Token{"pasted"}), ServiceKind::RealDebrid);
  // A pasted token can't be renewed, so the refusal goes straight to the caller after a single
  // request.
  EXPECT_EQ(unrestricted(s).error().debug(), "Service(SignIn)");
  EXPECT_EQ(calls(),
            std::vector<std::string>{"POST /realdebrid/rest/1.0/unrestrict/link Bearer pasted"});
  // Even when named as stale, a pasted token is handed back as it is, without an exchange.
  EXPECT_EQ(run(s->token(std::string("pasted"))), "pasted");
}

TEST_F(Tokens, CachedTokensLastUntilTheirInstantOrUntilNamedStale) {
  // The second token reports a lifetime of 200 s, which is less than the 300 s taken off, so it
  // gets the minimum of 60 s.
  stand_in.script({{"POST /realdebrid/oauth/v2/token",
                    {token_answer("at-1"), token_answer("at-2", 200), token_answer("at-3"),
                     token_answer("at-4")}}});
  auto s = oauth();
  EXPECT_EQ(run(s->token(std::nullopt)), "at-1");
  clock->advance(3299s);
  EXPECT_EQ(run(s->token(std::nullopt)), "at-1");
  // Naming a token that isn't the cached one doesn't discard the cache. A caller whose refused
  // token has already been replaced gets the new one without another exchange.
  EXPECT_EQ(run(s->token(std::string("older"))), "at-1");
  clock->advance(1s);  // 3600 - 300 s: at the instant itself, a new exchange
  EXPECT_EQ(run(s->token(std::nullopt)), "at-2");
  clock->advance(59s);  // a short token still lives 60 s
  EXPECT_EQ(run(s->token(std::nullopt)), "at-2");
  // at-2 has a second left, but naming the cached token as stale forces an exchange at once.
  EXPECT_EQ(run(s->token(std::string("at-2"))), "at-3");
  EXPECT_EQ(stand_in.calls().size(), 3u);
  // A failed exchange keeps what the cache held.
  stand_in.script({{"POST /realdebrid/oauth/v2/token", {{"status", 502}}}});
  EXPECT_EQ(run(s->token(std::string("at-3"))).error().debug(), "Service(ServiceDown)");
  EXPECT_EQ(run(s->token(std::nullopt)), "at-3");
}

TEST_F(Tokens, TwoCallersOfAnEmptyCacheShareOneExchange) {
  // The second answer is there to be noticed: a caller that made its own exchange would get at-2.
  stand_in.script(
      {{"POST /realdebrid/oauth/v2/token", {token_answer("at-1"), token_answer("at-2")}}});
  auto s = oauth();
  // Both calls are started before either result is waited for, so they can overlap on the
  // runtime's threads.
  auto a = asio::co_spawn(runtime.executor(), s->token(std::nullopt), asio::use_future);
  auto b = asio::co_spawn(runtime.executor(), s->token(std::nullopt), asio::use_future);
  EXPECT_EQ(a.get(), "at-1");
  EXPECT_EQ(b.get(), "at-1");
  EXPECT_EQ(stand_in.calls().size(), 1u);
}

TEST(TokenUse, EndsFiveMinutesEarlyButLastsAMinute) {
  // 3600 - 300 = 3300.
  EXPECT_EQ(token_use(3600), 3300s);
  // 361 - 300 = 61, the first value above the 60 s minimum.
  EXPECT_EQ(token_use(361), 61s);
  // At 300 nothing is left after the subtraction, and below it an unsigned subtraction would wrap
  // to a huge number; both have to give the minimum.
  for (std::uint64_t short_lived : {200u, 300u, 0u})
    EXPECT_EQ(token_use(short_lived), 60s);
  // The largest value doesn't fit a signed 64-bit count of seconds, so it must not turn into a
  // negative or short lifetime.
  EXPECT_GT(token_use(UINT64_MAX), 3600s);
}

TEST_F(Tokens, MegaDebridSignsInOnceAndKeepsTheTokenUntilNamedStale) {
  // Sign-in gets three answers for the three exchanges below, the last one without a token.
  stand_in.script(Json::parse(R"({
      "POST /megadebrid/api.php?action=connectUser": [
        {"body": {"response_code": "ok", "token": "mt-1", "vip_end": " 42 ", "email": "a@b.test"}},
        {"body": {"response_code": "ok", "token": "mt-2", "vip_end": 1.5}},
        {"body": {"response_code": "ok", "vip_end": 5}}],
      "POST /megadebrid/api.php?action=getUserHistory": [
        {"body": {"response_code": "ok", "history": []}},
        {"body": {"response_code": "TOKEN_ERROR", "response_text": "expired"}}]})"));
  auto s = session(Credential(Credential::Login{"anna", "p&ss word"}), ServiceKind::MegaDebrid);
  EXPECT_EQ(run(s->token(std::nullopt)), "mt-1");
  // The details come from the same answer as the token; vip_end may be a string with spaces around
  // the number.
  EXPECT_EQ(s->mega_details(), (MegaDetails{42, "a@b.test"}));
  // Form values are percent-encoded, so the ampersand in the password can't split the field, and a
  // space becomes %20 rather than a plus sign.
  EXPECT_EQ(stand_in.calls()[0].body, "login=anna&password=p%26ss%20word");
  // A day on the clock doesn't end this token; it is replaced when a caller names it as stale.
  clock->advance(std::chrono::hours(24));
  EXPECT_EQ(run(s->token(std::nullopt)), "mt-1");
  EXPECT_EQ(run(s->token(std::string("mt-1"))), "mt-2");
  // The new sign-in replaces the details as a whole: 1.5 isn't a whole number and reads as 0, and
  // the earlier email doesn't linger.
  EXPECT_EQ(s->mega_details(), (MegaDetails{0, std::nullopt}));
  // An "ok" without a token is unreadable, and the cache stays.
  EXPECT_EQ(run(s->token(std::string("mt-2"))).error().debug(),
            "Service(Other(\"an answer JVR can't read\"))");
  EXPECT_EQ(run(s->token(std::nullopt)), "mt-2");
  // An empty history still proves that the token works.
  EXPECT_TRUE(run(megadebrid::token_works(*http, "mt-2")));
  // The scripted answer sets no error status, so the refusal is read from response_code in the
  // body.
  EXPECT_EQ(run(megadebrid::token_works(*http, "mt-2")).error().debug(), "Service(SignIn)");
  const auto calls = stand_in.calls();
  EXPECT_EQ(calls.back().query, "action=getUserHistory");
  // The check asks for a single history entry, with the token in the form body.
  EXPECT_EQ(calls.back().body, "token=mt-2&limit=1");
}

}  // namespace
}  // namespace jvr_debrid
