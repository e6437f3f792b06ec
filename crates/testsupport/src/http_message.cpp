/*
 * Implements the values that requests and responses are made of: header lists, request targets,
 * bodies and ready-made responses. HttpHeaders is an ordered list that may hold a name several
 * times. A Body only describes bytes, held in memory, in a file or generated, along with an offset
 * and an optional length that slice narrows. No file content is read here; size looks up how much
 * is there each time it is called.
 */
#include <time.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "http_pattern.hpp"
#include "http_wire.hpp"
#include "jvr_test/http_server.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_test {

void HttpHeaders::add(std::string name, std::string value) {
  fields_.push_back({std::move(name), std::move(value)});
}

// Drops every field of that name and appends the new one, which therefore moves to the end of the
// list. The removal must come first, while name still holds its text.
void HttpHeaders::set(std::string name, std::string value) {
  remove(name);
  add(std::move(name), std::move(value));
}

void HttpHeaders::remove(std::string_view name) {
  std::erase_if(fields_, [&](const HttpHeader& f) { return kiln_text::same_ascii(f.name, name); });
}

bool HttpHeaders::has(std::string_view name) const {
  return get(name).has_value();
}

// Gives the first of several fields with the name. An empty value still counts as present, here
// and in has.
std::optional<std::string> HttpHeaders::get(std::string_view name) const {
  for (const auto& f : fields_) {
    if (kiln_text::same_ascii(f.name, name)) return f.value;
  }
  return std::nullopt;
}

std::vector<std::string> HttpHeaders::get_all(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& f : fields_) {
    if (kiln_text::same_ascii(f.name, name)) values.push_back(f.value);
  }
  return values;
}

std::string HttpRequest::path() const {
  return target.substr(0, target.find('?'));
}

// For "/a?b=1?c" path gives "/a" and this gives "b=1?c". A target without "?" and one that ends in
// it both give an empty string.
std::string HttpRequest::query() const {
  auto q = target.find('?');
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

Body::Body(std::string bytes)
    : source_(Bytes{std::make_shared<const std::string>(std::move(bytes))}) {}

Body::Body(const char* bytes) : Body(std::string(bytes)) {}

Body Body::shared(std::shared_ptr<const std::string> bytes) {
  Body body;
  body.source_ = Bytes{std::move(bytes)};
  return body;
}

Body Body::file(std::filesystem::path path) {
  Body body;
  body.source_ = File{std::move(path)};
  return body;
}

Body Body::pattern(std::uint64_t size) {
  Body body;
  body.source_ = Pattern{size};
  return body;
}

std::optional<std::uint64_t> Body::size() const {
  std::uint64_t whole = 0;
  if (const auto* b = std::get_if<Bytes>(&source_)) {
    whole = b->bytes ? b->bytes->size() : 0;
  } else if (const auto* f = std::get_if<File>(&source_)) {
    std::error_code ec;
    whole = std::filesystem::file_size(f->path, ec);
    if (ec) return std::nullopt;
  } else {
    whole = std::get<Pattern>(source_).size;
  }
  // An offset past the end leaves nothing instead of wrapping below zero, and length_ is only an
  // upper limit, so a file that has shrunk yields what is left.
  std::uint64_t rest = whole > offset_ ? whole - offset_ : 0;
  return length_ ? std::min(*length_, rest) : rest;
}

Body Body::slice(std::uint64_t offset, std::uint64_t length) const {
  Body part = *this;
  part.offset_ = offset_ + offset;
  // The new part stays inside the old one: slice(10, 50) followed by slice(20, 40) starts at 30
  // and keeps 50 - 20 = 30 bytes.
  if (length_) length = offset < *length_ ? std::min(length, *length_ - offset) : 0;
  part.length_ = length;
  return part;
}

std::string pattern_bytes(std::uint64_t offset, std::uint64_t length) {
  std::string bytes(length, '\0');
  http_pattern::fill(bytes.data(), offset, length);
  return bytes;
}

HttpResponse HttpResponse::text(int status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.headers.add("Content-Type", "text/plain; charset=utf-8");
  response.body = Body(std::move(body));
  return response;
}

HttpResponse HttpResponse::redirect(int status, std::string location) {
  HttpResponse response;
  response.status = status;
  response.headers.add("Location", std::move(location));
  return response;
}

// The start of the Unix epoch gives "Thu, 01 Jan 1970 00:00:00 GMT".
std::string http_date(std::chrono::system_clock::time_point time) {
  static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed",
                                                    "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t t = std::chrono::system_clock::to_time_t(time);
  tm parts{};
  ::gmtime_r(&t, &parts);
  auto two = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  // Names spelled out here: strftime would follow the locale.
  return std::string(kDays[static_cast<std::size_t>(parts.tm_wday)]) + ", " + two(parts.tm_mday) +
         " " + kMonths[static_cast<std::size_t>(parts.tm_mon)] + " " +
         std::to_string(parts.tm_year + 1900) + " " + two(parts.tm_hour) + ":" + two(parts.tm_min) +
         ":" + two(parts.tm_sec) + " GMT";
}

}  // namespace jvr_test
