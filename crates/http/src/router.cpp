/*
 * Keeps routes and layers and leads each request through the layers to the first route whose
 * method and path both match. handle() starts at the outermost layer, through() calls one layer
 * with a next that leads to the following one, and past the last layer dispatch() picks the route.
 * A layer that does not call next ends the path there.
 */
#include "jvr_http/http.hpp"

namespace jvr_http {

Router& Router::route(std::string method, std::string path, Handler handler,
                      std::optional<std::size_t> body_limit) {
  routes_.push_back(Route{std::move(method), std::move(path), std::move(handler), body_limit});
  return *this;
}

Router& Router::body_limit(std::size_t bytes) {
  body_limit_ = bytes;
  return *this;
}

Router& Router::layer(Layer layer) {
  layers_.push_back(std::move(layer));
  return *this;
}

// Takes the first match, as dispatch() does, so limit and handler come from the same route.
std::size_t Router::limit_for(std::string_view method, std::string_view path) const {
  for (const auto& route : routes_) {
    if (route.method == method && route.path == path) {
      return route.body_limit.value_or(body_limit_);
    }
  }
  return body_limit_;
}

asio::awaitable<Response> Router::handle(Request request, Peer peer) const {
  return through(0, std::move(request), peer);
}

asio::awaitable<Response> Router::through(std::size_t index, Request request, Peer peer) const {
  if (index == layers_.size()) {
    auto answer = dispatch(std::move(request), peer);
    co_return co_await std::move(answer);
  }
  // With two layers, handle() runs through(0), the calls of next run through(1) and through(2),
  // and the last one dispatches. The captured this means that the router must outlive the request.
  Next next = [this, index, peer](Request inner) {
    return through(index + 1, std::move(inner), peer);
  };
  auto answer = layers_[index](std::move(request), peer, std::move(next));
  co_return co_await std::move(answer);
}

asio::awaitable<Response> Router::dispatch(Request request, Peer peer) const {
  bool path_known = false;
  for (const auto& route : routes_) {
    if (route.path != request.path) continue;
    path_known = true;
    // The method is tested before the size, so an oversized request with a wrong method gets 405
    // and not 413.
    if (route.method != request.method) continue;
    // The body was left unread: the handler never sees a cut one.
    if (request.too_large) co_return plain(413);
    auto answer = route.handler(std::move(request), peer);
    co_return co_await std::move(answer);
  }
  if (!path_known) co_return plain(404);
  Response refused = plain(405);
  std::string allow;
  for (const auto& route : routes_) {
    if (route.path != request.path) continue;
    if (!allow.empty()) allow += ", ";
    allow += route.method;
  }
  refused.set("allow", std::move(allow));
  co_return refused;
}

}  // namespace jvr_http
