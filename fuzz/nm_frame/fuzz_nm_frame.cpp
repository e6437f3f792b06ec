// The browser's input to the native-messaging host: length-prefixed frames read until the
// input ends, each decoded as a message.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "jvr_fuzz/temp_file.hpp"
#include "skerrydownloadmanager_nmhost/loop.hpp"
#include "skerrydownloadmanager_nmhost/message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const jvr_fuzz::TempFile input("frames", data, size);
  const int fd = ::open(input.path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  for (;;) {
    const auto frame = skerrydownloadmanager_nmhost::read_frame(fd);
    if (!frame || std::holds_alternative<skerrydownloadmanager_nmhost::InputEnd>(*frame)) break;
    if (const auto* text = std::get_if<std::string>(&*frame)) {
      (void)skerrydownloadmanager_nmhost::read_message(*text);
    }
  }
  ::close(fd);
  return 0;
}
