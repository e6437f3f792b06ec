#include "jvr_engine/html/html.hpp"

#include <string>
#include <string_view>

#include "html/chars.hpp"

namespace jvr_engine::html {

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    detail::CodePoint cp = detail::code_point_at(bytes, i);
    if (cp.valid) {
      out.append(bytes.substr(i, cp.length));
    } else {
      // One replacement per maximal invalid subpart, as decoders commonly do.
      out.append("\xEF\xBF\xBD");
    }
    i += cp.length;
  }
  return out;
}

}  // namespace jvr_engine::html
