#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_test/http_server.hpp"

// The HTTP/1.1 text on the wire: request heads and chunked request bodies in, response heads out.
namespace jvr_test::http_wire {

// Whether a comma-separated field value holds the token (any case): "keep-alive, Upgrade".
bool has_token(std::string_view value, std::string_view token);
std::string_view trim(std::string_view text);
std::optional<std::uint64_t> parse_decimal(std::string_view digits);
std::string reason_phrase(int status);

struct RequestHead {
  std::string method;
  std::string target;
  std::string version;
  HttpHeaders headers;
};

// The head up to its empty line; none when it is not a request.
std::optional<RequestHead> parse_request_head(std::string_view head);

enum class BodyKind : std::uint8_t { kNone, kLength, kChunked };
struct BodyFraming {
  BodyKind kind = BodyKind::kNone;
  std::uint64_t length = 0;
};
// None when the framing headers contradict each other or cannot be read.
std::optional<BodyFraming> request_body_framing(const HttpHeaders& headers);

enum class ChunkedResult : std::uint8_t { kComplete, kIncomplete, kInvalid };
// Decodes a whole chunked body from the start of in; on kComplete, out holds the data and
// consumed the bytes it took, trailers included.
ChunkedResult decode_chunked(std::string_view in, std::string& out, std::size_t& consumed);

// Whether a response with this status carries a body at all.
bool status_has_body(int status);

// Status line and header fields, the empty line included.
std::string response_head(const HttpResponse& response, std::uint64_t body_size, bool close);

}  // namespace jvr_test::http_wire
