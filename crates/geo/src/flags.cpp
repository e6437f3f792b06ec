/*
 * Hands out the flag sheet linked into the program and works out where a country's flag lies in
 * it, from the country's number.
 */
#include "jvr_geo/flags.hpp"

#include "jvr_geo/numbered.hpp"

// The sheet the build drew goes into the program itself.
asm(".section .rodata\n"
    ".balign 16\n"
    ".globl jvr_geo_flags_start\n"
    ".hidden jvr_geo_flags_start\n"
    "jvr_geo_flags_start:\n"
    ".incbin \"" JVR_GEO_FLAGS_FILE
    "\"\n"
    ".globl jvr_geo_flags_end\n"
    ".hidden jvr_geo_flags_end\n"
    "jvr_geo_flags_end:\n"
    ".previous\n");

extern "C" const std::uint8_t jvr_geo_flags_start[];
extern "C" const std::uint8_t jvr_geo_flags_end[];

namespace jvr_geo {

std::span<const std::uint8_t> flag_sheet() {
  return {jvr_geo_flags_start, jvr_geo_flags_end};
}

std::optional<Cell> flag_cell(std::string_view code) {
  constexpr int kPerRow = kSheetWidth / kFlagWidth;
  const auto n = number_of(code);
  if (!n) return std::nullopt;
  // Number 0 has no cell, so number 1 takes cell 0; AW, number 17, is cell 16 and lies at (0, 24).
  const int cell = int(*n) - 1;
  return Cell{cell % kPerRow * kFlagWidth, cell / kPerRow * kFlagHeight};
}

}  // namespace jvr_geo
