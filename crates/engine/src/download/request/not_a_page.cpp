/*
 * Peeks at the start of the body and refuses HTML; since the body is moved in, a caller has to go
 * on with the one handed back.
 */
#include "download/request/not_a_page.hpp"

#include <utility>

#include "download/request/body_reads.hpp"
#include "download/request/classify.hpp"

namespace jvr_engine::download {

asio::awaitable<std::expected<Body, Error>> not_a_page(Body body) {
  auto looking = peek(std::move(body), 1024);
  auto peeked = co_await std::move(looking);
  if (!peeked) co_return std::unexpected(std::move(peeked.error()));
  if (sniffs_as_html(peeked->look.span())) co_return std::unexpected(Error(Error::GotWebPage{}));
  co_return std::move(peeked->body);
}

}  // namespace jvr_engine::download
