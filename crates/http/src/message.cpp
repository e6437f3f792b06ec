/*
 * Looks up and sets headers, refuses bodies that are not JSON and turns a response into the bytes
 * sent. Header names match in any letter case, but set() stores them in lower case, the form in
 * which wire() tests for the names it writes itself.
 */
#include <nlohmann/json.hpp>

#include "jvr_engine/http/status.hpp"
#include "jvr_http/http.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_http {
namespace {

// The pointer leads into the vector, so it must not be used after headers are added or removed;
// null means no such header.
const std::string* find_header(const std::vector<Header>& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (kiln_text::same_ascii(header.name, name)) return &header.value;
  }
  return nullptr;
}

}  // namespace

const std::string* Request::header(std::string_view name) const {
  return find_header(headers, name);
}

const std::string* Response::header(std::string_view name) const {
  return find_header(headers, name);
}

void Response::set(std::string_view name, std::string value) {
  std::erase_if(headers, [&](const Header& h) { return kiln_text::same_ascii(h.name, name); });
  headers.push_back(Header{kiln_text::ascii_lower(name), std::move(value)});
}

Response plain(std::uint16_t status) {
  return Response{.status = status, .headers = {}, .body = {}};
}

std::optional<Response> refuse_json(const Request& request) {
  const std::string* type = request.header("content-type");
  // Parameters are cut off, so "application/json; charset=utf-8" counts as JSON; without a
  // semicolon find gives npos and the whole value stays.
  const std::string_view essence =
      type ? kiln_text::trim_ascii(std::string_view(*type).substr(0, type->find(';'))) : "";
  if (!kiln_text::same_ascii(essence, "application/json")) return plain(415);
  if (!nlohmann::json::accept(request.body)) return plain(400);
  return std::nullopt;
}

std::string wire(const Response& response, bool close) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " ";
  out += jvr_engine::http::reason(response.status);
  out += "\r\n";
  for (const auto& header : response.headers) {
    // Both are written below from the body and close, so a handler's own values cannot contradict
    // them.
    if (header.name == "content-length" || header.name == "connection") continue;
    out += header.name + ": " + header.value + "\r\n";
  }
  out += "content-length: " + std::to_string(response.body.size()) + "\r\n";
  if (close) out += "connection: close\r\n";
  out += "\r\n";
  out += response.body;
  return out;
}

}  // namespace jvr_http
