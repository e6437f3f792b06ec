#pragma once
// A web page fetched for the links on it, as the link grabber reads pages. Include only in
// asynchronous code.

#include <asio/awaitable.hpp>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::download {

// The most of a page's body read: 8 MiB.
inline constexpr std::size_t kLinkPageLimit = 8'388'608;

struct WebPage {
  url::Url final_url;
  // None when the answer is not a web page by its type.
  std::optional<std::string> text;
};

// One GET of the address, and at most kLinkPageLimit bytes of its body as text when it is a page.
asio::awaitable<std::expected<WebPage, Error>> web_page(Options options, url::Url address,
                                                        http::Headers headers);

struct PageLinks {
  url::Url final_url;
  std::vector<url::Url> links;
};

// The page's final address and the addresses found on it, in page order; none found when the
// answer is not a web page.
asio::awaitable<std::expected<PageLinks, Error>> page_links(Options options, url::Url address,
                                                            http::Headers headers);

}  // namespace jvr_engine::download
