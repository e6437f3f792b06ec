#include <openssl/ssl.h>

#include <asio/ssl/stream.hpp>

#include "exchange.hpp"
#include "jvr_engine/net/connect.hpp"

namespace jvr_engine::dns {
namespace {

// The handshake's error, in the certificate check's words when that refused the server.
std::string handshake_failure(const jvr_engine::tls::ClientConfig& tls, const std::error_code& code,
                              const SSL* ssl) {
  if (auto refusal = tls.refusal(ssl)) return refusal->text;
  return stream_failure(code);
}

}  // namespace

asio::awaitable<wire::Outcome> exchange_tls(const Library::Impl& library, const NameServer& server,
                                            const std::string& host) {
  const asio::ip::tcp::endpoint endpoint(net::to_asio(server.ip), server.port);
  auto socket = co_await library.through.connect_tcp(endpoint, library.options.query_timeout);
  if (!socket) co_return wire::Outcome::failed(socket.error().text());

  SSL* ssl = SSL_new(library.tls.native());
  if (ssl == nullptr) co_return wire::Outcome::failed("cannot set up TLS");
  asio::ssl::stream<asio::ip::tcp::socket> stream(std::move(*socket), ssl);  // owns ssl now
  if (auto named = tls::expect_server(ssl, server.tls_name); !named) {
    co_return wire::Outcome::failed(named.error().text);
  }

  auto [handshake_error] = co_await stream.async_handshake(
      asio::ssl::stream_base::client, asio::experimental::as_tuple(asio::use_awaitable));
  if (handshake_error)
    co_return wire::Outcome::failed(handshake_failure(library.tls, handshake_error, ssl));
  co_return co_await ask_over_stream(stream, host);
}

}  // namespace jvr_engine::dns
