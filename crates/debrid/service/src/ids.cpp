/*
 * Supplies the current Unix time and checks ids that come from service answers.
 */
#include "jvr_debrid/ids.hpp"

#include <algorithm>
#include <chrono>

namespace jvr_debrid {

std::uint64_t now_unix() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A system clock set before 1970 gives 0; the bare cast would wrap to a huge number.
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

std::expected<std::string, Fault> plain_id(std::string_view text) {
  // Spelled out as ranges so the locale has no say; "a/b" fails on the slash.
  auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  };
  if (text.empty() || !std::all_of(text.begin(), text.end(), plain)) {
    return std::unexpected(Fault(ServiceFault::Other{"the service gave an id JVR can't use"}));
  }
  return std::string(text);
}

}  // namespace jvr_debrid
