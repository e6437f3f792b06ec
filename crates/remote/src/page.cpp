// The page's five routes: constants of the program, never files read.
#include "page.hpp"

#include "routes.hpp"

namespace jvr_remote::http {
namespace {

asio::awaitable<jvr_http::Response> served(const Asset& asset) {
  jvr_http::Response response = jvr_http::plain(200);
  response.set("content-type", std::string(asset.type));
  response.body = std::string(asset.body);
  co_return response;
}

}  // namespace

void page_routes(jvr_http::Router& routes) {
  for (const Asset& asset : assets()) {
    routes.route("GET", std::string(asset.path),
                 [&asset](jvr_http::Request, jvr_http::Peer) { return served(asset); });
  }
}

}  // namespace jvr_remote::http
