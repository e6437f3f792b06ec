/*
 * Turns an Endpoint into compact JSON and back, and locates the file for it in the data folder.
 * Both directions share the same key constants, so changing one affects writing and reading
 * together.
 */
#include "jvr_ipc/endpoint.hpp"

#include "json_write.hpp"
#include "jvr_platform/data_dir.hpp"
#include "kiln_json/json_read.hpp"

namespace jvr_ipc {

namespace json = kiln_json;

namespace {

constexpr std::string_view kPort = "port";
constexpr std::string_view kToken = "token";
constexpr std::string_view kPid = "pid";

}  // namespace

std::string write_endpoint(const Endpoint& endpoint) {
  detail::Out o = detail::Out::object();
  o[kPort] = endpoint.port;
  o[kToken] = endpoint.token;
  o[kPid] = endpoint.pid;
  // The replace handler writes U+FFFD for bytes that are not UTF-8, where the strict one would
  // throw.
  return o.dump(-1, ' ', false, detail::Out::error_handler_t::replace);
}

std::expected<Endpoint, std::string> read_endpoint(std::string_view text) {
  auto value = json::parse(text, json::Shape::only({kPort, kToken, kPid}));
  if (!value) return std::unexpected(value.error());
  json::ObjectReader r(*value);
  Endpoint e;
  e.port = r.u16(kPort);
  e.token = r.text(kToken);
  e.pid = r.u32_or(kPid, 0);
  return r.result(std::move(e));
}

std::optional<std::filesystem::path> endpoint_path() {
  auto dir = jvr_platform::data_dir();
  if (!dir) return std::nullopt;
  return *dir / kEndpointFile;
}

}  // namespace jvr_ipc
