#pragma once
// The HTTP frame of the remote control: the routes every server task serves, the guard every
// request passes first, and the one form of refusal all endpoints use.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_http/http.hpp"

namespace jvr_remote {
struct Inner;
}

namespace jvr_remote::http {

inline constexpr std::size_t kBodyLimit = 65536;

// What the requests of one server task share.
struct State {
  std::vector<std::string> hosts;  // the extra allowed Host names
  std::weak_ptr<Inner> inner;
  std::uint64_t generation = 0;  // the restart at which this server started
};

// {"error": the code with blanks for hyphens, "code": the code} as JSON.
jvr_http::Response error(std::uint16_t status, std::string_view code);

// Refuses a request from a server since restarted, for a Host not ours, or to the API from
// another site; adds the security headers to everything else. `state` outlives the request.
asio::awaitable<jvr_http::Response> guard(const State& state, jvr_http::Request request,
                                          jvr_http::Next next);

std::shared_ptr<const jvr_http::Router> router(State state);

}  // namespace jvr_remote::http
