#include "text.hpp"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

#include "jvr_engine/html/html.hpp"
#include "trim.hpp"

namespace skerrydownloadmanager::pacfetch {

bool valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    std::size_t extra = 0;
    std::uint32_t min = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, min = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, min = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, min = 0x10000, code = lead & 0x07;
    } else {
      return false;
    }
    if (bytes.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<std::uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::string charset_of(std::string_view content_type) {
  std::string_view rest = content_type;
  while (!rest.empty()) {
    const auto semi = rest.find(';');
    const std::string_view param = trim_white(rest.substr(0, semi));
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    const auto eq = param.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key(trim_white(param.substr(0, eq)));
    std::ranges::transform(key, key.begin(), [](unsigned char c) { return std::tolower(c); });
    if (key != "charset") continue;
    std::string_view value = trim_white(param.substr(eq + 1));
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
  if (!from || U_FAILURE(status)) return jvr_engine::html::lossy_utf8(bytes);
  // At most four UTF-8 bytes for each source byte, plus room for the terminator.
  std::vector<char> out(bytes.size() * 4 + 4);
  status = U_ZERO_ERROR;
  const std::int32_t written =
      ucnv_convert("UTF-8", name.c_str(), out.data(), static_cast<std::int32_t>(out.size()),
                   bytes.data(), static_cast<std::int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return jvr_engine::html::lossy_utf8(bytes);
  return std::string(out.data(), static_cast<std::size_t>(written));
}

}  // namespace skerrydownloadmanager::pacfetch
