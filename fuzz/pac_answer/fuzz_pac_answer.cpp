// What a PAC script's FindProxyForURL returned, read into the routes a download tries in turn.

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/input.hpp"
#include "pac/answer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)jvr_engine::pac::parse_answer(jvr_fuzz::text_of(data, size));
  return 0;
}
