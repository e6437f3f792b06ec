#pragma once
// The browser-like requester. This system has none that passes a bot check, so it never sends
// anything and refuses every ask. Include only in asynchronous code.

#include <asio/awaitable.hpp>
#include <expected>
#include <string>

#include "jvr_engine/failure/error.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::browserlike {

class Browser {
 public:
  // Its agent is the request's User-Agent, else the automatic one; a User-Agent that is not
  // visible ASCII cannot be used.
  static std::expected<Browser, failure::Error> create(const url::Url& address,
                                                       const http::Headers& headers);

  const std::string& user_agent() const { return user_agent_; }

  // Always BotCheck.
  asio::awaitable<std::expected<http::Response, failure::Error>> get(url::Url address,
                                                                     http::Headers headers) const;

 private:
  explicit Browser(std::string user_agent) : user_agent_(std::move(user_agent)) {}

  std::string user_agent_;
};

}  // namespace jvr_engine::browserlike
