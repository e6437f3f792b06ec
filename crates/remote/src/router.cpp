// The route table of one server task.
#include "routes.hpp"

namespace jvr_remote::http {

std::shared_ptr<const jvr_http::Router> router(State state) {
  auto routes = std::make_shared<jvr_http::Router>();
  routes->body_limit(kBodyLimit);
  // The layer lives in the router, which every connection holds while it serves.
  routes->layer(
      [state = std::move(state)](jvr_http::Request request, jvr_http::Peer, jvr_http::Next next) {
        return guard(state, std::move(request), std::move(next));
      });
  return routes;
}

}  // namespace jvr_remote::http
