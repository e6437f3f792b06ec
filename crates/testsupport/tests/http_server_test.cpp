/*
 * Checks the test HTTP server from outside, over real loopback sockets. Most tests register
 * routes, connect the small Client below, and compare the decoded response, and where framing
 * matters the raw bytes too, with what HTTP/1.1 calls for. Others look at the requests the server
 * recorded, or run the real curl program against it and skip when curl is not found. Client keeps
 * unread bytes between calls, so responses must be read in the order their requests were sent.
 */
#include "jvr_test/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "jvr_platform/unique_fd.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

using jvr_test::Body;
using jvr_test::FileResource;
using jvr_test::Framing;
using jvr_test::HttpRequest;
using jvr_test::HttpResponse;
using jvr_test::HttpServer;
using namespace std::chrono_literals;

// What read_response() managed to read. If the connection ends before a whole head has arrived,
// status stays 0 and complete stays false.
struct RawResponse {
  int status = 0;
  jvr_test::HttpHeaders headers;
  std::string body;       // decoded
  std::string raw_body;   // as it came over the wire
  bool complete = false;  // the framing's end was reached
};

// A blocking client speaking just enough HTTP/1.1 to check the server byte by byte.
class Client {
 public:
  explicit Client(std::uint16_t port, int family = AF_INET)
      : fd_(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Limits each receive to ten seconds, so a server that stays silent makes the read fail
    // instead of hanging the test run.
    timeval timeout{10, 0};
    ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    int rc = -1;
    if (family == AF_INET6) {
      sockaddr_in6 addr{};
      addr.sin6_family = AF_INET6;
      addr.sin6_addr = in6addr_loopback;
      addr.sin6_port = htons(port);
      rc = ::connect(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } else {
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(port);
      rc = ::connect(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    if (rc != 0) throw std::runtime_error("connect failed");
  }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
      // could kill the test program. A send may take only part of the data, so the loop drops what
      // was taken and goes on.
      ssize_t put = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (put <= 0) throw std::runtime_error("send failed");
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
  }

  // Each line in extra_headers must carry its own line ending, because only the blank line that
  // ends the head is added here.
  void get(std::string_view target, std::string_view extra_headers = "",
           std::string_view method = "GET") {
    send(std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: test\r\n" +
         std::string(extra_headers) + "\r\n");
  }

  // True when the server closed the connection without sending anything more.
  bool closed_by_peer() {
    // Bytes left over from an earlier read count as something more having been sent. If fill()
    // does receive data, it stays in buffer_ for the next read_response().
    if (!buffer_.empty()) return false;
    return !fill();
  }

  // Reads one response and leaves any bytes after it in buffer_, which is what lets pipelined
  // responses be read one by one. The caller must say when the request was HEAD: the head then
  // announces a length that no body follows, and waiting for it would run into the timeout.
  RawResponse read_response(bool head_request = false) {
    RawResponse r;
    std::size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return r;
    }
    std::string head = buffer_.substr(0, end);
    buffer_.erase(0, end + 4);
    std::size_t line_end = head.find("\r\n");
    std::string status_line = head.substr(0, line_end);
    // "HTTP/1.1 " is nine characters long, so the three status digits start at index 9.
    r.status = std::stoi(status_line.substr(9, 3));
    while (line_end != std::string::npos) {
      std::size_t start = line_end + 2;
      line_end = head.find("\r\n", start);
      // On the last header line_end is npos, so the count is huge and substr stops at the end of
      // head; the loop then ends.
      std::string line = head.substr(start, line_end - start);
      auto colon = line.find(':');
      r.headers.add(line.substr(0, colon), line.substr(line.find_first_not_of(' ', colon + 1)));
    }
    // These responses have no body whatever their headers say. Statuses below 200 are included so
    // that an interim 100 is returned as a response of its own, with the final one left for the
    // next call.
    if (head_request || r.status == 204 || r.status == 304 || r.status < 200) {
      r.complete = true;
      return r;
    }
    auto te = r.headers.get("Transfer-Encoding");
    if (te && *te == "chunked") {
      read_chunked(r);
    } else if (auto length = r.headers.get("Content-Length")) {
      std::size_t n = std::stoull(*length);
      while (buffer_.size() < n && fill()) {
      }
      // When the connection ends early, the bytes that did arrive are still returned, with
      // complete left false.
      r.complete = buffer_.size() >= n;
      r.body = buffer_.substr(0, n);
      buffer_.erase(0, r.body.size());
      r.raw_body = r.body;
    } else {
      // With neither header present, the end of the connection is the end of the body, so running
      // out of data counts as complete.
      while (fill()) {
      }
      r.body = std::exchange(buffer_, {});
      r.raw_body = r.body;
      r.complete = true;
    }
    return r;
  }

 private:
  // Appends whatever one receive delivers. End of stream, an error and the timeout all give false,
  // and callers do not tell them apart.
  bool fill() {
    char chunk[65536];
    ssize_t got = ::recv(fd_.get(), chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  // Decodes chunks into body while raw_body keeps the sizes and line endings too. If the stream
  // stops inside a chunk, the unfinished part goes to raw_body only and complete stays false.
  void read_chunked(RawResponse& r) {
    for (;;) {
      std::size_t nl;
      while ((nl = buffer_.find("\r\n")) == std::string::npos) {
        if (!fill()) {
          r.raw_body += std::exchange(buffer_, {});
          return;
        }
      }
      std::size_t size = std::stoull(buffer_.substr(0, nl), nullptr, 16);
      // Size line, its line ending, the data and the data's line ending. For "5\r\nhello\r\n" nl
      // is 1, so need is 1 + 2 + 5 + 2 = 10. The last chunk "0\r\n\r\n" needs 5, which covers the
      // closing blank line as long as no trailers are sent.
      std::size_t need = nl + 2 + size + 2;
      while (buffer_.size() < need && fill()) {
      }
      if (buffer_.size() < need) {
        r.raw_body += std::exchange(buffer_, {});
        return;
      }
      r.raw_body += buffer_.substr(0, need);
      r.body += buffer_.substr(nl + 2, size);
      buffer_.erase(0, need);
      if (size == 0) {
        r.complete = true;
        return;
      }
    }
  }

  jvr_platform::UniqueFd fd_;
  // Bytes received but not yet handed out; they carry over from one response to the next.
  std::string buffer_;
};

// Searches the PATH folders in order and returns the first executable match, or nothing.
std::optional<std::filesystem::path> find_curl() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    auto colon = dirs.find(':');
    // For the last folder colon is npos, and substr then takes the whole rest. An empty entry
    // gives the relative path "curl", which means the current folder.
    std::filesystem::path candidate = std::filesystem::path(dirs.substr(0, colon)) / "curl";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

// Runs curl with the arguments: its exit code and standard output.
std::pair<int, std::string> run_curl(const std::filesystem::path& curl,
                                     std::vector<std::string> args) {
  // The common options go in front of the caller's. Turning proxies off keeps proxy settings in
  // the environment from diverting loopback requests, and the time limit ends a stuck transfer.
  args.insert(args.begin(), {"--silent", "--show-error", "--noproxy", "*", "--max-time", "30"});
  jvr_test::Child child(curl, args);
  std::string out = child.read_all();
  // An exit code of -1 means that wait() returned no code.
  return {child.wait().value_or(-1), out};
}

// The tables below spell this size out in their Content-Range values, so changing it means
// changing them too.
constexpr std::uint64_t kFileSize = 1000;
// One If-Range case repeats this date as a literal and must stay equal to it.
const std::string kDate = "Wed, 21 Oct 2015 07:28:00 GMT";

// Runs the same table against each kind of body. The expected bytes come from one string, so the
// pattern body has to produce exactly what pattern_bytes(0, kFileSize) returns.
TEST(HttpServerFile, AnswersRangesAndIfRangeFromEverySource) {
  jvr_test::TempDir dir;
  const std::string data = jvr_test::pattern_bytes(0, kFileSize);
  jvr_test::write_file(dir / "file.bin", data);
  struct Source {
    const char* name;
    Body body;
  };
  const Source sources[] = {
      {"memory", Body(data)},
      {"disk", Body::file(dir / "file.bin")},
      {"pattern", Body::pattern(kFileSize)},
  };
  struct Case {
    const char* range;
    const char* if_range;
    int status;
    const char* content_range;  // "" when none is expected
    std::uint64_t first;
    std::uint64_t length;
  };
  // A single well-formed range gives 206 and is cut to the file: "bytes=-100" starts at 1000 - 100
  // = 900, and "bytes=990-5000" ends at 999. A range with nothing inside the file gives 416.
  // Reversed, multiple, unknown or unparsable ranges, including a number too large for 64 bits,
  // are ignored and give the whole file. If-Range lets the range through only for the same strong
  // ETag or the same date; otherwise the answer is a full 200.
  const Case cases[] = {
      {"", "", 200, "", 0, 1000},
      {"bytes=0-99", "", 206, "bytes 0-99/1000", 0, 100},
      {"bytes=100-", "", 206, "bytes 100-999/1000", 100, 900},
      {"bytes=-100", "", 206, "bytes 900-999/1000", 900, 100},
      {"bytes=999-999", "", 206, "bytes 999-999/1000", 999, 1},
      {"bytes=990-5000", "", 206, "bytes 990-999/1000", 990, 10},
      {"bytes=-5000", "", 206, "bytes 0-999/1000", 0, 1000},
      {"BYTES = 10-19", "", 206, "bytes 10-19/1000", 10, 10},
      {"bytes=1000-", "", 416, "bytes */1000", 0, 0},
      {"bytes=5000-6000", "", 416, "bytes */1000", 0, 0},
      {"bytes=-0", "", 416, "bytes */1000", 0, 0},
      {"bytes=5-2", "", 200, "", 0, 1000},
      {"bytes=0-1,5-6", "", 200, "", 0, 1000},
      {"items=0-5", "", 200, "", 0, 1000},
      {"bytes=x-5", "", 200, "", 0, 1000},
      {"bytes=99999999999999999999-", "", 200, "", 0, 1000},
      {"bytes=0-99", "\"v1\"", 206, "bytes 0-99/1000", 0, 100},
      {"bytes=0-99", "\"v2\"", 200, "", 0, 1000},
      {"bytes=0-99", "W/\"v1\"", 200, "", 0, 1000},
      {"bytes=0-99", "Wed, 21 Oct 2015 07:28:00 GMT", 206, "bytes 0-99/1000", 0, 100},
      {"bytes=0-99", "Thu, 01 Jan 1970 00:00:00 GMT", 200, "", 0, 1000},
      {"", "\"v2\"", 200, "", 0, 1000},
  };
  for (const auto& source : sources) {
    HttpServer server;
    server.on_file("/f", FileResource{.body = source.body,
                                      .etag = "\"v1\"",
                                      .last_modified = kDate,
                                      .content_disposition = "attachment; filename=\"f.bin\""});
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(source.name) + " Range: " + c.range + " If-Range: " + c.if_range);
      std::string extra;
      if (*c.range != '\0') extra += std::string("Range: ") + c.range + "\r\n";
      if (*c.if_range != '\0') extra += std::string("If-Range: ") + c.if_range + "\r\n";
      // A new connection for each case keeps leftover bytes of a failed one out of the next.
      Client client(server.port());
      client.get("/f", extra);
      RawResponse r = client.read_response();
      EXPECT_TRUE(r.complete);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.headers.get("Content-Range").value_or(""), c.content_range);
      // The 416 rows have length 0, so this also checks that their body is empty.
      EXPECT_EQ(r.body, data.substr(c.first, c.length));
      EXPECT_EQ(r.headers.get("Accept-Ranges"), "bytes");
      EXPECT_EQ(r.headers.get("ETag"), "\"v1\"");
      EXPECT_EQ(r.headers.get("Last-Modified"), kDate);
      EXPECT_EQ(r.headers.get("Content-Disposition"), "attachment; filename=\"f.bin\"");
    }
  }
}

