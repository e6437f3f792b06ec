/*
 * Gathers what connections and response heads reveal about a server, and turns it into a Server
 * summary on request. ServerSeen guards one Seen with a mutex; connection times and heads come in
 * separately, and get returns nothing until a head has arrived and a connect time or an address is
 * known. The CDN is guessed from response headers by a fixed table.
 */
#include "jvr_engine/server/seen.hpp"

#include <array>
#include <mutex>
#include <string_view>

#include "http/visible.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_engine::server {

namespace {

struct CdnRow {
  std::string_view header;
  std::string_view word;  // empty: the header's presence is enough
  std::string_view name;
};

// The first row that holds names the CDN.
constexpr std::array<CdnRow, 17> CDN_ROWS{{
    {"cf-ray", "", "Cloudflare"},
    {"server", "cloudflare", "Cloudflare"},
    {"x-amz-cf-id", "", "Amazon CloudFront"},
    {"via", "cloudfront", "Amazon CloudFront"},
    {"x-served-by", "cache-", "Fastly"},
    {"x-fastly-request-id", "", "Fastly"},
    {"server", "akamai", "Akamai"},
    {"x-akamai-transformed", "", "Akamai"},
    {"akamai-grn", "", "Akamai"},
    {"x-azure-ref", "", "Azure Front Door"},
    {"x-msedge-ref", "", "Azure Front Door"},
    {"x-goog-generation", "", "Google"},
    {"server", "gws", "Google"},
    {"via", "google", "Google"},
    {"x-bunny-cache", "", "Bunny CDN"},
    {"server", "bunnycdn", "Bunny CDN"},
    {"cdn-requestid", "", "Bunny CDN"},
}};

// Only the header's value is lowered, so the words in the table must be lower case themselves.
bool holds(const CdnRow& row, const http::Headers& headers) {
  const auto value = headers.get(row.header);
  if (!value) return false;
  if (row.word.empty()) return true;
  if (!http::visible(*value)) return false;
  return kiln_text::ascii_lower(*value).find(row.word) != std::string::npos;
}

}  // namespace

// An address that doesn't parse, or a head that matches no row, leaves the earlier address or cdn
// in place.
void Seen::answer(const http::Head& head) {
  if (head.remote) {
    if (auto ip = net::IpAddr::parse(head.remote->ip)) address = *ip;
  }
  https = head.url.scheme() == "https";
  answered = true;
  for (const CdnRow& row : CDN_ROWS) {
    if (holds(row, head.headers)) {
      cdn = std::string(row.name);
      break;
    }
  }
}

struct ServerSeen::Shared {
  mutable std::mutex mutex;
  Seen seen;
};

ServerSeen::ServerSeen() : shared_(std::make_shared<Shared>()) {}

void ServerSeen::set_proxied(bool proxied) {
  std::lock_guard lock(shared_->mutex);
  shared_->seen.proxied = proxied;
}

// Keeps the shortest time: 40 ms followed by 25 ms and 60 ms stays at 25 ms.
void ServerSeen::connected_in(std::chrono::nanoseconds spent) {
  std::lock_guard lock(shared_->mutex);
  auto& connect = shared_->seen.connect;
  if (!connect || spent < *connect) connect = spent;
}

std::optional<Server> ServerSeen::get() const {
  std::lock_guard lock(shared_->mutex);
  const Seen& seen = shared_->seen;
  if (!seen.answered) return std::nullopt;
  if (!seen.connect && !seen.address) return std::nullopt;
  Server server;
  // An HTTPS connect time is counted as two round trips, so 60 ms yields an rtt of 30 ms; plain
  // HTTP is taken as one.
  if (seen.connect) server.rtt = seen.https ? *seen.connect / 2 : *seen.connect;
  server.cdn = seen.cdn;
  server.proxied = seen.proxied;
  server.address = seen.address;
  return server;
}

// f runs with the mutex held, so it must not call back into this object: the mutex isn't
// recursive.
void ServerSeen::update(const std::function<void(Seen&)>& f) {
  std::lock_guard lock(shared_->mutex);
  f(shared_->seen);
}

void ServerSeen::answered(const http::Head& head) {
  std::lock_guard lock(shared_->mutex);
  shared_->seen.answer(head);
}

// Unlike answered, fills in only the first head and never replaces one already recorded.
void ServerSeen::connection_answered(const http::Head& head) {
  std::lock_guard lock(shared_->mutex);
  if (!shared_->seen.answered) shared_->seen.answer(head);
}

Seen ServerSeen::seen() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->seen;
}

}  // namespace jvr_engine::server
