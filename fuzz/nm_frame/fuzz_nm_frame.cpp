// The browser's input to the native-messaging host: length-prefixed frames read until the
// input ends, each handled as the host handles it (`serve`): decoded, the browser marked as
// seen, the capture rules read, the message answered and the reply written. Behind the host the
// GUI program takes every command; the host's data folder is a temporary folder of its own.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "jvr_fuzz/temp_file.hpp"
#include "skerrydownloadmanager_nmhost/host.hpp"
#include "skerrydownloadmanager_nmhost/loop.hpp"
#include "skerrydownloadmanager_nmhost/reply.hpp"

namespace {

namespace nmhost = skerrydownloadmanager_nmhost;

// Set before the first message: the data folder is looked up once.
struct DataFolder {
  jvr_fuzz::TempFile keep{"fuzz", reinterpret_cast<const std::uint8_t*>(""), 0};
  DataFolder() {
    ::setenv("JVR_DATA_DIR", keep.folder().c_str(), 1);
    ::setenv("HOME", keep.folder().c_str(), 1);
  }
};

nmhost::Host program_takes_everything() {
  nmhost::Host h;
  h.deliver = [](const jvr_ipc::Command&) {
    nmhost::Reply reply;
    reply.ok = true;
    return reply;
  };
  h.ask = [](const jvr_ipc::Command&) -> std::expected<std::string, jvr_ipc::SendError> {
    return std::string(R"({"state":"pending","token":"t"})");
  };
  // The clock moves only by the host's own waits, so that a poll ends at its limit at once.
  auto clock = std::make_shared<std::chrono::steady_clock::time_point>();
  h.now = [clock] { return *clock; };
  h.sleep = [clock](std::chrono::milliseconds wait) { *clock += wait; };
  h.log = [](std::string_view) {};
  h.allow_foreground = [] {};
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const DataFolder folder;
  static const nmhost::Host host = program_takes_everything();
  const jvr_fuzz::TempFile input("frames", data, size);
  const int in = ::open(input.path().c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (in >= 0 && out >= 0) (void)nmhost::serve(in, out, host);
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  return 0;
}
