// The route table of one server task.
#include "routes.hpp"

namespace jvr_remote::http {
namespace {

// Turns a finished response into the awaitable that a route returns; taken by value, it lives in
// the coroutine's frame.
asio::awaitable<jvr_http::Response> answered(jvr_http::Response response) {
  co_return response;
}

}  // namespace

std::shared_ptr<const jvr_http::Router> router(State state) {
  auto routes = std::make_shared<jvr_http::Router>();
  const auto shared = std::make_shared<const State>(std::move(state));
  routes->body_limit(kBodyLimit);
  // One state for the guard and every handler, living as long as the router.
  page_routes(*routes);
  routes->route("GET", "/api/texts", [shared](jvr_http::Request request, jvr_http::Peer) {
    return answered(texts(*shared, request));
  });
  routes->route("POST", "/api/pair", [shared](jvr_http::Request request, jvr_http::Peer peer) {
    return pair(*shared, std::move(request), peer);
  });
  // The wrapper checks no token: a handler given here has to call paired() itself. The outer
  // lambda's references serve only during this call; the stored one keeps its own copies of shared
  // and handler.
  const auto paired_route = [&](std::string method, std::string path, auto handler,
                                std::optional<std::size_t> limit = std::nullopt) {
    routes->route(
        std::move(method), std::move(path),
        [shared, handler](jvr_http::Request request, jvr_http::Peer) {
          return handler(*shared, std::move(request));
        },
        limit);
  };
  paired_route("GET", "/api/list", list);
  paired_route("POST", "/api/add", add);
  // An upload may reach 10485760 bytes here; the routes without a limit of their own keep the
  // 65536 set above.
  paired_route("POST", "/api/torrent", torrent, kTorrentLimit);
  paired_route("POST", "/api/act", act);
  paired_route("POST", "/api/queue", queue);
  routes->route("POST", "/api/forget", [shared](jvr_http::Request request, jvr_http::Peer) {
    return forget(*shared, std::move(request));
  });
  // Put around the routes, the page's files included, so guard sees a request first and decides
  // through next whether its handler runs.
  routes->layer([shared](jvr_http::Request request, jvr_http::Peer, jvr_http::Next next) {
    return guard(*shared, std::move(request), std::move(next));
  });
  return routes;
}

}  // namespace jvr_remote::http
