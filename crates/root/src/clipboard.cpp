#include "skerrydownloadmanager/root/clipboard.hpp"

#include <cstddef>

#include "jvr_crash/logs/logs.hpp"

namespace skerrydownloadmanager {

namespace {
// Characters as code points: every byte that does not continue a UTF-8 sequence.
std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

std::optional<std::string> write_clipboard(bool offscreen, std::string text) {
  if (!offscreen) return text;
  // Copied addresses may hold passwords: the log gets the length only.
  jvr_crash::logs::logger("skerrydownloadmanager")
      .info("clipboard (off-screen, not copied): {} characters", char_count(text));
  return std::nullopt;
}

}  // namespace skerrydownloadmanager
