/*
 * Fetches a page and returns the videos it declares, together with the address that answered in
 * the end. Failures of the client, the request or the reading are passed on, while an answer that
 * is no web page succeeds with an empty result.
 */
#include "jvr_engine/download/page_videos.hpp"

#include "download/request/body_reads.hpp"
#include "download/request/classify.hpp"
#include "jvr_engine/download/client_with.hpp"
#include "jvr_engine/download/first_request.hpp"
#include "jvr_engine/html/html.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_engine::download {

asio::awaitable<std::expected<std::pair<url::Url, html::DeclaredVideos>, Error>> page_videos(
    url::Url address, http::Headers headers, const Options& options) {
  // 2 MiB. The body is not cut back after reading, so if whole pieces run past the limit, they are
  // searched as well.
  constexpr std::size_t kPageLimit = 2'097'152;
  auto client = co_await http_client(options, address);
  if (!client) co_return std::unexpected(client.error());
  // The caller's own time limit ends the work, through this coroutine's slot.
  auto asking = get(std::move(*client), std::move(address), std::move(headers), std::nullopt,
                    options.site_agent(), false);
  auto asked = co_await std::move(asking);
  if (!asked) co_return std::unexpected(asked.error());
  // Copied before whole_body moves the answer away; both successful results return it.
  url::Url final_address = asked->answer.url();
  if (!is_web_page(asked->answer.headers())) {
    co_return std::pair{std::move(final_address), html::DeclaredVideos{}};
  }
  auto reading = read_up_to(whole_body(*asked), kPageLimit);
  auto body = co_await std::move(reading);
  if (!body) co_return std::unexpected(body.error());
  auto videos = html::declared_videos(kiln_text::lossy_utf8(*body), final_address);
  co_return std::pair{std::move(final_address), std::move(videos)};
}

}  // namespace jvr_engine::download
