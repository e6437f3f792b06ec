// The HTTP server the remote control and Click'n'Load answer on: a client's bytes read as
// request heads and bodies until they end, answered by the router Click'n'Load's listener
// serves (its body limit, its layers for the pages' headers and the paths of no route, its two
// post routes). The first byte sets how many bytes each read gives, so that heads and bodies
// arrive cut at every place.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "jvr_cnl/cnl.hpp"
#include "jvr_fuzz/input.hpp"
#include "jvr_fuzz/input_stream.hpp"
#include "jvr_fuzz/serve.hpp"
#include "routes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // A listener of its own for each input: the count of posts per site starts again.
  const auto routes = jvr_cnl::router(
      std::make_shared<const jvr_cnl::Callback>([](jvr_cnl::Found) { return true; }),
      std::make_shared<jvr_cnl::Rate>());
  jvr_fuzz::InputStream stream(jvr_fuzz::text_of(data + 1, size - 1), 1 + data[0] * 64u);
  jvr_fuzz::serve(stream, routes, jvr_http::Peer(asio::ip::make_address("127.0.0.1"), 40000));
  return 0;
}
