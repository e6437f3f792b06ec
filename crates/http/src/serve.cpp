// Reading requests off a stream with http-parser and answering them in order.
#include <http_parser.h>

#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <system_error>

#include "jvr_http/http.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_http {
namespace {

constexpr std::size_t kReadChunk = 16 * 1024;
// Draining stops once this much, 1 MiB, has been dropped, so a client that keeps sending cannot
// hold the connection without end.
constexpr std::size_t kMaxDrain = 1024 * 1024;

// One request being read; http-parser's callbacks fill it and pause it at each step the
// server acts on.
struct Reading {
  http_parser parser{};
  const Router* router = nullptr;
  Request request;
  // The parser may hand over a name or a value in pieces, so both are gathered here until
  // end_header() stores them.
  std::string field;
  std::string value;
  // Set once a value piece has come; a name piece after that means that the header before it is
  // complete.
  bool in_value = false;
  bool head_done = false;
  bool message_done = false;
  bool keep_alive = false;
  std::size_t limit = 0;

  // Runs when a message begins and again after an answer: with message_done still set,
  // serve_requests would not parse the next request.
  void start() {
    request = Request{};
    field.clear();
    value.clear();
    in_value = false;
    head_done = false;
    message_done = false;
  }
  void end_header() {
    if (!field.empty() || in_value) {
      request.headers.push_back(Header{kiln_text::ascii_lower(field), std::move(value)});
    }
    field.clear();
    value.clear();
    in_value = false;
  }
};

Reading& of(http_parser* parser) {
  return *static_cast<Reading*>(parser->data);
}

int on_begin(http_parser* parser) {
  of(parser).start();
  return 0;
}
int on_url(http_parser* parser, const char* at, std::size_t length) {
  of(parser).request.target.append(at, length);
  return 0;
}
int on_field(http_parser* parser, const char* at, std::size_t length) {
  Reading& r = of(parser);
  if (r.in_value) r.end_header();
  r.field.append(at, length);
  return 0;
}
int on_value(http_parser* parser, const char* at, std::size_t length) {
  Reading& r = of(parser);
  r.in_value = true;
  r.value.append(at, length);
  return 0;
}
int on_head_done(http_parser* parser) {
  Reading& r = of(parser);
  r.end_header();
  r.request.method = http_method_str(static_cast<http_method>(parser->method));
  const std::string& target = r.request.target;
  const auto mark = target.find('?');
  // For "/a?b=1" the path is "/a" and the query "b=1"; without a mark the whole target is the
  // path.
  r.request.path = target.substr(0, mark);
  if (mark != std::string::npos) r.request.query = target.substr(mark + 1);
  r.head_done = true;
  r.limit = r.router->limit_for(r.request.method, r.request.path);
  // A declared length past the limit is refused before a byte of it is read.
  if ((parser->flags & F_CONTENTLENGTH) && parser->content_length > r.limit) {
    r.request.too_large = true;
    http_parser_pause(parser, 1);
  }
  return 0;
}
int on_body(http_parser* parser, const char* at, std::size_t length) {
  Reading& r = of(parser);
  // Covers bodies without a declared length, such as chunked ones. With a limit of 65536, 60000
  // bytes held and 6000 more make 66000 and are refused; exactly 65536 pass.
  if (r.request.body.size() + length > r.limit) {
    r.request.too_large = true;
    r.request.body.clear();
    http_parser_pause(parser, 1);
    return 0;
  }
  r.request.body.append(at, length);
  return 0;
}
int on_done(http_parser* parser) {
  Reading& r = of(parser);
  r.message_done = true;
  r.keep_alive = http_should_keep_alive(parser) != 0;
  // Stops the parser at the end of this message, so bytes of a following request stay in pending
  // until this one is answered.
  http_parser_pause(parser, 1);
  return 0;
}

const http_parser_settings& settings() {
  static const http_parser_settings kSettings = [] {
    http_parser_settings s{};
    s.on_message_begin = on_begin;
    s.on_url = on_url;
    s.on_header_field = on_field;
    s.on_header_value = on_value;
    s.on_headers_complete = on_head_done;
    s.on_body = on_body;
    s.on_message_complete = on_done;
    return s;
  }();
  return kSettings;
}

asio::awaitable<void> answer(Stream& stream, Response response, bool close) {
  // The buffer only points at these bytes, so they must live in this frame until the write is
  // over.
  const std::string bytes = wire(response, close);
  auto writing = stream.write(asio::buffer(bytes));
  co_await std::move(writing);
}

// After an answer that leaves request bytes unread: closing at once would reset the
// connection and could take the answer with it, so the rest is read and dropped first.
asio::awaitable<void> close_after(Stream& stream) {
  // Sending ends first, so the client sees the answer as finished while its remaining bytes are
  // still read. The request's deadline is still set, so a stream that keeps deadlines also ends a
  // slow drain.
  auto closing = stream.shutdown();
  co_await std::move(closing);
  std::vector<char> sink(kReadChunk);
  for (std::size_t dropped = 0; dropped < kMaxDrain;) {
    auto reading = stream.read_some(asio::buffer(sink));
    const std::size_t got = co_await std::move(reading);
    if (got == 0) break;
    dropped += got;
  }
}

asio::awaitable<void> refuse(Stream& stream, std::uint16_t status) {
  auto answering = answer(stream, plain(status), true);
  co_await std::move(answering);
  auto closing = close_after(stream);
  co_await std::move(closing);
}

asio::awaitable<void> serve_requests(Stream& stream, const Router& router, Peer peer) {
  Reading reading;
  http_parser_init(&reading.parser, HTTP_REQUEST);
  // The callbacks find reading through this pointer, so it must stay in place while the parser
  // runs.
  reading.parser.data = &reading;
  reading.router = &router;
  reading.start();

  std::string pending;  // read and not yet parsed
  std::size_t head_bytes = 0;
  bool timed = false;  // the request under way has its deadline
  std::vector<char> chunk(kReadChunk);
  while (true) {
    if (pending.empty()) {
      auto reading_some = stream.read_some(asio::buffer(chunk));
      const std::size_t got = co_await std::move(reading_some);
      if (got == 0) {
        // The end of the stream also ends a request that runs to it.
        http_parser_execute(&reading.parser, &settings(), nullptr, 0);
        if (!reading.message_done) co_return;
      } else {
        pending.assign(chunk.data(), got);
      }
    }
    // The deadline starts with the first bytes of a request and not with the wait for them, so it
    // does not cut off an idle kept connection.
    if (!timed) {
      stream.read_by(std::chrono::steady_clock::now() + kRequestTime);
      timed = true;
    }
    if (!reading.message_done) {
      // head_bytes is at most kMaxHead here, so the difference below is at least 1: with 16000
      // bytes parsed, at most 385 more are fed. A head still open after them gets 431.
      std::size_t feed = pending.size();
      // The head is fed no further than one byte past its limit.
      if (!reading.head_done) feed = std::min(feed, kMaxHead + 1 - head_bytes);
      const std::size_t used =
          http_parser_execute(&reading.parser, &settings(), pending.data(), feed);
      const auto error = HTTP_PARSER_ERRNO(&reading.parser);
      if (!reading.head_done) head_bytes += used;
      pending.erase(0, used);
      // A pause only hands control back here; the flags in reading tell why. It must be lifted,
      // since a paused parser takes no more input.
      if (error == HPE_PAUSED) {
        http_parser_pause(&reading.parser, 0);
      } else if (error != HPE_OK) {
        auto refusing = refuse(stream, 400);
        co_await std::move(refusing);
        co_return;
      }
      if (!reading.head_done && head_bytes > kMaxHead) {
        auto refusing = refuse(stream, 431);
        co_await std::move(refusing);
        co_return;
      }
    }
    reading.request.vouch = [&stream] { stream.vouch(); };
    // The router still chooses the answer, so a layer may reply and an unknown path gets 404. The
    // connection must close, as unread body bytes would be taken for the next request.
    if (reading.request.too_large) {
      auto handling = router.handle(std::move(reading.request), peer);
      Response refused = co_await std::move(handling);
      auto answering = answer(stream, std::move(refused), true);
      co_await std::move(answering);
      auto closing = close_after(stream);
      co_await std::move(closing);
      co_return;
    }
    if (!reading.message_done) continue;

    const bool keep = reading.keep_alive;
    // The request is in, so neither the handler's time nor the wait for the next request counts
    // against the deadline.
    stream.read_by(std::nullopt);
    timed = false;
    auto handling = router.handle(std::move(reading.request), peer);
    Response response = co_await std::move(handling);
    auto answering = answer(stream, std::move(response), !keep);
    co_await std::move(answering);
    if (!keep) {
      auto closing = stream.shutdown();
      co_await std::move(closing);
      co_return;
    }
    // pending is kept, since it may already hold the next request.
    reading.start();
    head_bytes = 0;
  }
}

}  // namespace

// The shared pointer is held in this frame, so the router lives as long as the connection is
// served.
asio::awaitable<void> serve(Stream& stream, std::shared_ptr<const Router> router, Peer peer) {
  try {
    auto serving = serve_requests(stream, *router, peer);
    co_await std::move(serving);
  } catch (const std::system_error&) {
    // The connection failed or timed out: nothing more to tell on it.
  }
}

asio::awaitable<std::size_t> TcpStream::read_some(asio::mutable_buffer buffer) {
  std::error_code ec;
  auto reading = socket_.async_read_some(buffer, asio::redirect_error(asio::use_awaitable, ec));
  const std::size_t got = co_await std::move(reading);
  // The end of the stream becomes 0, as Stream asks; other errors are thrown and end serve().
  if (ec == asio::error::eof) co_return 0;
  if (ec) throw std::system_error(ec);
  co_return got;
}

asio::awaitable<void> TcpStream::write(asio::const_buffer bytes) {
  auto writing = asio::async_write(socket_, bytes, asio::use_awaitable);
  co_await std::move(writing);
}

asio::awaitable<void> TcpStream::shutdown() {
  std::error_code ignored;
  // Only the sending side ends, as close_after() still reads from the socket.
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  co_return;
}

}  // namespace jvr_http
