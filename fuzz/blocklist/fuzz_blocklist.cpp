// A peer blocklist as downloaded: eMule DAT or P2P lines, maybe gzip-compressed, turned into the
// form the torrent session reads; each range it gives reads back through the line reader.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "jvr_torrent/blocklist.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace blocklist = jvr_torrent::blocklist;
  const auto converted = blocklist::convert(std::span(data, size));
  if (!converted) return 0;
  std::string_view text = converted->text;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // What the conversion writes reads back as a P2P line.
    if (!line.starts_with("jvr:") || !blocklist::range(line)) std::abort();
  }
  return 0;
}
