// The paired devices of the remote control, loaded from their file at the service's start.

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/temp_file.hpp"
#include "jvr_remote/devices.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const jvr_fuzz::TempFile file("devices.json", data, size);
  auto devices = jvr_remote::devices::Devices::load(file.path(), 1'700'000'000);
  (void)devices.authenticate("0000000000000000000000000000000000000000000000000000000000000000",
                             1'700'000'000);
  return 0;
}
