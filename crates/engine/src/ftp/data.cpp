/*
 * Opens the data connection for a download and closes the exchange afterwards. retr() prepares the
 * connection first, by listening and sending PORT or EPRT, or by dialling the port that
 * passive_connect() obtained, then sends REST and RETR, and lastly lets wrap_data() add TLS. On
 * success the caller owns the stream while the server's final reply is still due on the control
 * connection; finish() or settle() must collect it before another command is sent.
 */
#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>
#include <charconv>

#include "client.hpp"
#include "jvr_engine/net/connect.hpp"
#include "jvr_engine/rt/runtime.hpp"

namespace jvr_engine::ftp::client {
namespace {

ClientError bad_address(std::string_view text) {
  return ClientError{
      ClientError::Kind::BadAddress, false, "Invalid address: " + std::string(text), {}, {}};
}

ClientError refused_reply(Reply reply) {
  return ClientError{ClientError::Kind::Reply, false, {}, std::move(reply), {}};
}

// Accepts plain decimal digits that fill the whole text: an empty field, a sign, a trailing
// character or an overflow gives nullopt.
std::optional<unsigned> number(std::string_view text) {
  unsigned value = 0;
  auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failed != std::errc{} || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

std::string port_command(const asio::ip::tcp::endpoint& listener) {
  const auto port = listener.port();
  if (listener.address().is_v4()) {
    auto bytes = listener.address().to_v4().to_bytes();
    std::string line = "PORT ";
    for (auto byte : bytes)
      line += std::to_string(byte) + ",";
    return line + std::to_string(port >> 8) + "," + std::to_string(port & 0xff);
  }
  return "EPRT |2|" + listener.address().to_string() + "|" + std::to_string(port) + "|";
}

}  // namespace

std::optional<std::uint16_t> pasv_port(std::string_view text) {
  auto open = text.find('(');
  if (open == std::string_view::npos) {
    // Some servers leave out the parentheses: the numbers follow the code and the words.
    open = text.find_first_of("0123456789", 4);
    if (open == std::string_view::npos) return std::nullopt;
    // Steps back one so that open + 1 is the first digit, just as it is after a real parenthesis.
    // The search began at 4 to pass over the reply code.
    --open;
  }
  auto close = text.find_first_not_of("0123456789,", open + 1);
  auto fields =
      text.substr(open + 1, close == std::string_view::npos ? text.npos : close - open - 1);
  std::vector<unsigned> parts;
  while (!fields.empty()) {
    auto comma = fields.find(',');
    auto part = number(fields.substr(0, comma));
    if (!part || *part > 255) return std::nullopt;
    parts.push_back(*part);
    fields = comma == std::string_view::npos ? std::string_view{} : fields.substr(comma + 1);
  }
  // Four address bytes and two port bytes are required. "(10,0,0,5,195,80)" gives 195 << 8 | 80 =
  // 50000.
  if (parts.size() != 6) return std::nullopt;
  return static_cast<std::uint16_t>(parts[4] << 8 | parts[5]);
}

// Reads the form "(|||50000|)". The character after the parenthesis is the delimiter, whatever it
// is, and must appear three times before the port and once after it.
std::optional<std::uint16_t> epsv_port(std::string_view text) {
  auto open = text.find('(');
  // The bound makes the reads up to open + 3 and the search from open + 4 stay inside the text.
  if (open == std::string_view::npos || open + 4 >= text.size()) return std::nullopt;
  const char d = text[open + 1];
  if (text[open + 2] != d || text[open + 3] != d) return std::nullopt;
  auto end = text.find(d, open + 4);
  if (end == std::string_view::npos) return std::nullopt;
  auto port = number(text.substr(open + 4, end - open - 4));
  if (!port || *port == 0 || *port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(*port);
}

asio::awaitable<Result<asio::ip::tcp::socket>> Control::dial(asio::ip::tcp::endpoint target) {
  auto socket = co_await net::tcp_connect(target, route_);
  if (!socket) {
    ClientError error = io_error(socket.error().text());
    // io_error() carries just the wording, so the route's refusal is copied over for callers to
    // tell it from a network failure.
    error.refusal = socket.error().refusal;
    co_return std::unexpected(std::move(error));
  }
  co_return std::move(*socket);
}

asio::awaitable<Result<asio::ip::tcp::socket>> Control::passive_connect() {
  const bool extended = mode_ == DataMode::Extended;
  auto reply = co_await command(extended ? "EPSV" : "PASV");
  if (!reply) co_return std::unexpected(reply.error());
  if (reply->code != (extended ? 229u : 227u)) co_return std::unexpected(refused_reply(*reply));
  auto port = extended ? epsv_port(reply->text) : pasv_port(reply->text);
  if (!port) co_return std::unexpected(bad_address(reply->text));
  // Only the port is taken: the server never sends the data connection elsewhere.
  co_return co_await dial(asio::ip::tcp::endpoint(peer_.address(), *port));
}

asio::awaitable<Result<void>> Control::wrap_data(Stream& data) {
  // Without a successful protect() the data stream stays plain, even when the control connection
  // uses TLS.
  if (!protected_) co_return Result<void>{};
  // Servers such as vsftpd insist that the data connection resumes the control's session.
  co_return co_await data.start_tls(*tls_, host_, SSL_get_session(stream_.ssl()));
}

asio::awaitable<Result<std::unique_ptr<Stream>>> Control::retr(const std::string& path,
                                                               std::uint64_t offset) {
  auto executor = co_await asio::this_coro::executor;
  std::optional<asio::ip::tcp::socket> passive;
  std::optional<asio::ip::tcp::acceptor> listener;
  if (mode_ == DataMode::Active) {
    std::error_code failed;
    listener.emplace(executor);
    // Port 0 lets the system pick a free port. The control connection's local address is reused
    // because the server already reaches us there, and it also settles IPv4 or IPv6.
    const asio::ip::tcp::endpoint here(local_.address(), 0);
    listener->open(here.protocol(), failed);
    if (!failed) listener->bind(here, failed);
    if (!failed) listener->listen(1, failed);
    if (failed) co_return std::unexpected(io_error(failed.message()));
    // The listener is already open when its port is announced, so the server may connect at any
    // time from here on.
    auto announced = co_await command(port_command(listener->local_endpoint(failed)));
    if (!announced) co_return std::unexpected(announced.error());
    if (announced->code != 200) co_return std::unexpected(refused_reply(*announced));
  } else {
    auto socket = co_await passive_connect();
    if (!socket) co_return std::unexpected(socket.error());
    passive.emplace(std::move(*socket));
  }
  // REST applies to the transfer command that follows, so nothing may be sent between it and RETR.
  // An offset of 0 needs no REST.
  if (offset > 0) {
    auto rest = co_await expect("REST " + std::to_string(offset), 350);
    if (!rest) {
      ClientError refused = std::move(rest.error());
      // Marks a real answer from the server; a broken connection during REST leaves the flag
      // false.
      refused.restart_refused = refused.kind == ClientError::Kind::Reply;
      co_return std::unexpected(std::move(refused));
    }
  }
  auto started = co_await command("RETR " + path);
  if (!started) co_return std::unexpected(started.error());
  if (started->code != 150 && started->code != 125)
    co_return std::unexpected(refused_reply(*started));

  std::unique_ptr<Stream> data;
  if (listener) {
    // Only the server we talk to may deliver the file; anyone else knocking is turned away.
    auto deadline = std::chrono::steady_clock::now() + accept_timeout_;
    // The deadline is fixed before the loop, so connections that are turned away do not extend the
    // wait.
    for (;;) {
      auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) {
        ClientError error = io_error("the server did not open the data connection");
        error.timed_out = true;
        co_return std::unexpected(std::move(error));
      }
      auto accept = listener->async_accept(kTuple);
      auto accepted = co_await rt::with_timeout(std::move(accept), left);
      // No result means the time ran out; the check at the top of the loop then reports it as a
      // timeout.
      if (!accepted) continue;
      auto& [failed, socket] = *accepted;
      if (failed) co_return std::unexpected(io_error(failed.message()));
      std::error_code ignored;
      // A failed lookup gives a default address, which does not match a real peer. Going round
      // again destroys the socket and so closes that connection.
      if (socket.remote_endpoint(ignored).address() != peer_.address()) continue;
      data = std::make_unique<Stream>(std::move(socket));
      break;
    }
    listener->close();
  } else {
    data = std::make_unique<Stream>(std::move(*passive));
  }
  // The handshake waits until RETR is accepted and the connection stands, in active and passive
  // mode alike.
  auto wrapped = co_await wrap_data(*data);
  if (!wrapped) co_return std::unexpected(wrapped.error());
  co_return data;
}

// Takes over the stream, which must not be null. It is closed before the reply is awaited, so the
// server sees the end of the data connection and can conclude the transfer.
asio::awaitable<Result<Reply>> Control::finish(std::unique_ptr<Stream> data) {
  co_await data->shutdown();
  data.reset();
  co_return co_await read_reply();
}

// Call it once per dropped transfer: a reply left unread would be taken as the answer to the next
// command, and an extra call would wait for one that is not coming.
asio::awaitable<Result<Reply>> Control::settle() {
  co_return co_await read_reply();
}

}  // namespace jvr_engine::ftp::client
