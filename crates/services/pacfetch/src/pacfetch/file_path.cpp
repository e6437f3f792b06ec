#include "skerrydownloadmanager/pacfetch/file_path.hpp"

#include <string>
#include <string_view>

#include "kiln_text/utf8.hpp"
#include "text.hpp"

namespace skerrydownloadmanager::pacfetch {

std::optional<std::filesystem::path> file_path(const jvr_engine::url::Url& address) {
  if (address.scheme() != "file" || address.opaque()) return std::nullopt;
  const std::string host = address.host();
  std::string path = host.empty() || host == "localhost" ? "" : "//" + host;
  std::string_view rest = address.path();
  if (!rest.starts_with('/')) return std::nullopt;
  rest.remove_prefix(1);
  bool any = false;
  while (true) {
    const auto slash = rest.find('/');
    const std::string segment = jvr_engine::url::percent_decode(rest.substr(0, slash));
    // An encoded slash or NUL would change which file is read.
    if (!kiln_text::valid_utf8(segment) ||
        segment.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
      return std::nullopt;
    }
    path += "/" + segment;
    any = true;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (!any) return std::nullopt;
  return std::filesystem::path(path);
}

}  // namespace skerrydownloadmanager::pacfetch
