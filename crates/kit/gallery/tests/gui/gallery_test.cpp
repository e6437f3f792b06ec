// The kit's ground in the real program: the gallery under Xvfb and openbox, seen through its
// screenshots and accessibility dump, driven by xdotool and the actions file.
#include "gallery_fixture.hpp"

namespace {

using namespace gallery_test;

TEST_F(Gallery, MirroredSurfacePaintsMirroredColumns) {
  start({"--page", "surfaces", "--rtl", "--size", "400x300"});
  ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "image ready"); }));
  const jvr_test::Png png = shot();
  ASSERT_EQ(png.width, 400u);
  for (std::uint32_t x = 380; x <= 389; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(png.hex(x, 15), kInk);
  }
  EXPECT_EQ(png.hex(379, 15), kBackground);
  EXPECT_EQ(png.hex(390, 15), kBackground);
  EXPECT_EQ(png.hex(369, 10), kInk);  // the pixel of logical column 30
  EXPECT_EQ(png.hex(370, 10), kBackground);
  // Premultiplied half blue over #f0f0f0 blends as straight (0, 0, 255, 128).
  const auto blend = png.at(30, 95);
  EXPECT_NEAR(blend[0], 120, 2);
  EXPECT_NEAR(blend[2], 247, 2);
  // The additive toolkit.faint (5 a channel) brightens the #282828 below it.
  EXPECT_EQ(png.hex(75, 85), "#282828");
  EXPECT_EQ(png.hex(95, 95), "#2d2d2d");
  EXPECT_TRUE(matches("surfaces-rtl"));
}

TEST_F(Gallery, SolidKeepsOnePixelAtAnyZoom) {
  start({"--page", "surfaces"}, {{"JVR_ZOOM", "1.25"}});
  ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "zoom 125 changes 0"); }));
  const jvr_test::Png png = shot();
  ASSERT_EQ(png.width, 500u);  // 400 points at 1.25
  // A fifth of a point at x 52 (pixel 65), nothing at x 60 (pixel 75), a point at x 70.
  std::vector<std::uint32_t> inked;
  for (std::uint32_t x = 60; x < 86; ++x)
    if (png.hex(x, 62) == kInk) inked.push_back(x);
  EXPECT_EQ(inked, (std::vector<std::uint32_t>{65}));
  EXPECT_EQ(png.hex(88, 62), kInk);
  EXPECT_TRUE(matches("surfaces-zoom125"));
}

// The classic theme's dotted mark round the first area (13..87 × 63..87 inside its box):
// every second pixel of each edge from the top-left corner on.
bool dotted_mark(const jvr_test::Png& png) {
  constexpr std::uint32_t kLeft = 13, kTop = 63, kRight = 87, kBottom = 87;
  for (std::uint32_t y = kTop; y < kBottom; ++y)
    for (std::uint32_t x = kLeft; x < kRight; ++x) {
      const bool on_row = (y == kTop || y == kBottom - 1) && (x - kLeft) % 2 == 0;
      const bool on_column = (x == kLeft || x == kRight - 1) && (y - kTop) % 2 == 0;
      const bool edge = y == kTop || y == kBottom - 1 || x == kLeft || x == kRight - 1;
      if (!edge) continue;
      if ((png.hex(x, y) == kFocusDots) != (on_row || on_column)) return false;
    }
  return true;
}

bool no_mark(const jvr_test::Png& png) {
  for (std::uint32_t x = 13; x <= 86; ++x)
    if (png.hex(x, 63) == kFocusDots) return false;
  return true;
}

TEST_F(Gallery, FocusMarksFollowTheKeyboard) {
  start({"--page", "focus"});
  ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "marks off"); }));
  key("Escape");
  key("Tab");
  // Keys arrive in order: once Tab is seen, Escape was seen before it and left the marks off.
  auto d = dump([](const Json& w) {
    const Json* first = labelled(w, "First");
    return first && (*first)["focused"] == true && has_label(w, "marks on");
  });
  ASSERT_TRUE(d);
  EXPECT_TRUE(dotted_mark(shot()));
  EXPECT_TRUE(matches("focus-dotted"));

  click(200, 200);
  ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "marks off"); }));
  EXPECT_TRUE(no_mark(shot()));

  key("Escape");
  key("Tab");
  ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "marks on"); }));
  key("d");
  d = dump([](const Json& w) {
    const Json* first = labelled(w, "First");
    const Json* second = labelled(w, "Second");
    return first && second && (*first)["enabled"] == false && (*second)["focused"] == true;
  });
  EXPECT_TRUE(d) << "disabling the focused area did not hand the focus to the next";
}

