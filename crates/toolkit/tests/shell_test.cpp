/*
 * Checks two helpers that work on plain text and paths: reading a monitor's scale and naming a
 * window's screenshot.
 */
#include <gtest/gtest.h>

#include "shell.hpp"

namespace {

TEST(Shell, MonitorScaleFromTheXResources) {
  struct Case {
    const char* resources;
    float scale;
  } cases[] = {
      {"", 1},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5f},
      {"Xft.dpi: 120", 1.25f},
      {"Xft.dpi:\tlots\n", 1},
      {"Xft.dpi:\t0\n", 1},
      {"Xcursor.size: 24\n", 1},
  };
  // The scale is the dpi over 96: 144 gives 1.5 and 120 gives 1.25. A missing, unreadable or zero
  // dpi gives 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resources);
    EXPECT_FLOAT_EQ(tk::shell::scale_from_resources(c.resources), c.scale);
  }
}

TEST(Shell, ShotsOfOtherWindowsLieBesideTheRootsWithFileSafeTitles) {
  EXPECT_EQ(tk::shell::shot_beside("/tmp/out/shot.png", "Options: General"),
            std::filesystem::path("/tmp/out/shot-Options__General.png"));
  // Slashes become underscores while dots stay, so the title cannot lead into another directory.
  EXPECT_EQ(tk::shell::shot_beside("shot.png", "../x/y"), std::filesystem::path("shot-.._x_y.png"));
}

}  // namespace
