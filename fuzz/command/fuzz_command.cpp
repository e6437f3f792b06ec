// One request line of the command channel, and the sub-records the browser host sends alone.

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/input.hpp"
#include "jvr_ipc/command.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto line = jvr_fuzz::text_of(data, size);
  if (const auto envelope = jvr_ipc::read_envelope(line)) {
    (void)jvr_ipc::write_envelope(*envelope);
  }
  (void)jvr_ipc::read_json<jvr_ipc::BrowserCookie>(line);
  (void)jvr_ipc::read_json<jvr_ipc::LinksPart>(line);
  (void)jvr_ipc::read_json<jvr_ipc::VideoLookup>(line);
  (void)jvr_ipc::read_json<jvr_ipc::VideoPick>(line);
  return 0;
}
