// The request guard and the refusal every endpoint answers with.
#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "inner.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_remote/addrs.hpp"
#include "kiln_text/ascii.hpp"
#include "routes.hpp"

namespace jvr_remote::http {
namespace {

// Each request passes a chain of checks before the next handler sees it: the service behind the
// given state must still be on the same generation, the host must be allowed, and an /api/ call
// must come from an accepted origin. A failed check ends the chain at once with a small JSON
// refusal. The headers in this table are set afterwards, on the 401 for an unpaired oversized
// request and on whatever the handler returned.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kSecurityHeaders{{
    {"content-security-policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
     "connect-src 'self'; manifest-src 'self'; base-uri 'none'; form-action 'none'; "
     "frame-ancestors 'none'"},
    {"x-content-type-options", "nosniff"},
    {"x-frame-options", "DENY"},
    {"referrer-policy", "no-referrer"},
    {"cache-control", "no-store"},
    {"cross-origin-opener-policy", "same-origin"},
    {"cross-origin-resource-policy", "same-origin"},
}};

constexpr std::array<std::string_view, 3> kExtensionOrigins{
    "chrome-extension://", "moz-extension://", "safari-web-extension://"};

// Tab or 0x20 to 0x7E throughout: anything else is treated as no header at all.
bool visible(std::string_view value) {
  // Bytes above 0x7F fail whether char is signed (they turn negative) or unsigned; an empty value
  // passes.
  return std::ranges::all_of(value, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

const std::string* visible_header(const jvr_http::Request& request, std::string_view name) {
  const std::string* value = request.header(name);
  return value && visible(*value) ? value : nullptr;
}

bool current(const State& state) {
  // The weak pointer yields nothing once the service is gone, which counts as stopped. The
  // generation is read under the lock, which is released before any handler runs.
  const auto inner = state.inner.lock();
  if (!inner) return false;
  std::lock_guard lock(inner->state_lock);
  return inner->state.generation == state.generation;
}

bool same_site(const jvr_http::Request& request, std::string_view host) {
  const std::string* fetch_site = visible_header(request, "sec-fetch-site");
  const bool cross_site = fetch_site && kiln_text::same_ascii(*fetch_site, "cross-site");
  const std::string* origin = visible_header(request, "origin");
  // Browsers leave Origin out of many same-origin requests, so its absence refuses only a declared
  // cross-site fetch. When Origin is present, it alone decides.
  if (!origin) return !cross_site;
  for (const auto prefix : kExtensionOrigins) {
    if (origin->starts_with(prefix)) return true;
  }
  const std::string ours = "https://" + std::string(host);
  return kiln_text::same_ascii(*origin, ours);
}

// A body over the limit is left unread and answered 413 by the router; a stranger learns
// first that the route is not his, whatever the size of what he sends.
bool refused_unread(const State& state, const jvr_http::Request& request) {
  if (!request.too_large || !request.path.starts_with("/api/")) return false;
  // These two paths go on to the router even when the sender is not paired.
  if (request.path == "/api/pair" || request.path == "/api/texts") return false;
  return !paired(state, request);
}

}  // namespace

jvr_http::Response error(std::uint16_t status, std::string_view code) {
  std::string text(code);
  // "other-origin" gives the text "other origin", while the code keeps its hyphen.
  std::ranges::replace(text, '-', ' ');
  jvr_http::Response response = jvr_http::plain(status);
  response.set("content-type", "application/json");
  response.body = jvr_ipc::api::line(jvr_ipc::api::ErrorAnswer{text, std::string(code)});
  return response;
}

asio::awaitable<jvr_http::Response> guard(const State& state, jvr_http::Request request,
                                          jvr_http::Next next) {
  if (!current(state)) co_return error(503, "stopped");
  const std::string* host_header = visible_header(request, "host");
  const std::string host = host_header ? *host_header : std::string();
  if (!addrs::host_allowed(addrs::host_of(host), state.hosts)) {
    co_return error(421, "unknown-host");
  }
  if (request.path.starts_with("/api/") && !same_site(request, host)) {
    co_return error(403, "other-origin");
  }
  jvr_http::Response response;
  // Must come before the request is moved into the handler.
  if (refused_unread(state, request)) {
    response = error(401, "not-paired");
  } else {
    auto passing = next(std::move(request));
    response = co_await std::move(passing);
  }
  for (const auto& [name, value] : kSecurityHeaders)
    response.set(name, std::string(value));
  co_return response;
}

}  // namespace jvr_remote::http
