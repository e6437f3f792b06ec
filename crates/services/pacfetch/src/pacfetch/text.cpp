#include "text.hpp"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "kiln_text/ascii.hpp"
#include "kiln_text/utf8.hpp"

namespace skerrydownloadmanager::pacfetch {

std::string charset_of(std::string_view content_type) {
  std::string_view rest = content_type;
  while (!rest.empty()) {
    const auto semi = rest.find(';');
    const std::string_view param = kiln_text::trim_ascii(rest.substr(0, semi));
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    const auto eq = param.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key = kiln_text::ascii_lower(kiln_text::trim_ascii(param.substr(0, eq)));
    if (key != "charset") continue;
    std::string_view value = kiln_text::trim_ascii(param.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return {};
}

std::string decode_text(std::string_view bytes, std::string_view charset) {
  const std::string name(charset);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> from(
      name.empty() ? nullptr : ucnv_open(name.c_str(), &status), &ucnv_close);
  if (!from || U_FAILURE(status)) return kiln_text::lossy_utf8(bytes);
  // At most four UTF-8 bytes for each source byte, plus room for the terminator.
  std::vector<char> out(bytes.size() * 4 + 4);
  status = U_ZERO_ERROR;
  const std::int32_t written =
      ucnv_convert("UTF-8", name.c_str(), out.data(), static_cast<std::int32_t>(out.size()),
                   bytes.data(), static_cast<std::int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return kiln_text::lossy_utf8(bytes);
  return std::string(out.data(), static_cast<std::size_t>(written));
}

}  // namespace skerrydownloadmanager::pacfetch
