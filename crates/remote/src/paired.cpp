// Device tokens on requests, and a phone forgetting itself.
#include <mutex>

#include "inner.hpp"
#include "kiln_text/ascii.hpp"
#include "routes.hpp"

namespace jvr_remote::http {
namespace {

constexpr std::string_view kScheme = "Bearer ";
constexpr std::size_t kMaxToken = 128;

}  // namespace

// The view returned points into the header's string, so the request must outlive it. The scheme is
// matched with its case and its blank: "bearer x" gives none.
std::optional<std::string_view> bearer(const std::string* header) {
  if (!header) return std::nullopt;
  const std::string_view value = *header;
  for (const char c : value) {
    // Where char is signed, bytes from 0x80 up are negative and fall under the first test; where
    // it is unsigned, the second catches them.
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::nullopt;
  }
  if (!value.starts_with(kScheme)) return std::nullopt;
  const std::string_view token = kiln_text::trim_ascii(value.substr(kScheme.size()));
  if (token.empty() || token.size() > kMaxToken) return std::nullopt;
  return token;
}

std::expected<devices::Device, jvr_http::Response> paired(const State& state,
                                                          const jvr_http::Request& request) {
  const auto token = bearer(request.header("authorization"));
  const auto inner = state.inner.lock();
  if (token && inner) {
    std::lock_guard lock(inner->devices_lock);
    if (auto device = inner->devices.authenticate(*token, devices::now_seconds())) {
      if (request.vouch) request.vouch();
      return std::move(*device);
    }
  }
  return std::unexpected(error(401, "not-paired"));
}

asio::awaitable<jvr_http::Response> forget(const State& state, jvr_http::Request request) {
  auto device = paired(state, request);
  if (!device) co_return std::move(device.error());
  // paired() gave up its own hold on the state when it returned, so the service may have gone in
  // between.
  const auto inner = state.inner.lock();
  if (!inner) co_return error(503, "stopped");
  {
    std::lock_guard lock(inner->devices_lock);
    // The id comes from the token's device and not from the request's body, so a phone can remove
    // itself and no other.
    inner->devices.remove(device->id, devices::now_seconds());
  }
  if (inner->sink.wake) inner->sink.wake();
  co_return jvr_http::plain(204);
}

}  // namespace jvr_remote::http
