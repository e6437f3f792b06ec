#pragma once
// One connection of the program's HTTP server over the fuzz input, run to its end: a route that
// hands work to the blocking pool keeps the connection's context running until it is back.

#include <exception>
#include <memory>

#include <asio.hpp>

#include "jvr_http/http.hpp"

namespace jvr_fuzz {

inline void serve(jvr_http::Stream& stream, const std::shared_ptr<const jvr_http::Router>& routes,
                  const jvr_http::Peer& peer) {
  asio::io_context context;
  auto held = std::make_shared<asio::executor_work_guard<asio::io_context::executor_type>>(
      context.get_executor());
  asio::co_spawn(context, jvr_http::serve(stream, routes, peer),
                 [held](std::exception_ptr) { held->reset(); });
  context.run();
}

}  // namespace jvr_fuzz
