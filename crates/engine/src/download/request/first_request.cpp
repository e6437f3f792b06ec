/*
 * Sends the first request of a download and follows what the answers point to until one can be
 * taken as the file. get is the core loop: each round builds a request from the current address
 * and headers, then returns an answer, returns an error, or goes round again. Headers belong to
 * one target, so they are rescoped before the address moves on. first_get puts get into the retry
 * loop, FirstAsk::at adds one more try with another User-Agent after a 403, and whole_body later
 * joins the bytes get has read with the rest.
 */
#include "jvr_engine/download/first_request.hpp"

#include <span>
#include <string_view>
#include <utility>

#include "download/cancellable.hpp"
#include "download/request/body_reads.hpp"
#include "download/request/classify.hpp"
#include "download/request/cookies.hpp"
#include "download/request/declared_length.hpp"
#include "download/request/redirect_kind.hpp"
#include "download/retry_loop.hpp"
#include "jvr_engine/download/request_building.hpp"
#include "jvr_engine/download/scoping.hpp"
#include "jvr_engine/http/answer_headers.hpp"
#include "jvr_engine/sites/sites.hpp"

namespace jvr_engine::download {
namespace {

using Clock = std::chrono::steady_clock;

// Pages are read only up to this, and only when they are not known to be longer.
constexpr std::size_t kPageLimit = 262'144;
// `hops` at most this before a redirect is followed by hand: 20 in all.
constexpr int kMaxHops = 19;
// `looks` at most this before a page is looked at: 5 in all.
constexpr int kMaxLooks = 4;

asio::awaitable<std::expected<http::Response, Error>> send(DownloadClient client,
                                                           http::Request request) {
  auto answer = co_await client.fetch(std::move(request));
  if (!answer) co_return std::unexpected(Error::from(std::move(answer.error())));
  co_return std::move(*answer);
}

// A first request whose run keeps no log.
class Unlogged final : public RunLog {
 public:
  void event(std::string) override {}
  void retrying(std::uint32_t, const Error&) override {}
};

bool leaves_https(const url::Url& from, const url::Url& to) {
  return from.scheme() == "https" && to.scheme() != "https";
}

// An answer that declares no length counts as short, as the reading itself is given the same
// limit. A declared 262,145 does not.
bool short_enough(const http::Response& answer) {
  auto len = answer.content_length();
  return !len || *len <= kPageLimit;
}

// What a refusing page leaves behind while its second look is asked: the refusal to return if that
// look leads nowhere, and the page's address to tell whether it leads anywhere new.
struct Pending {
  failure::Refusal refusal;
  url::Url page;
};

}  // namespace

// Moves the answer out of first, so its headers and address must be read before this call. Bytes
// already read cannot be read from the connection again, so a non-empty front is put before the
// rest, whose Body also gets their count.
Body whole_body(FirstAnswer& first) {
  if (first.front.empty()) return Body(std::move(first.answer));
  const std::uint64_t read = first.front.size();
  return Body(first.front, std::make_unique<Body>(std::move(first.answer), read));
}

// The loop changes its own copies of address and headers, so a caller can start over with the
// originals. A post body turns off the site rewrites, the redirects followed by hand and the looks
// into pages: an accepted answer to a post is returned unread.
asio::awaitable<std::expected<FirstAnswer, Error>> get(
    DownloadClient client, url::Url address, http::Headers headers,
    std::optional<std::vector<std::uint8_t>> post, bool site_agent, bool expects_file) {
  using Result = std::expected<FirstAnswer, Error>;
  const bool posting = post.has_value();
  int hops = 0;
  int looks = 0;
  bool second_look = false;
  std::optional<Pending> pending;

  if (!posting) {
    if (auto refusal = sites::not_a_file(address)) {
      co_return Result(std::unexpected(Error(Error::Refused{std::move(*refusal)})));
    }
    if (auto direct = sites::rewrite(address)) {
      // Scoped while address still names the old target. With the two lines swapped,
      // scoped_headers would not see the old address at all.
      headers = scoped_headers(headers, address, *direct);
      address = std::move(*direct);
    }
  }

  for (;;) {
    http::Request request = build(address, post, headers, site_agent);
    const auto sent_at = Clock::now();
    auto sending = send(client, std::move(request));
    auto giving_way = or_cancelled(std::move(sending));
    auto sent = co_await std::move(giving_way);
    if (!sent) co_return Result(std::unexpected(std::move(sent.error())));
    const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - sent_at);
    http::Response answer = std::move(*sent);
    // The client may have followed redirects itself, so the address that answered can differ from
    // the one asked.
    const url::Url final_url = answer.url();
    const std::uint16_t status = answer.status();

    // Redirects the client's policy left alone, between hosts of one service.
    if (!posting && status >= 300 && status <= 399 && hops <= kMaxHops) {
      if (auto location = header_str(answer.headers(), "Location")) {
        auto next = final_url.join(*location);
        // A redirect to another party, or one whose Location cannot be joined, is not followed: it
        // falls through and ends as an error below.
        if (next && sites::same_party(final_url, *next)) {
          headers = scoped_headers(headers, address, *next);
          // Cookies set over https are not taken along to an address without it.
          if (!leaves_https(final_url, *next)) {
            add_cookies(headers, set_cookies(answer.headers()));
          }
          address = std::move(*next);
          hops += 1;
          continue;
        }
      }
    }

    // This answer is the second look. It counts only if it is a page with status 200 whose address
    // rewrites to something other than the page that refused; otherwise the first refusal is
    // returned rather than an error about the second look. Without the comparison the loop could
    // go straight back to the page that has already refused.
    if (pending) {
      Pending taken = std::move(*pending);
      pending.reset();
      bool goes_on = false;
      if (status == 200 && is_web_page(answer.headers())) {
        auto rewritten = sites::rewrite(final_url);
        goes_on = rewritten && rewritten->str() != taken.page.str();
      }
      if (!goes_on) co_return Result(std::unexpected(Error(Error::Refused{taken.refusal})));
    }

    // Asked before the general status checks, so that a site's own reason wins over a bare status
    // code.
    if (auto refusal = sites::refused(address, final_url, status)) {
      co_return Result(std::unexpected(Error(Error::Refused{std::move(*refusal)})));
    }

    if (status == 429 || status == 503) {
      co_return Result(
          std::unexpected(Error(Error::Throttled{status, retry_after(answer.headers())})));
    }
    // The most telling error comes first: a bot check, then a redirect that was not followed, then
    // the bare code. Past this block the status is 200 or 206.
    if (status != 200 && status != 206) {
      if (is_bot_check(status, answer.headers())) {
        co_return Result(std::unexpected(Error(Error::BotCheck{})));
      }
      if (auto elsewhere = redirect_elsewhere(status, answer.headers())) {
        co_return Result(std::unexpected(Error(Error::BadAnswer{std::move(*elsewhere)})));
      }
      co_return Result(std::unexpected(Error(Error::Status{status})));
    }
    if (auto fault = unusable_length(answer.headers())) {
      co_return Result(std::unexpected(Error(Error::BadAnswer{std::move(*fault)})));
    }

    headers = scoped_headers(headers, address, final_url);

    const bool web_page = is_web_page(answer.headers());
    const bool has_type = answer.headers().contains("Content-Type");
    const bool has_disposition = answer.headers().contains("Content-Disposition");
    // Only noted here, not yet an error, as the page may still lead to the file by a refresh, a
    // rewrite or its content. GotWebPage is returned once these give nothing or the looks are
    // spent.
    const bool page_instead_of_file = !posting && status == 200 && web_page && !has_disposition &&
                                      (sites::expects_file(final_url) || expects_file);
    // A short answer with neither header may be a page or the file itself, which only its bytes
    // can tell.
    const bool small_untyped = !posting && expects_file && looks <= kMaxLooks && status == 200 &&
                               !has_type && !has_disposition && short_enough(answer);

    // A posted answer, a 206 and whatever arrives after the last look are not read here, so they
    // go out without a front.
    if (posting || status != 200 || looks > kMaxLooks) {
      if (page_instead_of_file) co_return Result(std::unexpected(Error(Error::GotWebPage{})));
      co_return Result(FirstAnswer{std::move(answer), std::move(headers), took});
    }

    const std::vector<std::string> cookies = set_cookies(answer.headers());
    std::optional<RefreshTarget> next;
    // The pointers are tried in a fixed order: the Refresh header, the site rewrite, what the
    // site's reader finds in the page, then a meta refresh. The first two need no body, so the
    // page is read only when both give nothing.
    if (auto refresh = header_text(answer.headers(), "Refresh")) {
      next = refresh_target(*refresh, final_url);
    }
    if (!next && web_page) {
      if (auto direct = sites::rewrite(final_url)) next = RefreshTarget{{}, std::move(*direct)};
    }

    if (!next) {
      if (!((web_page || small_untyped) && short_enough(answer))) {
        if (page_instead_of_file) co_return Result(std::unexpected(Error(Error::GotWebPage{})));
        co_return Result(FirstAnswer{std::move(answer), std::move(headers), took});
      }
      auto reading = read_front(answer, kPageLimit);
      auto read = co_await std::move(reading);
      if (!read) co_return Result(std::unexpected(std::move(read.error())));
      const std::string& body = *read;
      const bool html = sniffs_as_html(std::string_view(body));
      // The answer as it came: what was read of it is given again before the rest. An answer
      // that set cookies is asked again with them, as the next answer may differ.
      const auto as_it_came = [&]() -> std::optional<FirstAnswer> {
        // The headers were scoped to final_url above, so the cookies go back to the address that
        // set them. Without cookies the answer is moved out, so the caller has to return the
        // result at once.
        add_cookies(headers, cookies);
        if (!cookies.empty()) return std::nullopt;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
        return FirstAnswer{std::move(answer), std::move(headers), took,
                           Bytes(std::vector<std::uint8_t>(bytes, bytes + body.size()))};
      };

      // An untyped short answer that is no page was the file after all.
      if (small_untyped && !page_instead_of_file && !html) {
        if (auto whole = as_it_came()) co_return Result(std::move(*whole));
        address = final_url;
        // Puts the count past the limit, so the repeated answer is returned without another look.
        // Otherwise a server that sets a cookie on each answer would be asked again without end.
        looks = kMaxLooks + 1;
        continue;
      }

      sites::PageSays says = sites::read_page(final_url, body);
      if (auto* found = says.get_if<sites::PageSays::Next>()) {
        next = RefreshTarget{{}, found->address};
      } else if (auto* refuses = says.get_if<sites::PageSays::Refuses>()) {
        auto other = sites::second_look(final_url);
        // second_look stays set for the rest of the run, so a second refusing page is final and
        // cannot start another detour.
        if (!other || second_look) {
          co_return Result(std::unexpected(Error(Error::Refused{refuses->refusal})));
        }
        second_look = true;
        pending = Pending{refuses->refusal, final_url};
        next = RefreshTarget{{}, std::move(*other)};
      } else {
        next = meta_refresh(body, final_url);
        if (!next) {
          if (page_instead_of_file || (small_untyped && html)) {
            co_return Result(std::unexpected(Error(Error::GotWebPage{})));
          }
          if (auto whole = as_it_came()) co_return Result(std::move(*whole));
          address = final_url;
          looks = kMaxLooks + 1;
          continue;
        }
      }
    }

    if (next->delay > std::chrono::milliseconds::zero()) {
      auto sleeping = pause(*client.clock, next->delay);
      auto slept = co_await std::move(sleeping);
      if (!slept) co_return Result(std::unexpected(std::move(slept.error())));
    }
    headers = scoped_headers(headers, final_url, next->address);
    const bool same_host = next->address.host() == final_url.host();
    // Targets outside this host and its party, and those that leave https, get none of the cookies
    // this answer set.
    if ((same_host || sites::same_party(final_url, next->address)) &&
        !leaves_https(final_url, next->address)) {
      add_cookies(headers, cookies);
    }
    address = std::move(next->address);
    // Followed pages and second looks share this count. A page that refreshes to itself is
    // followed with looks at 0 to 4; the sixth answer finds looks at 5 and is returned, or fails
    // as GotWebPage where a file was expected.
    looks += 1;
  }
}

