/*
 * Loads the theme's fonts for English into a fresh toolkit context and expects that to succeed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/text/layer.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"

namespace skerrydownloadmanager::theme {
namespace {

TEST(Fonts, placeholder) {
  tk::Context ctx;
  EXPECT_TRUE(load_fonts_for(ctx, "en", false));
}

}  // namespace
}  // namespace skerrydownloadmanager::theme
