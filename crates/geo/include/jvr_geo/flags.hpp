#pragma once
// The flag sheet built into the program: the countries' flags, 32 x 24 pixels each, 16 a row,
// in the order of the numbered countries.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace jvr_geo {

inline constexpr int kFlagWidth = 32;
inline constexpr int kFlagHeight = 24;
inline constexpr int kSheetWidth = 512;
inline constexpr int kSheetHeight = 384;

// The sheet as a PNG; empty when the build drew none.
std::span<const std::uint8_t> flag_sheet();

// The top-left pixel of a country's cell in the sheet; none for a code the sheet does not hold.
struct Cell {
  int x = 0;
  int y = 0;
  bool operator==(const Cell&) const = default;
};
std::optional<Cell> flag_cell(std::string_view code);

}  // namespace jvr_geo
