#pragma once
// Our FTP and FTPS client: reply framing, commands, the TLS upgrade and data connections. It knows
// nothing of downloads; time limits are the caller's (rt::with_timeout).

#include <openssl/ssl.h>

#include <asio/awaitable.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl/stream.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/net/net_error.hpp"
#include "jvr_engine/net/route.hpp"
#include "jvr_engine/tls/client_config.hpp"

namespace jvr_engine::ftp::client {

// Completes with the error code beside the result, where the client words the failure itself.
inline constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);

struct Reply {
  std::uint32_t code = 0;
  std::string text;  // every line of the reply, joined by "\n"
};

struct ClientError {
  enum class Kind : std::uint8_t { Io, Tls, Reply, BadReply, BadAddress };
  Kind kind = Kind::Io;
  bool timed_out = false;  // an I/O error of the time-out kind
  std::string text;
  Reply reply;                           // Kind::Reply
  std::optional<net::NetError> refusal;  // the route refused the target
  bool restart_refused = false;          // Kind::Reply: the answer to REST, not to RETR
};

template <class T>
using Result = std::expected<T, ClientError>;

ClientError io_error(std::string text);

// One byte stream: TCP, or TLS over TCP.
class Stream {
 public:
  explicit Stream(asio::ip::tcp::socket socket);
  ~Stream();
  Stream(Stream&&) noexcept;

  // The handshake as a client; `resume` is the session to offer again (data connections).
  asio::awaitable<Result<void>> start_tls(const tls::ClientConfig& config, const std::string& host,
                                          SSL_SESSION* resume);
  // 0 bytes: the end.
  asio::awaitable<Result<std::size_t>> read_some(std::uint8_t* buffer, std::size_t size);
  asio::awaitable<Result<void>> write_all(std::string_view bytes);
  // Ends TLS politely when there is TLS, then closes.
  asio::awaitable<void> shutdown();
  void close();

  asio::ip::tcp::socket& socket();
  SSL* ssl() const;

 private:
  std::optional<asio::ip::tcp::socket> plain_;
  std::unique_ptr<asio::ssl::stream<asio::ip::tcp::socket>> tls_;
};

enum class DataMode : std::uint8_t { Active, Passive, Extended };

struct Feature {
  std::string name;
  std::string parameter;
};

// A control connection. Never shared: one owner at a time.
class Control {
 public:
  Control(Stream stream, std::string host, net::Route route, std::optional<tls::ClientConfig> tls);

  // The server's welcome, expected as 220.
  asio::awaitable<Result<void>> welcome();
  // AUTH TLS and the handshake.
  asio::awaitable<Result<void>> upgrade();
  // The handshake from the first byte (implicit TLS).
  asio::awaitable<Result<void>> handshake();
  // PBSZ 0 and PROT P: data connections in TLS as well.
  asio::awaitable<Result<void>> protect();
  asio::awaitable<Result<void>> login(const std::string& user, const std::string& password);
  // Sends the command and reads its reply, whatever the code.
  asio::awaitable<Result<Reply>> command(std::string_view line);
  // Sends the command; a reply other than `code` fails as Kind::Reply.
  asio::awaitable<Result<Reply>> expect(std::string_view line, std::uint32_t code);
  asio::awaitable<Result<std::vector<Feature>>> features();

  void set_mode(DataMode mode, std::chrono::milliseconds accept_timeout);
  DataMode mode() const { return mode_; }

  // Opens the data connection, sends REST when the offset is above 0, then RETR; gives the open
  // data stream once the server answered 150 or 125.
  asio::awaitable<Result<std::unique_ptr<Stream>>> retr(const std::string& path,
                                                        std::uint64_t offset);
  // Closes the data stream and reads the transfer's final reply.
  asio::awaitable<Result<Reply>> finish(std::unique_ptr<Stream> data);
  // Reads the final reply of a transfer whose data stream was dropped early.
  asio::awaitable<Result<Reply>> settle();

  asio::ip::tcp::endpoint peer() const { return peer_; }

 private:
  asio::awaitable<Result<std::string>> read_line();
  asio::awaitable<Result<Reply>> read_reply();
  asio::awaitable<Result<void>> send(std::string_view line);
  asio::awaitable<Result<asio::ip::tcp::socket>> dial(asio::ip::tcp::endpoint target);
  asio::awaitable<Result<asio::ip::tcp::socket>> passive_connect();
  asio::awaitable<Result<void>> wrap_data(Stream& data);

  Stream stream_;
  std::string host_;
  net::Route route_;
  std::optional<tls::ClientConfig> tls_;
  asio::ip::tcp::endpoint peer_;
  asio::ip::tcp::endpoint local_;
  DataMode mode_ = DataMode::Passive;
  std::chrono::milliseconds accept_timeout_ = std::chrono::seconds(30);
  bool protected_ = false;
  std::string in_;
};

// Both parsers give the port; the address of the reply is never used.
std::optional<std::uint16_t> pasv_port(std::string_view reply_text);
std::optional<std::uint16_t> epsv_port(std::string_view reply_text);

}  // namespace jvr_engine::ftp::client
