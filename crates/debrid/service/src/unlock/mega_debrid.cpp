/*
 * Unlocks a link at Mega-Debrid and returns the direct address alone. mega_debrid wraps get_link
 * in a function that with_token calls with a token, then strips the returned text with
 * cleaned_link before direct checks it. Name and size stay unset because only the link is read
 * from the answer.
 */
#include "heed.hpp"
#include "jvr_debrid/megadebrid.hpp"
#include "unlock.hpp"

namespace jvr_debrid {
namespace megadebrid {

answer::Read<Link> Link::read(const answer::Value& v) {
  return answer::record<Link>(v, answer::must("debridLink", &Link::debridLink));
}

asio::awaitable<std::expected<Link, Fault>> get_link(std::shared_ptr<Http> http, std::string token,
                                                     jvr_engine::url::Url address) {
  // The token travels as a field of the posted form here, not as a bearer header as with the other
  // services.
  Request request = post(*http, "getLink", {{"token", std::move(token)}, {"link", address.str()}});
  auto got = co_await http->send(ServiceKind::MegaDebrid, std::move(request));
  if (!got) co_return std::unexpected(std::move(got.error()));
  co_return heed(*http, ServiceKind::MegaDebrid,
                 read<Link>(got->status, got->body, got->retry_after));
}

// Strips outer white space first and then every double quote at either end, so text wrapped in
// several pairs comes out bare. Spaces inside the quotes stay, and text of only spaces or quotes
// gives an empty string.
std::string cleaned_link(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
  while (!text.empty() && text.front() == '"')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == '"')
    text.remove_suffix(1);
  return std::string(text);
}

}  // namespace megadebrid

namespace unlocking {

asio::awaitable<Result> mega_debrid(Session& session, Url address) {
  auto http = session.http();
  using Answer = std::expected<megadebrid::Link, Fault>;
  // Named, not a temporary: GCC 12 frees a temporary argument of a coroutine call twice.
  std::function<asio::awaitable<Answer>(std::string)> call =
      [http, address](std::string token) -> asio::awaitable<Answer> {
    return megadebrid::get_link(http, std::move(token), address);
  };
  auto got = co_await session.with_token<megadebrid::Link>(std::move(call));
  // Covers faults from with_token as well as from get_link, as both arrive in the same result.
  if (!got) co_return untaken_or(std::move(got.error()));
  auto url = direct(megadebrid::cleaned_link(got->debridLink));
  if (!url) co_return std::unexpected(std::move(url.error()));
  Unlocked out;
  out.url = std::move(*url);
  co_return std::move(out);
}

}  // namespace unlocking
}  // namespace jvr_debrid