TEST_F(Gallery, EscapeAloneShowsNoMarks) {
  start({"--page", "focus"});
  key("Escape");
  key("BackSpace");
  key("Delete");
  // Ctrl+Plus is no navigation key either; its zoom change shows the keys before it were seen,
  // and the marks, once on, would have stayed on.
  key("ctrl+plus");
  auto d = dump([](const Json& w) { return has_label(w, "zoom 110 changes 1"); });
  ASSERT_TRUE(d);
  EXPECT_TRUE(has_label(*GuiSession::window(*d, kTitle), "marks off"));
}

TEST_F(Gallery, RingAndFrameMarksMatchTheirReferences) {
  for (const char* theme : {"adwaita", "breeze"}) {
    SCOPED_TRACE(theme);
    start({"--page", "focus", "--theme", theme});
    key("Tab");
    ASSERT_TRUE(dump([](const Json& w) {
      const Json* first = labelled(w, "First");
      return first && (*first)["focused"] == true && has_label(w, "marks on");
    }));
    EXPECT_TRUE(matches(std::string("focus-") + theme));
    program_.reset();
  }
}

TEST_F(Gallery, DumpCarriesClicksAssistiveValuesIdsAndCaptions) {
  start({"--page", "ids"});
  auto d = dump([](const Json& w) { return labelled(w, "Save to") != nullptr; });
  ASSERT_TRUE(d);
  const Json& w = *GuiSession::window(*d, kTitle);
  // Areas at x 10.2 and 10.9 share one id.
  const std::string a = (*GuiSession::node(w, [](const Json& n) {
    return n["label"].get<std::string>().starts_with("id at 10.2: ");
  }))["label"];
  const std::string b = (*GuiSession::node(w, [](const Json& n) {
    return n["label"].get<std::string>().starts_with("id at 10.9: ");
  }))["label"];
  EXPECT_EQ(a.substr(12), b.substr(12));
  EXPECT_EQ((*valued(w, "box beside"))["label"], "Save to");
  EXPECT_EQ((*valued(w, "box after"))["label"], "");
  EXPECT_EQ((*valued(w, "box 20 below"))["label"], "Twenty above");
  EXPECT_EQ((*valued(w, "box 30 below"))["label"], "");

  click(40, 160);
  d = dump([](const Json& w) {
    const Json* button = labelled(w, "Click me");
    if (!button) return false;
    for (const Json& e : w["events"])
      if (e["kind"] == "click" && e["node"] == (*button)["id"]) return true;
    return false;
  });
  EXPECT_TRUE(d) << "a click added no click event on its node";

  session_->act(
      {{"window", kTitle}, {"label", "Save to"}, {"action", "set-value"}, {"value", "V"}});
  EXPECT_TRUE(dump([](const Json& w) { return has_label(w, "value set by assistive: 1 V"); }));
}

TEST_F(Gallery, RightToLeftCaptionsNameTheFieldOnTheirLeft) {
  start({"--page", "ids", "--rtl"});
  auto d = dump([](const Json& w) { return valued(w, "box beside") != nullptr; });
  ASSERT_TRUE(d);
  const Json& w = *GuiSession::window(*d, kTitle);
  EXPECT_EQ((*valued(w, "box beside"))["label"], "Save to");
  EXPECT_EQ((*valued(w, "box after"))["label"], "");
}

TEST_F(Gallery, FitWindowKeepsTheWindowInsideTheTestScreen) {
  start({"--page", "ids", "--size", "1000x800", "--fit"}, {{"JVR_TEST_SCREEN", "800x600"}});
  std::string geometry;
  const bool fitted = [&] {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
      geometry = session_->tool("xdotool", {"getwindowgeometry", "--shell", window_});
      if (geometry.find("WIDTH=784\n") != std::string::npos &&
          geometry.find("HEIGHT=520\n") != std::string::npos)
        return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }();
  EXPECT_TRUE(fitted) << geometry;
}

TEST_F(Gallery, ZoomKeysAndTheSavedZoom) {
  start({"--page", "focus", "--zoom", "200"});
  key("ctrl+plus");
  key("Tab");  // seen after the zoom key
  auto d = dump([](const Json& w) { return has_label(w, "marks on"); });
  ASSERT_TRUE(d);
  EXPECT_TRUE(has_label(*GuiSession::window(*d, kTitle), "zoom 200 changes 0"));
  program_.reset();

  start({"--page", "focus", "--zoom", "113"});
  EXPECT_TRUE(dump([](const Json& w) { return has_label(w, "zoom 115 changes 0"); }));
  key("ctrl+minus");
  EXPECT_TRUE(dump([](const Json& w) { return has_label(w, "zoom 110 changes 1"); }));
}

}  // namespace
