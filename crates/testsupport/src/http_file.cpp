/*
 * Answers a request for a fixed resource, whole or in part. file_response settles the status in
 * steps: 404 when the body has no size, 405 for methods other than GET and HEAD, then the whole
 * body unless a usable Range header, confirmed by If-Range if one came, asks for a part.
 * parse_range turns that header into one of three shapes, which file_response resolves against the
 * size into a 206 or a 416. A range that cannot be parsed is ignored rather than refused.
 */
#include <utility>
#include <variant>

#include "http_wire.hpp"
#include "jvr_test/http_server.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_test {

namespace {

struct NoRange {};  // absent, malformed, several ranges or another unit: the whole body
// Both ends are inclusive, and parse_range lets no pair through whose last is below its first.
struct FromTo {
  std::uint64_t first = 0;
  std::optional<std::uint64_t> last;  // none: to the end
};
struct Suffix {
  std::uint64_t length = 0;
};
using ByteRange = std::variant<NoRange, FromTo, Suffix>;

ByteRange parse_range(std::string_view value) {
  value = http_wire::trim(value);
  auto eq = value.find('=');
  if (eq == std::string_view::npos ||
      !kiln_text::same_ascii(http_wire::trim(value.substr(0, eq)), "bytes")) {
    return NoRange{};
  }
  std::string_view set = http_wire::trim(value.substr(eq + 1));
  if (set.find(',') != std::string_view::npos) return NoRange{};
  auto dash = set.find('-');
  if (dash == std::string_view::npos) return NoRange{};
  std::string_view first = http_wire::trim(set.substr(0, dash));
  std::string_view last = http_wire::trim(set.substr(dash + 1));
  // "bytes=-200" has nothing before the dash and means the final 200 bytes; "bytes=500-" has
  // nothing after it and runs to the end.
  if (first.empty()) {
    auto n = http_wire::parse_decimal(last);
    if (!n) return NoRange{};
    return Suffix{*n};
  }
  auto a = http_wire::parse_decimal(first);
  if (!a) return NoRange{};
  if (last.empty()) return FromTo{*a, std::nullopt};
  auto b = http_wire::parse_decimal(last);
  if (!b || *b < *a) return NoRange{};
  return FromTo{*a, *b};
}

bool is_strong_tag(std::string_view tag) {
  return tag.size() >= 2 && tag.front() == '"';
}

// Whether the validator a client sent in If-Range still names this file.
bool if_range_matches(std::string_view validator, const FileResource& file) {
  validator = http_wire::trim(validator);
  // Tags must be strong on both sides, so a W/ tag never confirms a range. Anything else is
  // compared as the text of the date, so the same moment written differently does not match.
  if (validator.starts_with("W/") || validator.starts_with("\"")) {
    return file.etag && is_strong_tag(validator) && is_strong_tag(*file.etag) &&
           validator == *file.etag;
  }
  return file.last_modified && validator == *file.last_modified;
}

}  // namespace

FileResource paced(std::uint64_t size, std::uint64_t bytes_per_second) {
  FileResource file;
  file.body = Body::pattern(size);
  file.delivery.bytes_per_second = bytes_per_second;
  return file;
}

HttpResponse file_response(const FileResource& file, const HttpRequest& request) {
  auto size = file.body.size();
  if (!size) {
    HttpResponse missing = HttpResponse::text(404, "not found\n");
    missing.delivery = file.delivery;
    return missing;
  }
  HttpResponse response;
  response.delivery = file.delivery;
  if (request.method != "GET" && request.method != "HEAD") {
    response.status = 405;
    response.headers.add("Allow", "GET, HEAD");
    return response;
  }
  response.headers.add("Content-Type", file.content_type);
  response.headers.add("Accept-Ranges", file.accept_ranges ? "bytes" : "none");
  if (file.etag) response.headers.add("ETag", *file.etag);
  if (file.last_modified) response.headers.add("Last-Modified", *file.last_modified);
  if (file.content_disposition) {
    response.headers.add("Content-Disposition", *file.content_disposition);
  }
  response.body = file.body;

  auto range = request.headers.get("Range");
  if (!file.accept_ranges || !range) return response;
  if (auto validator = request.headers.get("If-Range");
      validator && !if_range_matches(*validator, file)) {
    return response;
  }
  ByteRange asked = parse_range(*range);
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  bool satisfiable = false;
  // With 1000 bytes, "bytes=500-2000" becomes 500-999. For an empty file *size - 1 wraps around,
  // but satisfiable is then false and last is never used.
  if (const auto* from = std::get_if<FromTo>(&asked)) {
    satisfiable = from->first < *size;
    first = from->first;
    last = from->last ? std::min(*from->last, *size - 1) : *size - 1;
  } else if (const auto* suffix = std::get_if<Suffix>(&asked)) {
    // An empty file has no bytes a 206 could name: it goes whole.
    if (*size == 0 && suffix->length > 0) return response;
    satisfiable = suffix->length > 0;
    // With 1000 bytes, a suffix of 200 starts at 800, and one of 2000 covers everything from 0.
    first = suffix->length < *size ? *size - suffix->length : 0;
    last = *size - 1;
  } else {
    return response;
  }
  if (!satisfiable) {
    response.status = 416;
    response.headers.add("Content-Range", "bytes */" + std::to_string(*size));
    // The whole body was set above and must not go out with a 416.
    response.body = Body();
    return response;
  }
  response.status = 206;
  response.headers.add("Content-Range", "bytes " + std::to_string(first) + "-" +
                                            std::to_string(last) + "/" + std::to_string(*size));
  response.body = file.body.slice(first, last - first + 1);
  return response;
}

}  // namespace jvr_test
