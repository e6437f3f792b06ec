#include <gtest/gtest.h>

#include "skerrydownloadmanager/theme/palette.hpp"

TEST(Palette, Placeholder) {
  EXPECT_EQ(skerrydownloadmanager::palette::builtins().size(), 9u);
}
