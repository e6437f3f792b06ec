/*
 * Decides whether a text may be copied: normally it is handed back for the caller to copy,
 * off-screen it is only logged.
 */
#include "skerrydownloadmanager/root/clipboard.hpp"

#include "jvr_crash/logs/logs.hpp"

namespace skerrydownloadmanager {

std::optional<std::string> write_clipboard(bool offscreen, std::string text) {
  if (!offscreen) return text;
  jvr_crash::logs::logger("skerrydownloadmanager")
      .info("clipboard (off-screen, not copied): {}", text);
  return std::nullopt;
}

}  // namespace skerrydownloadmanager
