#include "jvr_engine/download/request_building.hpp"

#include <string>

#include "jvr_engine/http/client.hpp"
#include "jvr_engine/sites/gdrive.hpp"

namespace jvr_engine::download {

http::Request build(const url::Url& address, const std::optional<std::vector<std::uint8_t>>& post,
                    const http::Headers& headers, bool site_agent) {
  http::Request request;
  request.url = address;
  request.headers = headers;
  if (site_agent && sites::gdrive::is_drive_host(address) &&
      !request.headers.contains("User-Agent")) {
    request.headers.append("User-Agent", kDesktopAgent);
  }
  if (post) {
    request.method = "POST";
    request.body = std::string(post->begin(), post->end());
  } else {
    request.method = "GET";
  }
  return request;
}

std::optional<std::vector<std::uint8_t>> post_for(const Options& options, bool as_get,
                                                  http::Headers& headers) {
  if (!options.post) return std::nullopt;
  if (as_get) {
    headers.remove("Content-Type");
    headers.remove("Content-Length");
    headers.remove("Content-Encoding");
    return std::nullopt;
  }
  return options.post;
}

bool supported(const url::Url& address) {
  const std::string& scheme = address.scheme();
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ftps" ||
         scheme == "ftpes";
}

}  // namespace jvr_engine::download
