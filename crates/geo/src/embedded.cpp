#include "embedded.hpp"

// The build puts the packed table into the program itself; nothing is read at run time.
asm(".section .rodata\n"
    ".balign 16\n"
    ".globl jvr_geo_packed_start\n"
    ".hidden jvr_geo_packed_start\n"
    "jvr_geo_packed_start:\n"
    ".incbin \"" JVR_GEO_TABLE_FILE
    "\"\n"
    ".globl jvr_geo_packed_end\n"
    ".hidden jvr_geo_packed_end\n"
    "jvr_geo_packed_end:\n"
    ".previous\n");

extern "C" const std::uint8_t jvr_geo_packed_start[];
extern "C" const std::uint8_t jvr_geo_packed_end[];

namespace jvr_geo {

std::span<const std::uint8_t> embedded_table() {
  return {jvr_geo_packed_start, jvr_geo_packed_end};
}

}  // namespace jvr_geo
