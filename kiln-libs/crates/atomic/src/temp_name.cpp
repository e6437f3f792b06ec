#include "temp_name.hpp"

#include <limits.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstddef>

#include "kiln_atomic/atomic_write.hpp"
#include "kiln_os/process_id.hpp"

namespace kiln_atomic::detail {

namespace {

constexpr std::size_t kMaxNameChars = 64;

std::atomic<std::uint64_t> counter{0};

// Bytes of the character at the start of `text`: one whole UTF-8 sequence, or a single byte
// when none starts there, so names that are not UTF-8 are still cut somewhere sensible.
std::size_t char_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 1;
  // Bounds of the second byte; the others are plain continuation bytes. The narrower ranges
  // exclude overlong forms, surrogates and values past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  if (text.size() < length) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    if (byte(i) < lo || byte(i) > hi) return 1;
  }
  return length;
}

}  // namespace

std::string temp_name(std::string_view file_name) {
  const std::uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
  const std::string tail =
      "." + std::to_string(kiln_os::process_id()) + "-" + std::to_string(n) + ".kiln_tmp";
  const std::size_t budget = NAME_MAX - 1 - tail.size();
  std::size_t end = 0;
  for (std::size_t chars = 0; chars < kMaxNameChars && end < file_name.size(); ++chars) {
    const std::size_t length = char_length(file_name.substr(end));
    if (end + length > budget) break;
    end += length;
  }
  std::string name = ".";
  name.append(file_name.substr(0, end));
  name.append(tail);
  return name;
}

std::uint64_t peek_temp_counter() {
  return counter.load(std::memory_order_relaxed);
}

}  // namespace kiln_atomic::detail

namespace kiln_atomic {

bool abandoned_temp(std::string_view name) {
  constexpr std::string_view kTail = ".kiln_tmp";
  if (!name.starts_with('.') || !name.ends_with(kTail)) return false;
  name.remove_suffix(kTail.size());
  // ".{name}.{pid}-{counter}": the last dot starts the writer's process id.
  const auto dot = name.rfind('.');
  const auto dash = name.rfind('-');
  if (dot == std::string_view::npos || dot == 0 || dash == std::string_view::npos || dash < dot) {
    return false;
  }
  int pid = 0;
  const std::string_view pid_text = name.substr(dot + 1, dash - dot - 1);
  auto [end, error] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
  if (error != std::errc() || end != pid_text.data() + pid_text.size() || pid <= 0) return false;
  // This process may be writing it now; another one still running may be too.
  if (static_cast<std::uint64_t>(pid) == kiln_os::process_id()) return false;
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace kiln_atomic