TEST(HttpServerFile, HeadAnswersLikeGetWithoutTheBody) {
  HttpServer server;
  server.on_file("/f", FileResource{.body = Body::pattern(kFileSize)});
  server.on("/hello", HttpResponse::text(200, "hello"));
  Client client(server.port());
  client.get("/f", "Range: bytes=10-109\r\n", "HEAD");
  // 10-109 includes both ends, so the announced length is 100.
  RawResponse ranged = client.read_response(true);
  EXPECT_EQ(ranged.status, 206);
  EXPECT_EQ(ranged.headers.get("Content-Length"), "100");
  EXPECT_EQ(ranged.headers.get("Content-Range"), "bytes 10-109/1000");
  client.get("/hello", "", "HEAD");
  RawResponse whole = client.read_response(true);
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.headers.get("Content-Length"), "5");
  // Had a body gone out after either head, it would be read here as the next response.
  client.get("/hello");
  RawResponse next = client.read_response();
  EXPECT_EQ(next.status, 200);
  EXPECT_EQ(next.body, "hello");
}

// The whole body comes back with status 200 although the range asked for is valid.
TEST(HttpServerFile, WithoutRangesTheRangeHeaderIsIgnored) {
  HttpServer server;
  server.on_file("/f", FileResource{.body = "0123456789", .accept_ranges = false});
  Client client(server.port());
  client.get("/f", "Range: bytes=2-3\r\n");
  RawResponse r = client.read_response();
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.headers.get("Accept-Ranges"), "none");
  EXPECT_EQ(r.body, "0123456789");
}

