/*
 * Encodes a message whole and writes it to standard output, trying again after interruptions.
 */
#include "output.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace jvr_pacrunner {

bool send(jvr_engine::pac::wire::Tag tag, std::string_view payload) {
  const std::string bytes = jvr_engine::pac::wire::encode(tag, payload);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // write may take only part of the bytes; the next round sends what is left.
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace jvr_pacrunner
