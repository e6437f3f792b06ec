// The HTTP server the remote control and Click'n'Load answer on: a client's bytes read as
// request heads and bodies, answered, until they end. The first byte sets how many bytes each
// read gives, so that heads and bodies arrive cut at every place.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <asio.hpp>

#include "jvr_fuzz/input.hpp"
#include "jvr_fuzz/input_stream.hpp"
#include "jvr_http/http.hpp"

namespace {

std::shared_ptr<const jvr_http::Router> router() {
  auto made = std::make_shared<jvr_http::Router>();
  made->body_limit(4096);
  made->route("GET", "/",
              [](jvr_http::Request, jvr_http::Peer) -> asio::awaitable<jvr_http::Response> {
                co_return jvr_http::plain(204);
              });
  made->route(
      "POST", "/api/add",
      [](jvr_http::Request request, jvr_http::Peer) -> asio::awaitable<jvr_http::Response> {
        if (auto refused = jvr_http::refuse_json(request)) co_return *refused;
        co_return jvr_http::plain(200);
      },
      1 << 20);
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const auto routes = router();
  jvr_fuzz::InputStream stream(jvr_fuzz::text_of(data + 1, size - 1), 1 + data[0] * 64u);
  asio::io_context context;
  const jvr_http::Peer peer(asio::ip::make_address("127.0.0.1"), 40000);
  asio::co_spawn(context, jvr_http::serve(stream, routes, peer), asio::detached);
  context.run();
  return 0;
}
