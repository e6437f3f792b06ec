// A web page's Click'n'Load post as the receiver takes it: the first line is the path and the
// posting page's origin ("/flash/addcrypted2 https://site.example"), the rest the form body. It
// arrives as the browser sends it and goes through the receiver's own router: the body limit,
// the pages' headers, the form, the decryption or the plain links, the package, the posts
// counted per site, the hand-over.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "jvr_cnl/cnl.hpp"
#include "jvr_fuzz/input.hpp"
#include "jvr_fuzz/input_stream.hpp"
#include "jvr_fuzz/serve.hpp"
#include "routes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [first, body] = jvr_fuzz::first_line(jvr_fuzz::text_of(data, size));
  const auto space = first.find(' ');
  const auto path = first.substr(0, space);
  const auto origin =
      space == std::string_view::npos ? std::string_view{} : first.substr(space + 1);
  std::string request = "POST " + std::string(path) +
                        " HTTP/1.1\r\nHost: 127.0.0.1:9666\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\n";
  if (!origin.empty()) request += "Origin: " + std::string(origin) + "\r\n";
  request += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  request += body;
  // A receiver of its own for each input: the count of posts per site starts again.
  const auto routes = jvr_cnl::router(
      std::make_shared<const jvr_cnl::Callback>([](jvr_cnl::Found) { return true; }),
      std::make_shared<jvr_cnl::Rate>());
  jvr_fuzz::InputStream stream(request, request.size());
  jvr_fuzz::serve(stream, routes, jvr_http::Peer(asio::ip::make_address("127.0.0.1"), 40000));
  return 0;
}
