/*
 * Unlocks a link at Premiumize by asking for its direct downloads and accepting the answer only if
 * it lists exactly one entry. premiumize::direct makes the request and returns the entries, and
 * the function in unlocking turns the single one into an address, name and size.
 */
#include "jvr_debrid/premiumize.hpp"
#include "heed.hpp"
#include "unlock.hpp"

namespace jvr_debrid {
namespace premiumize {

answer::Read<Entry> Entry::read(const answer::Value& v) {
  return answer::record<Entry>(v, answer::may("path", &Entry::path),
                               answer::may("size", &Entry::size),
                               answer::may("link", &Entry::link));
}

answer::Read<DirectDl> DirectDl::read(const answer::Value& v) {
  // An answer without content reads as an empty list, which the caller then reports as no file.
  return answer::record<DirectDl>(v, answer::may("content", &DirectDl::content));
}

asio::awaitable<std::expected<std::vector<Entry>, Fault>> direct(const Http& http,
                                                                 std::string token,
                                                                 jvr_engine::url::Url address) {
  Request request = http.post_form(*http.services().premiumize.join("transfer/directdl"),
                                   {{"src", address.str()}});
  Http::bearer(request, token);
  auto got = co_await http.send(ServiceKind::Premiumize, std::move(request));
  if (!got) co_return std::unexpected(std::move(got.error()));
  // The full name premiumize::read is needed, because the variable read already hides the function
  // inside its own initializer.
  auto read = heed(http, ServiceKind::Premiumize,
                   premiumize::read<DirectDl>(got->status, got->body, got->retry_after));
  if (!read) co_return std::unexpected(std::move(read.error()));
  co_return std::move(read->content);
}

}  // namespace premiumize

namespace unlocking {

asio::awaitable<Result> premiumize(Session& session, Url address) {
  auto token = co_await session.token(std::nullopt);
  if (!token) co_return std::unexpected(std::move(token.error()));
  auto entries = co_await premiumize::direct(*session.http(), *token, std::move(address));
  if (!entries) co_return untaken_or(std::move(entries.error()));
  // Of several entries none is the one asked for more than the others.
  if (entries->size() != 1) co_return std::unexpected(no_file());
  // Refers into entries, which must stay alive and unchanged until the result is filled.
  const premiumize::Entry& entry = entries->front();
  // This is the address check of the unlocking namespace, not premiumize::direct, which sends the
  // request.
  auto url = direct(entry.link);
  if (!url) co_return std::unexpected(std::move(url.error()));
  Unlocked out;
  out.url = std::move(*url);
  // The path can include folders, and only its last part serves as the file name.
  out.name = usable_name(last_segment(entry.path));
  if (entry.size > 0) out.size = static_cast<std::uint64_t>(entry.size);
  co_return std::move(out);
}

}  // namespace unlocking
}  // namespace jvr_debrid
