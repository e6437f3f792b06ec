/*
 * Builds ImGui draw lists by hand and feeds them to Damage frame after frame to check which pixels
 * it reports as changed, then checks how PartLists cuts lists down to one rectangle. A Frame wraps
 * a single list in ImDrawData, and the fixture's next() builds one, passes it on and destroys it.
 * Damage compares with the frame before, so each expectation depends on the next() calls ahead of
 * it in the same test. The cutting tests use a Frame directly and flatten source and result with
 * drawn(), so that triangles can be compared one by one.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <vector>

#include "damage.hpp"
#include "part_lists.hpp"

namespace {

using tk::shell::Damage;
using tk::shell::PartLists;
using tk::shell::PixelRect;

// The height holds exactly 24 rows of 20 pixels, which the test with many changed rows relies on.
constexpr int kWidth = 640, kHeight = 480;

// One frame's lists, drawn as the windows draw theirs.
class Frame {
 public:
  // Needs a current ImGui context, because the list takes its shared data from it. A list made
  // outside a window has no clip or texture of its own, so both are pushed before `draw` runs;
  // otherwise its commands would carry an empty clip.
  explicit Frame(const std::function<void(ImDrawList&)>& draw) {
    list_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
    list_->_ResetForNewFrame();
    list_->PushClipRect({0, 0}, {float(kWidth), float(kHeight)});
    list_->PushTextureID(ImTextureID(1));
    draw(*list_);
    lists_[0] = list_.get();
    data_.Valid = true;
    data_.CmdLists = lists_;
    data_.CmdListsCount = 1;
    data_.DisplaySize = {float(kWidth), float(kHeight)};
    data_.FramebufferScale = {1, 1};
  }
  // The draw data points into this object, at `lists_` and through it at the list, so the Frame
  // has to outlive whatever reads the result.
  const ImDrawData& data() const { return data_; }

 private:
  std::unique_ptr<ImDrawList> list_;
  ImDrawList* lists_[1]{};
  ImDrawData data_;
};

// GoogleTest makes a new fixture for each test, so `damage_` starts with no frame known, and the
// context exists before the first Frame asks for it.
class DamageTest : public ::testing::Test {
 protected:
  void SetUp() override { ImGui::CreateContext(); }
  void TearDown() override { ImGui::DestroyContext(); }

  // The Frame is gone when this returns, so a later call can compare only with what Damage itself
  // has kept, not with the old lists.
  Damage::Change next(const std::function<void(ImDrawList&)>& draw, std::uint32_t fill = 0,
                      int width = kWidth) {
    Frame f(draw);
    return damage_.next(f.data(), fill, width, kHeight);
  }

  Damage damage_;
};

// A page of rows: a background, then row `i` as a bar whose width is `widths[i]`.
std::function<void(ImDrawList&)> page(std::vector<float> widths) {
  // Captures the widths by value, as the returned function outlives the parameter. Row 3 covers y
  // 62 to 78 and starts at x 4, leaving a gap of 4 pixels between bars; an empty vector gives the
  // background alone.
  return [widths](ImDrawList& l) {
    l.AddRectFilled({0, 0}, {float(kWidth), float(kHeight)}, IM_COL32(255, 255, 255, 255));
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const float y = 20.f * float(i) + 2;
      l.AddRectFilled({4, y}, {4 + widths[i], y + 16}, IM_COL32(0, 0, 200, 255));
    }
  };
}

// True only if one single part contains the whole of `r`, edges included. Parts 0 to 10 and 10 to
// 20 do not hold 5 to 15, although together they cover it.
bool holds(const std::vector<PixelRect>& parts, const PixelRect& r) {
  for (const PixelRect& p : parts)
    if (p.x0 <= r.x0 && p.y0 <= r.y0 && p.x1 >= r.x1 && p.y1 >= r.y1) return true;
  return false;
}

// Overlapping parts count twice, so the sum is never less than the pixels really covered.
long long area(const std::vector<PixelRect>& parts) {
  long long a = 0;
  for (const PixelRect& p : parts)
    a += (long long)(p.x1 - p.x0) * (p.y1 - p.y0);
  return a;
}

TEST_F(DamageTest, WhatIsNotKnownIsTheWholeWindowAndTheSameListsAreNothing) {
  const auto rows = page({100, 200, 300});
  EXPECT_EQ(next(rows).kind, Damage::Kind::all) << "first frame";
  EXPECT_EQ(next(rows).kind, Damage::Kind::none);
  EXPECT_EQ(next(rows, 7).kind, Damage::Kind::all) << "another fill";
  EXPECT_EQ(next(rows, 7).kind, Damage::Kind::none);
  EXPECT_EQ(next(rows, 7, kWidth - 10).kind, Damage::Kind::all) << "another size";
  // Goes back to the full width first, so that size no longer differs and only forget() can
  // explain the next `all`.
  next(rows, 7);
  damage_.forget();
  EXPECT_EQ(next(rows, 7).kind, Damage::Kind::all) << "forgotten";
  const auto callback = [](ImDrawList& l) {
    l.AddCallback([](const ImDrawList*, const ImDrawCmd*) {}, nullptr);
    l.AddRectFilled({0, 0}, {10, 10}, IM_COL32_WHITE);
  };
  next(callback);
  // The same lists came just before, so without the callback this would be `none`.
  EXPECT_EQ(next(callback).kind, Damage::Kind::all) << "a callback draws what no triangle tells";
}

TEST_F(DamageTest, ARowThatChangesIsThePartEvenWhenTheTrianglesAfterItMove) {
  // Five rows; with `extra`, row 1 gets a second bar, so every triangle after it moves along
  // the lists while none of them moves on screen.
  const auto rows = [](bool extra) {
    return [extra](ImDrawList& l) {
      page({})(l);
      for (int i = 0; i < 5; ++i) {
        const float y = 20.f * float(i) + 2;
        l.AddRectFilled({4, y}, {4 + 100.f * float(i + 1), y + 16}, IM_COL32(0, 0, 200, 255));
        // Row 1 lies at y 22 and its own bar ends at x 204, so the red bar covers background only.
        if (extra && i == 1) l.AddRectFilled({300, y}, {310, y + 16}, IM_COL32(200, 0, 0, 255));
      }
    };
  };
  next(rows(false));
  const auto change = next(rows(true));
  ASSERT_EQ(change.kind, Damage::Kind::part);
  EXPECT_TRUE(holds(change.parts, {300, 22, 310, 38}));
  // Only the tiles the new bar meets: no row below it, not the whole width.
  for (const PixelRect& p : change.parts) {
    EXPECT_LE(p.y1, 3 * Damage::kTileHeight);
    // Two tile widths leave room for a bar that straddles the edge between two tiles.
    EXPECT_LE(p.x1 - p.x0, 2 * Damage::kTileWidth);
  }
  EXPECT_EQ(next(rows(true)).kind, Damage::Kind::none);
}

TEST_F(DamageTest, ChangesFarApartAreSeparatePartsAndManyAreFewPartsHoldingThemAll) {
  std::vector<float> widths(24, 50);
  next(page(widths));
  // The bars' right edges go from 54 to 64, so only that strip changes in the first and last rows.
  widths[0] = 60, widths[23] = 60;
  auto change = next(page(widths));
  ASSERT_EQ(change.kind, Damage::Kind::part);
  EXPECT_TRUE(holds(change.parts, {54, 2, 64, 18}));
  EXPECT_TRUE(holds(change.parts, {54, 462, 64, 478}));
  // The limit is 30,720 pixels, as much as a strip 64 wide over the full height.
  EXPECT_LT(area(change.parts), kWidth * kHeight / 10) << "not the span between the two";

  std::vector<float> more(24, 50);
  // Row 0 shrinks from 60 back to 50, while row 2 grows to 130 and row 22 to 930, far past the
  // window's right edge.
  for (std::size_t i = 0; i < more.size(); i += 2)
    more[i] = 50 + 40.f * float(i);
  change = next(page(more));
  ASSERT_EQ(change.kind, Damage::Kind::part);
  EXPECT_LE(change.parts.size(), Damage::kMostParts);
  for (std::size_t i = 0; i < more.size(); i += 2) {
    const int y = 20 * int(i) + 2;
    // Merging may enlarge a part but not lose a row's strip. From row 16 on the bar ends beyond
    // 640, hence the min; for row 0 the strip has no width and just asks for a part that reaches x
    // 54.
    EXPECT_TRUE(holds(change.parts, {54, y, std::min(kWidth, 54 + 40 * int(i)), y + 16}))
        << "row " << i;
  }
}

TEST_F(DamageTest, AClipBecomesTheScissorBoxTheRendererSets) {
  struct Case {
    ImVec4 clip;
    PixelRect box;
  } cases[] = {
      {{0, 0, 640, 480}, {0, 0, 640, 480}},
      {{10.5f, 20.25f, 100.75f, 60.5f}, {10, 20, 100, 60}},
      {{-8.5f, -3.5f, 700, 500}, {-8, -3, 700, 500}},
      {{5, 5, 5, 40}, {}},
  };
  for (const Case& c : cases) {
    const PixelRect got = Damage::scissor_of(c.clip, kHeight);
    // A clip without width need only come out empty; its corner is not compared.
    if (c.box.empty()) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    // What the renderer computes: a bottom-up box from truncated corner and size.
    const int gl_y = int(float(kHeight) - c.clip.w);
    // Corner and size are truncated separately, toward zero. For the second clip the corner is
    // int(419.5) = 419 and the height int(40.25) = 40, so the box spans y 21 to 61. The third clip
    // gives -20 and 503, so a box may reach past the window.
    const int h = int(c.clip.w - c.clip.y);
    EXPECT_EQ(got.x0, int(c.clip.x));
    EXPECT_EQ(got.x1 - got.x0, int(c.clip.z - c.clip.x));
    EXPECT_EQ(got.y1, kHeight - gl_y);
    EXPECT_EQ(got.y1 - got.y0, h);
    EXPECT_EQ(got.x0, c.box.x0);
  }
}

// Each thing a triangle's corners carry is seen when it alone changes: where a corner lies, its
// colour, its place in the texture, and the texture.
TEST_F(DamageTest, EveryFieldOfACornerIsSeenWhenItAloneChanges) {
  struct Corner {
    ImVec2 pos, uv;
    ImU32 col;
  };
  const std::vector<Corner> base{{{100, 100}, {0.25f, 0.5f}, IM_COL32(10, 20, 30, 255)},
                                 {{140, 100}, {0.5f, 0.5f}, IM_COL32(10, 20, 30, 255)},
                                 {{100, 130}, {0.25f, 0.75f}, IM_COL32(10, 20, 30, 255)}};
  const auto triangle = [](std::vector<Corner> c, ImTextureID texture) {
    return [c, texture](ImDrawList& l) {
      page({})(l);
      l.PushTextureID(texture);
      l.PrimReserve(3, 3);
      for (const Corner& k : c)
        l.PrimWriteVtx(k.pos, k.uv, k.col);
      for (ImDrawIdx i = 0; i < 3; ++i)
        l.PrimWriteIdx(ImDrawIdx(l._VtxCurrentIdx - 3 + i));
      l.PopTextureID();
    };
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<Corner>&)> change;
    ImTextureID texture = ImTextureID(1);
  };
  const std::vector<Case> cases{
      {"a corner moved by a pixel", [](auto& c) { c[1].pos.x += 1; }},
      {"one corner's colour", [](auto& c) { c[2].col = IM_COL32(10, 20, 31, 255); }},
      {"one corner's alpha", [](auto& c) { c[0].col = IM_COL32(10, 20, 30, 254); }},
      {"one corner's place in the texture", [](auto& c) { c[1].uv.y += 0.001f; }},
      {"another texture", [](auto&) {}, ImTextureID(2)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    damage_.forget();
    next(triangle(base, ImTextureID(1)));
    // Equal lists built twice must compare as equal, so that the part found below can come only
    // from the one field changed.
    ASSERT_EQ(next(triangle(base, ImTextureID(1))).kind, Damage::Kind::none);
    std::vector<Corner> changed = base;
    k.change(changed);
    const auto change = next(triangle(changed, k.texture));
    ASSERT_EQ(change.kind, Damage::Kind::part);
    EXPECT_TRUE(holds(change.parts, {100, 100, 140, 130}));
  }
}

// The triangles of the lists as (first corner's x, y, texture, clip), in draw order.
struct Drawn {
  float x, y;
  ImTextureID texture;
  ImVec4 clip;
  bool operator==(const Drawn& o) const {
    return x == o.x && y == o.y && texture == o.texture && clip.x == o.clip.x &&
           clip.y == o.clip.y && clip.z == o.clip.z && clip.w == o.clip.w;
  }
};

std::vector<Drawn> drawn(const ImDrawData& data) {
  std::vector<Drawn> out;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList& list = *data.CmdLists[l];
    for (const ImDrawCmd& cmd : list.CmdBuffer)
      for (unsigned i = 0; i < cmd.ElemCount; i += 3) {
        // An index counts from the command's VtxOffset, so both offsets are needed once a list has
        // more corners than 16 bits can number. Both triangles of a plain rectangle start at its
        // upper left corner, so a rectangle gives two equal entries.
        const ImDrawVert& v =
            list.VtxBuffer[int(cmd.VtxOffset + list.IdxBuffer[int(cmd.IdxOffset + i)])];
        out.push_back({v.pos.x, v.pos.y, cmd.TextureId, cmd.ClipRect});
      }
  }
  return out;
}

TEST_F(DamageTest, APartIsDrawnFromTheTrianglesThatMeetItInTheirOrderClippedToIt) {
  Frame f([](ImDrawList& l) {
    l.AddRectFilled({10, 10}, {30, 20}, IM_COL32(1, 2, 3, 255));    // meets the part
    l.AddRectFilled({200, 10}, {220, 20}, IM_COL32(1, 2, 3, 255));  // beside it
    l.PushClipRect({300, 0}, {400, 480});  // a clip the part does not reach
    l.AddRectFilled({0, 12}, {640, 18}, IM_COL32(1, 2, 3, 255));
    l.PopClipRect();
    l.PushTextureID(ImTextureID(7));
    l.AddRectFilled({40, 14}, {50, 60}, IM_COL32(1, 2, 3, 255));  // another texture, half in
    l.PopTextureID();
  });
  PartLists cut;
  const PixelRect part{0, 0, 100, 40};
  const ImVec4 clip(0, 0, 100, 40);
  const std::vector<Drawn> want{{10, 10, ImTextureID(1), clip},
                                {10, 10, ImTextureID(1), clip},
                                {40, 14, ImTextureID(7), clip},
                                {40, 14, ImTextureID(7), clip}};
  // Corners keep their places even outside the part: the last rectangle still runs down to y 60,
  // and the clip does the cutting.
  EXPECT_EQ(drawn(cut.cut(f.data(), part, kHeight)), want);
  // Uses the same `cut` again, so triangles left from the first call would show up here.
  EXPECT_TRUE(drawn(cut.cut(f.data(), {500, 400, 600, 480}, kHeight)).empty());
}

TEST_F(DamageTest, APartOfMoreTrianglesThanSixteenBitIndicesReachIsSplitIntoLists) {
  constexpr int kRects = 20000;  // 80,000 corners
  Frame f([](ImDrawList& l) {
    l.Flags |= ImDrawListFlags_AllowVtxOffset;  // as under a renderer that reads the offsets
    for (int i = 0; i < kRects; ++i)
      l.AddRectFilled({float(i % 100), 1}, {float(i % 100) + 2, 3}, IM_COL32(1, 2, 3, 255));
  });
  PartLists cut;
  // The rectangles end at x 101 and y 3 at most, so the part holds them all and none may be
  // dropped.
  const ImDrawData& out = cut.cut(f.data(), {0, 0, 200, 10}, kHeight);
  ASSERT_GT(out.CmdListsCount, 1);
  for (int l = 0; l < out.CmdListsCount; ++l) {
    const ImDrawList& list = *out.CmdLists[l];
    EXPECT_LE(list.VtxBuffer.Size, 65536);
    for (const ImDrawIdx i : list.IdxBuffer)
      EXPECT_LT(int(i), list.VtxBuffer.Size);
  }
  std::vector<Drawn> whole = drawn(f.data());
  for (Drawn& d : whole)
    d.clip = ImVec4(0, 0, 200, 10);
  // Only the clip may differ from the source, so a triangle lost, doubled or reordered where one
  // list ends and the next begins would show.
  EXPECT_EQ(drawn(out), whole);
}

}  // namespace
