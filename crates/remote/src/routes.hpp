#pragma once
// The HTTP frame of the remote control: the routes every server task serves, the guard every
// request passes first, and the one form of refusal all endpoints use.

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/net/ip.hpp"
#include "jvr_http/http.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_remote/devices.hpp"
#include "kiln_json/json_read.hpp"

namespace jvr_remote {
struct Inner;
}

namespace jvr_remote::http {

inline constexpr std::size_t kBodyLimit = 65536;
// An uploaded torrent file may be this large.
inline constexpr std::size_t kTorrentLimit = 10485760;
// How long a request waits for the controller's answer.
inline constexpr auto kAskWait = std::chrono::seconds(5);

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
// GET "/", "/app.js", "/app.css", "/icon.png" and "/manifest.webmanifest".
void page_routes(jvr_http::Router& routes);

jvr_engine::net::IpAddr ip_of(const asio::ip::address& address);

// The JSON body read strictly: 415 for another content type, 400 for no JSON, 422 for a
// repeated key. The handler answers 422 itself for a wrong shape.
std::expected<kiln_json::Value, jvr_http::Response> json_body(const jvr_http::Request& request,
                                                              const kiln_json::Shape& shape);
// A JSON answer of that status.
jvr_http::Response json(std::uint16_t status, std::string body);

// The token of an "authorization" header "Bearer <token>", 1 to 128 bytes once trimmed.
std::optional<std::string_view> bearer(const std::string* header);
// The device the request's token belongs to, noted as seen; else the 401 "not-paired" answer.
std::expected<devices::Device, jvr_http::Response> paired(const State& state,
                                                          const jvr_http::Request& request);

// Hands the command, marked as the remote page's, to the controller and answers its line as
// it came (200), or 503 "no-answer" when none comes within kAskWait.
asio::awaitable<jvr_http::Response> ask(const State& state, jvr_ipc::Command command);

// The pairs of a URL query, decoded as a form; none when a key comes twice.
std::optional<std::map<std::string, std::string, std::less<>>> query_pairs(std::string_view query);

// GET "/api/texts?lang=…": the page's texts; a repeated query key is 400.
jvr_http::Response texts(const State& state, const jvr_http::Request& request);

asio::awaitable<jvr_http::Response> pair(const State& state, jvr_http::Request request,
                                         jvr_http::Peer peer);
asio::awaitable<jvr_http::Response> forget(const State& state, jvr_http::Request request);

// The list and what a paired phone asks of it, each one command through the ask bridge.
asio::awaitable<jvr_http::Response> list(const State& state, jvr_http::Request request);
asio::awaitable<jvr_http::Response> add(const State& state, jvr_http::Request request);
asio::awaitable<jvr_http::Response> torrent(const State& state, jvr_http::Request request);
asio::awaitable<jvr_http::Response> act(const State& state, jvr_http::Request request);
asio::awaitable<jvr_http::Response> queue(const State& state, jvr_http::Request request);

}  // namespace jvr_remote::http
