#include "jvr_geo/flags.hpp"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <memory>

#include "jvr_geo/numbered.hpp"

namespace jvr_geo {
namespace {

struct Pixels {
  int width = 0, height = 0;
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> rgba{nullptr, &stbi_image_free};

  std::array<int, 4> at(int x, int y) const {
    const stbi_uc* p = rgba.get() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

Pixels sheet() {
  Pixels out;
  int channels = 0;
  const auto bytes = flag_sheet();
  out.rgba.reset(stbi_load_from_memory(bytes.data(), int(bytes.size()), &out.width, &out.height,
                                       &channels, 4));
  return out;
}

// Near enough to the colour that the drawing's smoothing cannot matter.
bool near(std::array<int, 4> got, std::array<int, 4> want) {
  for (std::size_t i = 0; i < 4; ++i)
    if (std::abs(got[i] - want[i]) > 40) return false;
  return true;
}

TEST(FlagSheet, EachCountryStandsInItsNumberedCell) {
  const Pixels s = sheet();
  ASSERT_TRUE(s.rgba) << "the built-in sheet does not decode";
  EXPECT_EQ(s.width, kSheetWidth);
  EXPECT_EQ(s.height, kSheetHeight);

  const struct {
    const char* code;
    int dx, dy;
    std::array<int, 4> colour;
  } cases[] = {
      {"JP", 16, 12, {188, 0, 45, 255}},   // the red disc
      {"JP", 2, 2, {255, 255, 255, 255}},  // on white
      {"FR", 4, 12, {0, 0, 145, 255}},     // blue at the hoist
      {"FR", 28, 12, {225, 0, 15, 255}},   // red at the fly
      {"SS", 30, 22, {7, 137, 48, 255}},   // the last numbered cells are drawn too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const auto cell = flag_cell(c.code);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(near(s.at(cell->x + c.dx, cell->y + c.dy), c.colour));
  }
  // Numbers that are no country have no picture: their cells stay clear.
  const auto none = flag_cell("AP");
  ASSERT_TRUE(none);
  EXPECT_EQ(s.at(none->x + 16, none->y + 12)[3], 0);
}

TEST(FlagSheet, CellsFollowTheNumbering) {
  EXPECT_EQ(flag_cell("AP"), (Cell{0, 0}));
  EXPECT_EQ(flag_cell("AD"), (Cell{64, 0}));
  EXPECT_EQ(flag_cell("AU"), (Cell{15 * kFlagWidth, 0}));
  EXPECT_EQ(flag_cell("AW"), (Cell{0, kFlagHeight}));
  EXPECT_EQ(number_of("O1"), 246u) << "a code listed twice takes its first number";
  EXPECT_EQ(flag_cell("XX"), std::nullopt);
  EXPECT_EQ(flag_cell("--"), std::nullopt);
}

}  // namespace
}  // namespace jvr_geo
