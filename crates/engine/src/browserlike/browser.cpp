#include "jvr_engine/browserlike/browser.hpp"

#include <utility>

#include "jvr_engine/agent/automatic.hpp"
#include "jvr_engine/http/answer_headers.hpp"

namespace jvr_engine::browserlike {

std::expected<Browser, failure::Error> Browser::create(const url::Url& /*address*/,
                                                       const http::Headers& headers) {
  if (!headers.contains("User-Agent")) return Browser(agent::automatic());
  auto agent = http::header_str(headers, "User-Agent");
  // The requester would refuse the download anyway; an unusable agent ends it the same way.
  if (!agent) return std::unexpected(failure::Error(failure::Error::BotCheck{}));
  return Browser(std::string(*agent));
}

asio::awaitable<std::expected<http::Response, failure::Error>> Browser::get(
    url::Url /*address*/, http::Headers /*headers*/) const {
  co_return std::unexpected(failure::Error(failure::Error::BotCheck{}));
}

}  // namespace jvr_engine::browserlike
