// ipc.json, the running program's channel address that every other program reads.

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/input.hpp"
#include "jvr_ipc/endpoint.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)jvr_ipc::read_endpoint(jvr_fuzz::text_of(data, size));
  return 0;
}
