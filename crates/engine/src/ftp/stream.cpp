/*
 * Wraps one TCP connection that can switch to TLS midway. The socket lives either in the plain
 * member or inside the TLS stream, and each read, write and close picks whichever holds it.
 * Failures come back as result values rather than exceptions, and an orderly or truncated end of
 * the connection is reported as a read of zero bytes.
 */
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "client.hpp"

namespace jvr_engine::ftp::client {
namespace {

// Codes of the SSL category are packed OpenSSL errors, so OpenSSL itself has to format them.
std::string tls_text(const std::error_code& code) {
  if (code.category() == asio::error::get_ssl_category()) {
    char text[256] = {};
    ERR_error_string_n(static_cast<unsigned long>(code.value()), text, sizeof text);
    return text;
  }
  return code.message();
}

// A peer that drops the connection without the TLS closing message counts as an ordinary end, not
// as an error.
bool is_end(const std::error_code& code) {
  return code == asio::error::eof || code == asio::ssl::error::stream_truncated;
}

}  // namespace

ClientError io_error(std::string text) {
  ClientError error;
  error.text = std::move(text);
  return error;
}

Stream::Stream(asio::ip::tcp::socket socket) : plain_(std::move(socket)) {}
Stream::~Stream() = default;
Stream::Stream(Stream&&) noexcept = default;

asio::ip::tcp::socket& Stream::socket() {
  return tls_ ? tls_->next_layer() : *plain_;
}

SSL* Stream::ssl() const {
  return tls_ ? tls_->native_handle() : nullptr;
}

asio::awaitable<Result<void>> Stream::start_tls(const tls::ClientConfig& config,
                                                const std::string& host, SSL_SESSION* resume) {
  SSL* ssl = SSL_new(config.native());
  if (ssl == nullptr) {
    ClientError error{ClientError::Kind::Tls, false, "cannot set up TLS", {}, {}};
    co_return std::unexpected(std::move(error));
  }
  // The TLS stream takes over both the socket and the SSL handle. The plain member is emptied
  // right after, because a moved-from socket would otherwise still look usable.
  tls_ = std::make_unique<asio::ssl::stream<asio::ip::tcp::socket>>(std::move(*plain_), ssl);
  plain_.reset();
  // The expected server name and the session to resume must both be set before the handshake,
  // which is where they take effect.
  if (auto named = tls::expect_server(ssl, host); !named) {
    ClientError error{ClientError::Kind::Tls, false, named.error().text, {}, {}};
    co_return std::unexpected(std::move(error));
  }
  if (resume != nullptr) SSL_set_session(ssl, resume);
  auto [failed] = co_await tls_->async_handshake(asio::ssl::stream_base::client, kTuple);
  if (failed) {
    ClientError error{ClientError::Kind::Tls, false, tls_text(failed), {}, {}};
    // The config's own reason, if it has one, replaces the general handshake message.
    if (auto refusal = config.refusal(ssl)) error.text = refusal->text;
    co_return std::unexpected(std::move(error));
  }
  co_return Result<void>{};
}

asio::awaitable<Result<std::size_t>> Stream::read_some(std::uint8_t* buffer, std::size_t size) {
  std::error_code failed;
  std::size_t got = 0;
  if (tls_) {
    auto [code, n] = co_await tls_->async_read_some(asio::buffer(buffer, size), kTuple);
    failed = code;
    got = n;
  } else {
    auto [code, n] = co_await plain_->async_read_some(asio::buffer(buffer, size), kTuple);
    failed = code;
    got = n;
  }
  // Bytes that arrived along with an error are still handed over; the error counts only when
  // nothing was read.
  if (failed && got == 0) {
    if (is_end(failed)) co_return std::size_t{0};
    co_return std::unexpected(io_error(failed.message()));
  }
  co_return got;
}

asio::awaitable<Result<void>> Stream::write_all(std::string_view bytes) {
  std::error_code failed;
  if (tls_) {
    auto [code, n] = co_await asio::async_write(*tls_, asio::buffer(bytes), kTuple);
    failed = code;
  } else {
    auto [code, n] = co_await asio::async_write(*plain_, asio::buffer(bytes), kTuple);
    failed = code;
  }
  if (failed) co_return std::unexpected(io_error(failed.message()));
  co_return Result<void>{};
}

asio::awaitable<void> Stream::shutdown() {
  // The result of the TLS goodbye is dropped, and the socket is closed whether or not it worked.
  if (tls_) co_await tls_->async_shutdown(kTuple);
  close();
}

void Stream::close() {
  std::error_code ignored;
  socket().close(ignored);
}

}  // namespace jvr_engine::ftp::client
