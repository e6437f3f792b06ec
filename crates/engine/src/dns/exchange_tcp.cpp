#include "exchange.hpp"

#include "jvr_engine/net/connect.hpp"

namespace jvr_engine::dns {

std::string stream_failure(const std::error_code& code) {
  if (code == asio::error::eof) return "the server closed the connection";
  return code.message();
}

asio::awaitable<wire::Outcome> exchange_tcp(const Library::Impl& library, const NameServer& server,
                                            const std::string& host) {
  const asio::ip::tcp::endpoint endpoint(net::to_asio(server.ip), server.port);
  auto socket = co_await library.through.connect_tcp(endpoint, library.options.query_timeout);
  if (!socket) co_return wire::Outcome::failed(socket.error().text());
  co_return co_await ask_over_stream(*socket, host);
}

}  // namespace jvr_engine::dns
