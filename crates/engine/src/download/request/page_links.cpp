/*
 * Fetches one page and collects the links in its text. web_page does the fetching through get,
 * with no retry loop around it, and page_links hands the decoded text and the final address to the
 * link reader. An answer that is no web page is not a failure: its text stays unset and the list
 * of links comes out empty.
 */
#include "jvr_engine/download/page_links.hpp"

#include "download/request/body_reads.hpp"
#include "download/request/classify.hpp"
#include "jvr_engine/download/client_with.hpp"
#include "jvr_engine/download/first_request.hpp"
#include "jvr_engine/html/html.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_engine::download {

asio::awaitable<std::expected<WebPage, Error>> web_page(Options options, url::Url address,
                                                        http::Headers headers) {
  auto building = http_client(options, address);
  auto built = co_await std::move(building);
  if (!built) co_return std::unexpected(std::move(built.error()));
  auto asking = get(*built, address, std::move(headers), std::nullopt, options.site_agent(), false);
  auto got = co_await std::move(asking);
  if (!got) co_return std::unexpected(std::move(got.error()));
  // The address is taken here because whole_body moves the answer out of got further down.
  WebPage page{got->answer.url(), std::nullopt};
  if (!is_web_page(got->answer.headers())) co_return page;
  auto reading = read_up_to(whole_body(*got), kLinkPageLimit);
  auto body = co_await std::move(reading);
  if (!body) co_return std::unexpected(std::move(body.error()));
  // Whole pieces may pass the limit; what lies past it is not read as the page's.
  if (body->size() > kLinkPageLimit) body->resize(kLinkPageLimit);
  // The cut can fall in the middle of a character, so the decoding has to put up with broken
  // UTF-8.
  page.text = kiln_text::lossy_utf8(*body);
  co_return page;
}

asio::awaitable<std::expected<PageLinks, Error>> page_links(Options options, url::Url address,
                                                            http::Headers headers) {
  auto fetching = web_page(std::move(options), std::move(address), std::move(headers));
  auto page = co_await std::move(fetching);
  if (!page) co_return std::unexpected(std::move(page.error()));
  PageLinks found{page->final_url, {}};
  if (page->text) found.links = html::links(*page->text, page->final_url);
  co_return found;
}

}  // namespace jvr_engine::download
