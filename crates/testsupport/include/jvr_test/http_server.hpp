#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace jvr_test {

struct HttpHeader {
  std::string name;
  std::string value;
  bool operator==(const HttpHeader&) const = default;
};

// Header fields in the order they were given; names compare without regard to case.
class HttpHeaders {
 public:
  void add(std::string name, std::string value);
  // Replaces every field of that name.
  void set(std::string name, std::string value);
  void remove(std::string_view name);
  bool has(std::string_view name) const;
  // The first field of that name.
  std::optional<std::string> get(std::string_view name) const;
  std::vector<std::string> get_all(std::string_view name) const;
  const std::vector<HttpHeader>& fields() const { return fields_; }

 private:
  std::vector<HttpHeader> fields_;
};

struct HttpRequest {
  std::string method;
  std::string target;   // as sent: path and query
  std::string version;  // "HTTP/1.1"
  HttpHeaders headers;
  std::string body;  // a chunked body arrives here joined
  std::string peer;  // "127.0.0.1:40312", "[::1]:40312"
  // The same for every request on one TCP connection; the first connection is 1.
  std::uint64_t connection_id = 0;

  std::string path() const;   // the target up to '?'
  std::string query() const;  // after '?'; empty when there is none
};

// The bytes a response carries: held in memory (shared, so canned responses copy cheaply), read
// from a file on disk when sent (sendfile), or generated (pattern_bytes), so that a huge body
// costs no memory and a test can still check what arrived at every offset.
class Body {
 public:
  struct Bytes {
    std::shared_ptr<const std::string> bytes;
  };
  struct File {
    std::filesystem::path path;
  };
  struct Pattern {
    std::uint64_t size = 0;
  };

  Body() = default;
  // Implicit, so that a test writes a body as its text.
  Body(std::string bytes);
  Body(const char* bytes);
  static Body shared(std::shared_ptr<const std::string> bytes);
  static Body file(std::filesystem::path path);
  static Body pattern(std::uint64_t size);

  // None when the file cannot be read.
  std::optional<std::uint64_t> size() const;
  // Bytes [offset, offset + length) of this body, cut to its end.
  Body slice(std::uint64_t offset, std::uint64_t length) const;

  const std::variant<Bytes, File, Pattern>& source() const { return source_; }
  // Where this body starts in its source and how long it is (none: to the source's end).
  std::uint64_t offset() const { return offset_; }
  std::optional<std::uint64_t> length() const { return length_; }

 private:
  std::variant<Bytes, File, Pattern> source_;
  std::uint64_t offset_ = 0;
  std::optional<std::uint64_t> length_;
};

// What Body::pattern sends at offsets [offset, offset + length). It repeats every 1048573 bytes (a
// prime, so evenly split parts never line up with it); within that, every aligned 8 bytes differ,
// so a part served from the wrong offset does not match.
std::string pattern_bytes(std::uint64_t offset, std::uint64_t length);

enum class Framing : std::uint8_t {
  kContentLength,
  kChunked,
  kClose,  // neither Content-Length nor chunked: the body ends where the connection does
};

// How a response goes over the wire.
struct Delivery {
  Framing framing = Framing::kContentLength;
  std::size_t chunk_size = 16384;      // bytes per chunk when chunked
  std::chrono::milliseconds delay{0};  // before the status line
  std::uint64_t bytes_per_second = 0;  // pace of the body; 0: as fast as the socket takes it
  // Closes the connection once this many body bytes went out; at or past the body's size, the
  // whole response goes out and the connection closes after it.
  std::optional<std::uint64_t> cut_after;
  // Once this many body bytes went out, sends nothing more and holds the connection open until
  // the peer leaves or the server stops: a stalled transfer.
  std::optional<std::uint64_t> stall_after;
  // false: a chunked body stops after its data, without the zero-size last chunk, and the
  // connection closes.
  bool last_chunk = true;
  // A cut (or a missing last chunk) resets the connection instead of closing it.
  bool reset = false;
  bool drop_without_response = false;  // closes the connection on reading the request
  bool keep_alive = true;  // false: "Connection: close", and the connection closes after it
};

struct HttpResponse {
  int status = 200;
  std::string reason;  // empty: the usual phrase for the status
  // Content-Length, Transfer-Encoding and Connection are added from the delivery unless given
  // here (a test may announce a length the body does not have).
  HttpHeaders headers;
  Body body;
  Delivery delivery;

  static HttpResponse text(int status, std::string body);  // text/plain
  static HttpResponse redirect(int status, std::string location);
};

// A downloadable file. Range handling: one range ("bytes=a-b", "bytes=a-", "bytes=-n") gives 206
// with Content-Range; a range starting at or past the end, or "bytes=-0", gives 416 with
// "bytes */size"; several ranges, an unknown unit or a malformed range give the whole body (200).
// If-Range: an entity tag matches by strong comparison, a date by its exact text; no match gives
// the whole body. HEAD answers as GET without the body.
struct FileResource {
  Body body;
  std::string content_type = "application/octet-stream";
  std::optional<std::string> etag;           // sent as is, quotes included: "\"v1\""
  std::optional<std::string> last_modified;  // an HTTP date, see http_date
  std::optional<std::string> content_disposition;
  bool accept_ranges = true;  // false: "Accept-Ranges: none", and Range is ignored
  Delivery delivery;
};

// A file of the pattern's bytes sent at a pace, which keeps its download running for a while.
FileResource paced(std::uint64_t size, std::uint64_t bytes_per_second);

// The answer the file gives to the request; a handler may change it before returning it (cut
// only the first attempt, say).
HttpResponse file_response(const FileResource& file, const HttpRequest& request);

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::string http_date(std::chrono::system_clock::time_point time);

// An HTTP/1.1 server on 127.0.0.1 (and ::1 when asked) at a port the system chose, serving on
// its own threads until stopped or destroyed. Handlers run on the connection's thread; one that
// never returns keeps stop() from returning.
class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  struct Options {
    bool ipv6 = false;  // also listen on [::1] at the same port when the system has it
    // Listen on 127.0.0.2 instead: another host of this computer, for cross-host checks.
    bool second_loopback = false;
  };

  HttpServer();
  explicit HttpServer(const Options& options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Routes match the path without its query: an exact path first, then the longest prefix;
  // nothing matching gives 404. Registering a path again replaces its route.
  void on(std::string path, Handler handler);
  void on(std::string path, HttpResponse response);  // the same response every time
  void on_prefix(std::string prefix, Handler handler);
  void on_file(std::string path, FileResource file);

  std::uint16_t port() const;
  bool has_ipv6() const;
  // "http://127.0.0.1:port" + target (127.0.0.2 with second_loopback)
  std::string url(std::string_view target = "/") const;
  std::string url_v6(std::string_view target = "/") const;  // "http://[::1]:port" + target

  // Every request read, in the order they arrived, recorded before its handler runs.
  std::vector<HttpRequest> requests() const;
  std::size_t request_count() const;
  std::uint64_t connection_count() const;
  // True once at least count requests were seen.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;

  // Closes every connection and joins the threads; the destructor does it too.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace jvr_test
