// Request bodies read strictly and JSON answers.
#include "routes.hpp"

namespace jvr_remote::http {

jvr_engine::net::IpAddr ip_of(const asio::ip::address& address) {
  if (address.is_v4()) return jvr_engine::net::Ipv4Addr{address.to_v4().to_bytes()};
  return jvr_engine::net::Ipv6Addr{address.to_v6().to_bytes()};
}

std::expected<kiln_json::Value, jvr_http::Response> json_body(const jvr_http::Request& request,
                                                              const kiln_json::Shape& shape) {
  if (auto refused = jvr_http::refuse_json(request)) return std::unexpected(std::move(*refused));
  // It is JSON: what the strict reader still refuses is a repeated key or too deep a nesting.
  auto value = kiln_json::parse(request.body, shape);
  if (!value) return std::unexpected(jvr_http::plain(422));
  return std::move(*value);
}

jvr_http::Response json(std::uint16_t status, std::string body) {
  jvr_http::Response response = jvr_http::plain(status);
  response.set("content-type", "application/json");
  response.body = std::move(body);
  return response;
}

}  // namespace jvr_remote::http
