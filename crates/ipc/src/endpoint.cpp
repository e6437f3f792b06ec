#include "jvr_ipc/endpoint.hpp"

#include "json_write.hpp"
#include "jvr_ipc/json_read.hpp"

namespace jvr_ipc {

std::string write_endpoint(const Endpoint& endpoint) {
  detail::Out o = detail::Out::object();
  o["port"] = endpoint.port;
  o["token"] = endpoint.token;
  o["pid"] = endpoint.pid;
  return o.dump(-1, ' ', false, detail::Out::error_handler_t::replace);
}

std::expected<Endpoint, std::string> read_endpoint(std::string_view text) {
  auto value = json::parse(text, json::Shape::only({"port", "token", "pid"}));
  if (!value) return std::unexpected(value.error());
  json::ObjectReader r(*value);
  Endpoint e;
  e.port = r.u16("port");
  e.token = r.text("token");
  e.pid = r.u32_or("pid", 0);
  return r.result(std::move(e));
}

}  // namespace jvr_ipc
