/*
 * Unlocks a link at Real-Debrid and returns the direct address with name, size and a connection
 * count. real_debrid hands with_token a function that runs unrestrict with the token it is given,
 * then checks the answer and copies over only the values that make sense. All fields are optional
 * when read, so a missing download address is handled there and not as a malformed answer.
 */
#include "jvr_debrid/realdebrid.hpp"
#include "unlock.hpp"

namespace jvr_debrid {
namespace realdebrid {

answer::Read<Unrestricted> Unrestricted::read(const answer::Value& v) {
  return answer::record<Unrestricted>(v, answer::may("download", &Unrestricted::download),
                                      answer::may("filename", &Unrestricted::filename),
                                      answer::may("filesize", &Unrestricted::filesize),
                                      answer::may("chunks", &Unrestricted::chunks));
}

asio::awaitable<std::expected<Unrestricted, Fault>> unrestrict(std::shared_ptr<Http> http,
                                                               std::string token,
                                                               jvr_engine::url::Url address) {
  Request request = http->post_form(*http->services().real_debrid.join("unrestrict/link"),
                                    {{"link", address.str()}, {"remote", "0"}});
  Http::bearer(request, token);
  co_return co_await http->json<Unrestricted>(std::move(request), &fault);
}

}  // namespace realdebrid

namespace unlocking {

asio::awaitable<Result> real_debrid(Session& session, Url address) {
  auto http = session.http();
  using Answer = std::expected<realdebrid::Unrestricted, Fault>;
  // Named, not a temporary: GCC 12 frees a temporary argument of a coroutine call twice.
  std::function<asio::awaitable<Answer>(std::string)> call =
      [http, address](std::string token) -> asio::awaitable<Answer> {
    // Address is copied for each call, so the function can be called again with another token.
    return realdebrid::unrestrict(http, std::move(token), address);
  };
  auto got = co_await session.with_token<realdebrid::Unrestricted>(std::move(call));
  if (!got) co_return untaken_or(std::move(got.error()));
  // A missing address means no file. An address that is present but unusable gets its fault from
  // direct instead.
  if (!got->download) co_return std::unexpected(no_file());
  auto url = direct(*got->download);
  if (!url) co_return std::unexpected(std::move(url.error()));
  Unlocked out;
  out.url = std::move(*url);
  out.name = usable_name(got->filename);
  if (got->filesize > 0) out.size = static_cast<std::uint64_t>(got->filesize);
  // Zero or less leaves the connection count unset. Larger values are capped before the cast to 32
  // bits, where 4294967296 would otherwise wrap to 0.
  if (got->chunks > 0) {
    out.connections = static_cast<std::uint32_t>(std::min<std::int64_t>(got->chunks, UINT32_MAX));
  }
  co_return std::move(out);
}

}  // namespace unlocking
}  // namespace jvr_debrid