// Registering a path that does not exist is accepted; the failure appears as a 404 when the route
// is requested.
TEST(HttpServerFile, MissingDiskFileIsNotFound) {
  jvr_test::TempDir dir;
  HttpServer server;
  server.on_file("/f", FileResource{.body = Body::file(dir / "absent")});
  Client client(server.port());
  client.get("/f");
  EXPECT_EQ(client.read_response().status, 404);
}

TEST(HttpServerFraming, ChunkedBodyIsFramedInChunksOfTheGivenSize) {
  const std::string data = jvr_test::pattern_bytes(0, 10000);
  HttpServer server;
  HttpResponse response;
  response.body = data;
  response.delivery.framing = Framing::kChunked;
  response.delivery.chunk_size = 4096;
  server.on("/c", response);
  server.on("/empty", HttpResponse{.delivery = {.framing = Framing::kChunked}});

  Client client(server.port());
  client.get("/c");
  RawResponse r = client.read_response();
  EXPECT_EQ(r.headers.get("Transfer-Encoding"), "chunked");
  EXPECT_FALSE(r.headers.has("Content-Length"));
  // Chunk sizes are hexadecimal: 4096 is 1000, and the remaining 10000 - 8192 = 1808 bytes are
  // 710.
  EXPECT_EQ(r.raw_body, "1000\r\n" + data.substr(0, 4096) + "\r\n1000\r\n" +
                            data.substr(4096, 4096) + "\r\n710\r\n" + data.substr(8192) +
                            "\r\n0\r\n\r\n");
  // Using the same connection again also shows that the first response ended exactly where its
  // framing said. An empty body is just the final zero-size chunk.
  client.get("/empty");
  RawResponse empty = client.read_response();
  EXPECT_EQ(empty.raw_body, "0\r\n\r\n");
}