asio::awaitable<std::expected<FirstAnswer, Error>> first_get(DownloadClient client,
                                                             url::Url address,
                                                             http::Headers headers, Options options,
                                                             bool expects_file,
                                                             std::shared_ptr<RunLog> shared) {
  // The lambda refers to this coroutine's own parameters, which stay alive while it waits for
  // first_try. get takes address and headers by value, so each attempt starts from the original
  // ones, not from where the last attempt had got to.
  std::function<asio::awaitable<std::expected<FirstAnswer, Error>>()> attempt = [&]() {
    return get(client, address, headers, options.post, options.site_agent(), expects_file);
  };
  Unlogged unlogged;
  RunLog& log = shared ? static_cast<RunLog&>(*shared) : unlogged;
  auto trying = first_try<FirstAnswer>(options, log, std::move(attempt));
  auto tried = co_await std::move(trying);
  if (!tried) co_return std::unexpected(std::move(tried.error()));
  co_return std::move(tried->value);
}

// On a 403 with a spare agent, options is changed for good: the spare becomes the user agent and
// is then emptied, so a later call with the same options cannot switch again. The last member of
// Asked is true after the switch, even if building the second client fails.
asio::awaitable<FirstAsk::Asked> FirstAsk::at(Options& options, url::Url address,
                                              http::Headers headers) const {
  auto building = client_with(options, address, as_get, seen, true);
  auto built = co_await std::move(building);
  if (!built) co_return Asked{std::unexpected(std::move(built.error())), std::nullopt, false};
  DownloadClient client = std::move(*built);
  if (shared) {
    for (const auto& skipped : client.skipped_proxies)
      shared->event(skipped);
  }
  auto asking = first_get(client, address, headers, options, expects_file, shared);
  auto result = co_await std::move(asking);

  const Error::Status* refused = result ? nullptr : result.error().get_if<Error::Status>();
  // Only a plain 403 status leads to the second try. Other errors, a site's refusal among them,
  // are returned as they are, together with the client that got them.
  if (!refused || refused->code != 403 || !options.retry_agent) {
    co_return Asked{std::move(result), std::move(client), false};
  }

  options.user_agent = std::move(*options.retry_agent);
  options.retry_agent.reset();
  if (shared) {
    shared->event("The server refused the browser's User-Agent; asking as Skerry Download Manager");
  }
  auto rebuilding = client_with(options, address, as_get, seen, true);
  auto rebuilt = co_await std::move(rebuilding);
  if (!rebuilt) co_return Asked{std::unexpected(std::move(rebuilt.error())), std::nullopt, true};
  DownloadClient own = std::move(*rebuilt);
  auto again = first_get(own, address, headers, options, expects_file, shared);
  auto second = co_await std::move(again);
  co_return Asked{std::move(second), std::move(own), true};
}

}  // namespace jvr_engine::download
