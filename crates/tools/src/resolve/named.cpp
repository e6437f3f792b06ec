#include "jvr_engine/url/url.hpp"
#include "jvr_tools/resolve/look_up.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_tools::resolve {

bool named_after_address(std::string_view title, std::string_view address) {
  const auto parsed = jvr_engine::url::Url::parse(address);
  if (!parsed || parsed->host().empty()) return false;
  const std::string& path = parsed->path();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  std::string segment = kiln_text::lossy_utf8(
      jvr_engine::url::percent_decode(std::string_view(path).substr(slash + 1)));
  if (const std::size_t dot = segment.rfind('.'); dot != std::string::npos) segment.resize(dot);
  if (segment.empty()) return false;
  return kiln_text::trim_unicode(title) == segment;
}

}  // namespace jvr_tools::resolve