// Neither length nor chunking is announced, so closing the connection is the only end marker the
// client gets.
TEST(HttpServerFraming, CloseDelimitedBodyEndsWithTheConnection) {
  HttpServer server;
  server.on("/c", HttpResponse{.body = "until the end", .delivery = {.framing = Framing::kClose}});
  Client client(server.port());
  client.get("/c");
  RawResponse r = client.read_response();
  EXPECT_FALSE(r.headers.has("Content-Length"));
  EXPECT_FALSE(r.headers.has("Transfer-Encoding"));
  EXPECT_EQ(r.headers.get("Connection"), "close");
  EXPECT_EQ(r.body, "until the end");
}

// cut_after counts body bytes and not the framing around them. The server stops there and closes
// the connection, so a client can notice the loss only from the framing.
TEST(HttpServerFraming, CutAfterEndsTheConnectionMidBody) {
  const std::string data = jvr_test::pattern_bytes(0, 1000);
  struct Case {
    const char* name;
    Framing framing;
    std::uint64_t cut_after;
    std::string raw_body;  // everything after the head
    bool complete;
  };
  // With chunks of 256 bytes (hexadecimal 100), a cut at 300 sends one full chunk, then the header
  // of a second one with just 300 - 256 = 44 bytes. A cut at exactly 256 comes before the line
  // ending that closes the chunk, so even that chunk is unfinished. A limit past the end sends the
  // whole body.
  const Case cases[] = {
      {"length, mid-body", Framing::kContentLength, 300, data.substr(0, 300), false},
      {"length, before any byte", Framing::kContentLength, 0, "", false},
      {"length, past the end", Framing::kContentLength, 5000, data, true},
      {"chunked, mid-chunk", Framing::kChunked, 300,
       "100\r\n" + data.substr(0, 256) + "\r\n100\r\n" + data.substr(256, 44), false},
      {"chunked, at a chunk end", Framing::kChunked, 256, "100\r\n" + data.substr(0, 256), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    server.on("/cut",
              HttpResponse{
                  .body = data,
                  .delivery = {.framing = c.framing, .chunk_size = 256, .cut_after = c.cut_after}});
    Client client(server.port());
    client.get("/cut");
    RawResponse r = client.read_response();
    EXPECT_EQ(r.status, 200);
    // The header still announces the full 1000 bytes when fewer are sent; that mismatch is what
    // marks the response as cut.
    if (c.framing == Framing::kContentLength) {
      EXPECT_EQ(r.headers.get("Content-Length"), "1000");
    }
    EXPECT_EQ(r.raw_body, c.raw_body);
    EXPECT_EQ(r.complete, c.complete);
    // The connection is closed in each case, even when the limit lay past the end and the body was
    // complete.
    EXPECT_TRUE(client.closed_by_peer());
  }
}

TEST(HttpServerFraming, DropWithoutResponseSendsNothing) {
  HttpServer server;
  server.on("/d", HttpResponse{.delivery = {.drop_without_response = true}});
  Client client(server.port());
  client.get("/d");
  EXPECT_TRUE(client.closed_by_peer());
  // The request is recorded even though nothing was answered.
  EXPECT_EQ(server.request_count(), 1u);
}

// Covers both ways of ending a persistent connection: first the route's own setting, then the
// client's "Connection: close" header. In both cases the server has to announce the close in its
// response.
TEST(HttpServerConnections, KeepAliveReusesOneConnection) {
  HttpServer server;
  server.on("/a", HttpResponse::text(200, "a"));
  server.on("/close", HttpResponse{.body = "bye", .delivery = {.keep_alive = false}});

  Client first(server.port());
  first.get("/a");
  EXPECT_EQ(first.read_response().body, "a");
  // Two requests in one write: answered in order on the same connection.
  first.send("GET /a?1 HTTP/1.1\r\nHost: t\r\n\r\nGET /a?2 HTTP/1.1\r\nHost: t\r\n\r\n");
  EXPECT_EQ(first.read_response().body, "a");
  EXPECT_EQ(first.read_response().body, "a");
  first.get("/close");
  RawResponse closing = first.read_response();
  EXPECT_EQ(closing.headers.get("Connection"), "close");
  EXPECT_EQ(closing.body, "bye");
  EXPECT_TRUE(first.closed_by_peer());

  Client second(server.port());
  second.get("/a", "Connection: close\r\n");
  RawResponse asked = second.read_response();
  EXPECT_EQ(asked.body, "a");
  EXPECT_EQ(asked.headers.get("Connection"), "close");
  EXPECT_TRUE(second.closed_by_peer());

  auto requests = server.requests();
  // Requests 0 to 3 are /a, /a?1, /a?2 and /close on the first connection; request 4 is the second
  // client's.
  ASSERT_EQ(requests.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(requests[i].connection_id, requests[0].connection_id);
  EXPECT_NE(requests[4].connection_id, requests[0].connection_id);
  EXPECT_EQ(requests[2].target, "/a?2");
  EXPECT_EQ(server.connection_count(), 2u);
}

TEST(HttpServerRequests, RecordsWhatTheClientSent) {
  HttpServer server;
  // The handler echoes method and body, so each response shows how the body was decoded before the
  // handler saw it.
  server.on("/up", [](const HttpRequest& request) {
    return HttpResponse::text(200, request.method + " " + request.body);
  });
  Client client(server.port());
  client.send(
      "POST /up?x=1&y=2 HTTP/1.1\r\nHost: test\r\nX-Multi: a\r\nx-multi: b\r\n"
      "Content-Length: 5\r\n\r\nhello");
  EXPECT_EQ(client.read_response().body, "POST hello");
  // The chunk extension and the trailer are valid but must not leak into the body: 5 and 6 bytes
  // join to "hello world".
  client.send(
      "PUT /up HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n"
      "5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nTrailer: x\r\n\r\n");
  EXPECT_EQ(client.read_response().body, "PUT hello world");
  // The body is held back until the server agrees to take it.
  client.send(
      "POST /up HTTP/1.1\r\nHost: test\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n");
  // The interim 100 is read as a separate response, and the body goes out only after it. It adds
  // no entry of its own to the recorded requests.
  EXPECT_EQ(client.read_response().status, 100);
  client.send("data");
  EXPECT_EQ(client.read_response().body, "POST data");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  const HttpRequest& first = requests[0];
  EXPECT_EQ(first.method, "POST");
  EXPECT_EQ(first.target, "/up?x=1&y=2");
  EXPECT_EQ(first.path(), "/up");
  EXPECT_EQ(first.query(), "x=1&y=2");
  EXPECT_EQ(first.version, "HTTP/1.1");
  // Header names compare without regard to case. get() returns the first value, while get_all()
  // returns each one in the order sent.
  EXPECT_EQ(first.headers.get("X-MULTI"), "a");
  EXPECT_EQ(first.headers.get_all("x-multi"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(first.peer.starts_with("127.0.0.1:")) << first.peer;
  EXPECT_EQ(requests[1].body, "hello world");
}

// A broken request is answered with 400 and the connection is closed, since the start of the next
// request could no longer be found reliably.
TEST(HttpServerRequests, MalformedRequestsAreRefused) {
  // In order: no valid request line, a header line without a colon, two lengths that disagree, and
  // a chunk size that is not hexadecimal.
  const char* cases[] = {
      "garbage\r\n\r\n",
      "GET / HTTP/1.1\r\nno colon here\r\n\r\n",
      "GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
      "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
  };
  HttpServer server;
  // This route would answer 200, so a 400 cannot be put down to a missing route.
  server.on("/", HttpResponse::text(200, "ok"));
  for (const char* request : cases) {
    SCOPED_TRACE(request);
    Client client(server.port());
    client.send(request);
    EXPECT_EQ(client.read_response().status, 400);
    EXPECT_TRUE(client.closed_by_peer());
  }
}

TEST(HttpServerRoutes, ExactThenLongestPrefix) {
  HttpServer server;
  // The returned handler keeps its own copy of the text, because the parameter is gone once
  // answer() returns.
  auto answer = [](std::string text) {
    return [text](const HttpRequest&) { return HttpResponse::text(200, text); };
  };
  server.on("/files/special", answer("exact"));
  // The shorter prefix is registered first, so a server that took the first match would answer
  // /files/deep/x with "short" and fail the test.
  server.on_prefix("/files/", answer("short"));
  server.on_prefix("/files/deep/", answer("long"));
  server.on("/throws",
            [](const HttpRequest&) -> HttpResponse { throw std::runtime_error("handler broke"); });
  struct Case {
    const char* target;
    int status;
    const char* body;
  };
  // The query string plays no part in matching. An exception from a handler becomes a 500 with its
  // message as the body, and an unknown path gets a 404 naming it.
  const Case cases[] = {
      {"/files/special?q=1", 200, "exact"}, {"/files/other", 200, "short"},
      {"/files/deep/x", 200, "long"},       {"/elsewhere", 404, "no route for /elsewhere\n"},
      {"/throws", 500, "handler broke\n"},
  };
  // One connection serves the whole table, so the 404 must leave it open for the request after it.
  Client client(server.port());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    client.get(c.target);
    RawResponse r = client.read_response();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
  }
}

TEST(HttpServerBehaviour, RedirectSetsCookieAndLocation) {
  HttpServer server;
  HttpResponse redirect = HttpResponse::redirect(302, "/next");
  redirect.headers.add("Set-Cookie", "sid=abc; Path=/");
  server.on("/start", redirect);
  server.on("/next", HttpResponse::text(200, "arrived"));
  Client client(server.port());
  client.get("/start");
  RawResponse r = client.read_response();
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.headers.get("Location"), "/next");
  EXPECT_EQ(r.headers.get("Set-Cookie"), "sid=abc; Path=/");
  // An explicit zero length tells the client that the response is over without waiting for the
  // connection to close.
  EXPECT_EQ(r.headers.get("Content-Length"), "0");
}

// Only lower time limits are checked, since a busy machine may take longer but must never be
// faster.
TEST(HttpServerBehaviour, DelayAndThrottleHoldTheResponseBack) {
  const std::string data = jvr_test::pattern_bytes(0, 2000);
  HttpServer server;
  server.on("/late", HttpResponse{.body = "x", .delivery = {.delay = 300ms}});
  server.on("/slow", HttpResponse{.body = data, .delivery = {.bytes_per_second = 4000}});
  Client client(server.port());
  // The clock starts before the request is sent, so the measured time covers the whole delay.
  auto start = std::chrono::steady_clock::now();
  client.get("/late");
  EXPECT_EQ(client.read_response().body, "x");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  start = std::chrono::steady_clock::now();
  client.get("/slow");
  EXPECT_EQ(client.read_response().body, data);
  // The last bytes are due after 1800 of 4000 bytes a second.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 450ms);
}

// Destroying the server has to end a connection that is sending, one waiting out a delay and one
// that is idle. Left alone, 1 << 20 bytes at 1000 a second would take about 17 minutes and the
// delay an hour. The server is held by pointer so that it can be destroyed while the clients are
// still connected.
TEST(HttpServerBehaviour, StopEndsBusyAndIdleConnections) {
  auto server = std::make_unique<HttpServer>();
  server->on("/slow",
             HttpResponse{.body = Body::pattern(1 << 20), .delivery = {.bytes_per_second = 1000}});
  server->on("/late", HttpResponse{.delivery = {.delay = std::chrono::hours(1)}});
  server->on("/a", HttpResponse::text(200, "a"));
  Client busy(server->port());
  busy.get("/slow");
  Client waiting(server->port());
  waiting.get("/late");
  Client idle(server->port());
  idle.get("/a");
  EXPECT_EQ(idle.read_response().body, "a");
  // Without this wait the server could stop before the slow and late requests had arrived, and the
  // test would not cover busy connections.
  ASSERT_TRUE(server->wait_for_requests(3, 10s));
  server.reset();
  // Part of the body may have arrived before the stop, so only its incompleteness is checked and
  // not its size.
  RawResponse cut = busy.read_response();
  EXPECT_FALSE(cut.complete);
  EXPECT_TRUE(waiting.closed_by_peer());
  EXPECT_TRUE(idle.closed_by_peer());
}

TEST(HttpServerBehaviour, ListensOnIpv6WhenAsked) {
  HttpServer server(HttpServer::Options{.ipv6 = true});
  // Some machines have no IPv6 loopback; that skips the test instead of failing it.
  if (!server.has_ipv6()) GTEST_SKIP() << "no IPv6 loopback here";
  // The handler answers with the peer address it saw, which proves that the request came in over
  // IPv6.
  server.on("/", [](const HttpRequest& request) { return HttpResponse::text(200, request.peer); });
  EXPECT_EQ(server.url_v6("/x"), "http://[::1]:" + std::to_string(server.port()) + "/x");
  Client client(server.port(), AF_INET6);
  client.get("/");
  EXPECT_TRUE(client.read_response().body.starts_with("[::1]:"));
}

// Skipping in SetUp() keeps the test body from running, so the tests may dereference curl_ without
// checking it.
class HttpServerCurl : public ::testing::Test {
 protected:
  void SetUp() override {
    curl_ = find_curl();
    if (!curl_) GTEST_SKIP() << "curl is not installed";
  }
  std::optional<std::filesystem::path> curl_;
  jvr_test::TempDir dir_;
};

TEST_F(HttpServerCurl, FollowsRedirectAndSendsTheCookieBack) {
  HttpServer server;
  HttpResponse redirect = HttpResponse::redirect(302, "/next");
  redirect.headers.add("Set-Cookie", "sid=abc; Path=/");
  server.on("/start", redirect);
  server.on("/next", HttpResponse::text(200, "arrived"));
  auto [code, out] = run_curl(*curl_, {"--location", "--cookie", "", server.url("/start")});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "arrived");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The cookie's path is /, so curl sends it to /next as well, and without the Path attribute.
  EXPECT_EQ(requests[1].headers.get("Cookie"), "sid=abc");
  // curl can reuse the connection only if the redirect response was fully framed and the server
  // kept the connection open.
  EXPECT_EQ(requests[1].connection_id, requests[0].connection_id);
}

TEST_F(HttpServerCurl, RangedDownloadOfALargePatternBody) {
  HttpServer server;
  server.on_file("/big", FileResource{.body = Body::pattern(64 << 20)});
  auto part = dir_ / "part";
  // Both ends are included: 34554434 - 33554435 + 1 = 1000000 bytes, starting 3 bytes past the 32
  // MiB mark.
  auto [code, out] = run_curl(
      *curl_, {"--range", "33554435-34554434", "--output", part.string(), server.url("/big")});
  EXPECT_EQ(code, 0);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing a million bytes, as EXPECT_EQ
  // would.
  EXPECT_TRUE(jvr_test::read_file(part) == jvr_test::pattern_bytes(33554435, 1000000));
}

// The first download is cut at 40000 of 100000 bytes; the second asks curl to continue from what
// is already on disk.
TEST_F(HttpServerCurl, ResumesAfterACutBody) {
  const std::string data = jvr_test::pattern_bytes(0, 100000);
  const FileResource file{.body = data, .etag = "\"e\""};
  HttpServer server;  // after the file its handler reads, so it stops first
  server.on("/f", [&file](const HttpRequest& request) {
    HttpResponse response = jvr_test::file_response(file, request);
    // Only a request without a Range header is cut, so the resumed one gets the rest in full.
    if (!request.headers.has("Range")) response.delivery.cut_after = 40000;
    return response;
  });
  auto out_file = dir_ / "f";
  auto [cut_code, cut_out] = run_curl(*curl_, {"--output", out_file.string(), server.url("/f")});
  EXPECT_EQ(cut_code, 18);  // a partial file
  EXPECT_EQ(std::filesystem::file_size(out_file), 40000u);
  // "--continue-at -" makes curl take the offset from the size of the output file, hence the
  // "bytes=40000-" checked below. The partial file must therefore stay in place between the two
  // runs.
  auto [code, out] =
      run_curl(*curl_, {"--continue-at", "-", "--output", out_file.string(), server.url("/f")});
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(jvr_test::read_file(out_file) == data);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].headers.get("Range"), "bytes=40000-");
}

TEST(HttpDate, FormatsInGmtWithEnglishNames) {
  // The day and the hour are both single digits here, so the zero padding in "06" and "08" is
  // checked as well.
  EXPECT_EQ(jvr_test::http_date(std::chrono::system_clock::from_time_t(784111777)),
            "Sun, 06 Nov 1994 08:49:37 GMT");
}

}  // namespace
