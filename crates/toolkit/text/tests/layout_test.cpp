/*
 * Checks text layout, painting, font file checks and the system font look-up against real fonts
 * installed on the machine. The Layout tests define families from known files, lay text out and
 * read the resulting rows and glyphs, with hb-shape as the outside measure of widths. Fake
 * providers and rasterizers count what the layer asks them, which shows what it keeps and what it
 * asks again. The system font tests use fontconfig itself, and those for the list also depend on
 * the order in which two threads act.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/context.hpp"
#include "jvr_toolkit/text/layer.hpp"
#include "jvr_toolkit/text/system_fonts.hpp"

namespace tk::text {
namespace {

// The tests read these exact files, so a machine without them fails rather than skips.
const std::filesystem::path kNoto = "/usr/share/fonts/truetype/noto";
const std::filesystem::path kTahoma = "/usr/share/wine/fonts/tahoma.ttf";
const std::filesystem::path kArabic = kNoto / "NotoSansArabic-Regular.ttf";
const std::filesystem::path kHebrew = kNoto / "NotoSansHebrew-Regular.ttf";
const std::filesystem::path kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

FontData load(const std::filesystem::path& file, unsigned face = 0) {
  auto bytes = read_bytes(file);
  // An ASSERT cannot be used in a function that returns a value, so a failed read marks the test
  // failed and goes on with empty bytes.
  EXPECT_TRUE(bytes) << file;
  return FontData{{file, face}, bytes ? *bytes : Bytes{}, false};
}

// One family per font so each test knows which file shapes its text.
Definitions single(const std::filesystem::path& file) {
  Definitions d;
  d.fonts["only"] = load(file);
  d.families[std::string(kProportional)] = {"only"};
  return d;
}

// Gives one character per glyph in stored order, so a ligature counts once. The row must exist.
std::u32string visual(const Galley& g, std::size_t row = 0) {
  std::u32string out;
  for (const Glyph& gl : g.rows[row].glyphs)
    out.push_back(gl.ch);
  return out;
}

// The total advance hb-shape gives, at 100 times the size for its whole-number output.
double hb_shape_total(const std::filesystem::path& file, const std::string& text, int size) {
  // Size 11 is asked as font size 1100 with 11 pixels per em, so an advance of 7.25 comes back as
  // 725 and the final division restores it. File and text stand in single quotes for the shell and
  // must not contain one.
  const std::string cmd = "hb-shape --font-size=" + std::to_string(size * 100) +
                          " --font-ppem=" + std::to_string(size) +
                          " --no-glyph-names --no-clusters --output-format=json '" + file.string() +
                          "' '" + text + "'";
  std::FILE* p = popen(cmd.c_str(), "r");
  EXPECT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
    out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << cmd;
  double total = 0;
  // Sums each glyph's advance without a JSON parser: the number starts five characters after the
  // match, and stod stops at the first character that is not part of it.
  for (std::size_t at = out.find("\"ax\":"); at != std::string::npos;
       at = out.find("\"ax\":", at + 1))
    total += std::stod(out.substr(at + 5));
  return total / 100;
}

class Layout : public ::testing::Test {
 protected:
  // Declared before the layer, which is built from it, so it is also destroyed after it.
  Context ctx;
  TextLayer layer{ctx};
};

TEST_F(Layout, widths_match_hb_shape_for_the_same_file_and_size) {
  struct Case {
    std::filesystem::path file;
    std::string text;
  } cases[] = {{kTahoma, "AVATAR"},
               {kArabic, "سلام"},
               {kHebrew, "שלום עולם"},
               {kNoto / "NotoSans-Regular.ttf", "Wolf Tavern"}};
  for (Mode mode : {Mode::Classic, Mode::Smooth})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text + (mode == Mode::Classic ? " classic" : " smooth"));
      layer.set_mode(mode);
      layer.set_definitions(single(c.file));
      const auto g = layer.layout(kProportional, 11, c.text, Direction::Ltr);
      // Classic widths are whole pixels while the hb-shape total keeps hundredths, so the two may
      // differ by a fraction.
      EXPECT_NEAR(g->size.x, hb_shape_total(c.file, c.text, 11), 1.0);
    }
}

TEST_F(Layout, classic_places_glyphs_on_whole_pixels_and_smooth_does_not) {
  layer.set_definitions(single(kNoto / "NotoSans-Regular.ttf"));
  const std::string text = "illuminating kerning AVAVAV";
  // One fractional glyph position, or a fractional total width, is enough to make this false.
  auto whole = [](const Galley& g) {
    for (const Glyph& gl : g.rows[0].glyphs)
      if (gl.x != std::round(gl.x)) return false;
    return g.size.x == std::round(g.size.x);
  };
  // No mode is set first, so this also relies on the mode a new layer starts in.
  EXPECT_TRUE(whole(*layer.layout(kProportional, 11.4f, text, Direction::Ltr)));
  layer.set_mode(Mode::Smooth);
  EXPECT_FALSE(whole(*layer.layout(kProportional, 11.4f, text, Direction::Ltr)));
}

TEST_F(Layout, right_to_left_runs_come_out_in_visual_order) {
  Definitions d;
  d.fonts["latin"] = load(kNoto / "NotoSans-Regular.ttf");
  d.fonts["hebrew"] = load(kHebrew);
  d.fonts["arabic"] = load(kArabic);
  d.families[std::string(kProportional)] = {"latin", "hebrew", "arabic"};
  layer.set_definitions(std::move(d));
  struct Case {
    std::string text;
    Direction dir;
    // Characters from left to right as drawn, while text is in reading order. Digits after Hebrew
    // join its right-to-left run, so "123" lands left of the word but keeps its own order.
    std::u32string visual;
  } cases[] = {
      {"abc אבג def", Direction::Ltr, U"abc גבא def"},
      {"abc אבג", Direction::Rtl, U"גבא abc"},
      {"אבג 123", Direction::Ltr, U"123 גבא"},
      {"سلام", Direction::Ltr, U"مالس"},
      {"ab", Direction::Rtl, U"ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto g = layer.layout(kProportional, 12, c.text, c.dir);
    // Arabic joins letters; the lam-alef ligature is one glyph for two characters.
    std::u32string want = c.visual;
    // Four letters give three glyphs: the ligature carries its first character, lam, and the alef
    // has no glyph of its own.
    if (c.text == "سلام") want = U"ملس";
    EXPECT_EQ(visual(*g), want);
    // The stored order must also be the drawn order; equal positions are allowed.
    for (std::size_t i = 1; i < g->rows[0].glyphs.size(); ++i)
      EXPECT_GE(g->rows[0].glyphs[i].x, g->rows[0].glyphs[i - 1].x);
  }
}

// Offers the same font under the same family name for any character once settled, and counts each
// question, including those it answers with nothing.
class CountingProvider : public FontProvider {
 public:
  explicit CountingProvider(FontData font, bool settled = true)
      : font_(std::move(font)), settled_(settled) {}
  std::optional<ProvidedFamily> font_for(std::string_view character) override {
    ++asked;
    last = std::string(character);
    if (!settled_) {
      // The flag turns within the call that returns the miss, so a caller that checks settled()
      // only afterwards sees true beside an answer given too early.
      if (settles_after_miss_) settled_ = true;
      return std::nullopt;
    }
    return ProvidedFamily{"fallback:test", {font_}};
  }
  bool settled() const override { return settled_; }
  void settle() { settled_ = true; }
  // Answers nothing the first time, and is settled as soon as that answer is given: a
  // listing that ends between the question and the check.
  void settle_after_the_first_miss() { settles_after_miss_ = true; }
  int asked = 0;
  std::string last;

 private:
  FontData font_;
  bool settled_;
  bool settles_after_miss_ = false;
};

TEST_F(Layout, a_character_no_family_font_has_comes_from_the_provider_once) {
  layer.set_definitions(single(kTahoma));
  auto provider = std::make_shared<CountingProvider>(load(kCjk));
  layer.add_provider(provider);
  const auto g = layer.layout(kProportional, 12, "A日本", Direction::Ltr);
  // Stops here if the count is wrong, since the lines below index all three glyphs.
  ASSERT_EQ(g->rows[0].glyphs.size(), 3u);
  EXPECT_NE(g->rows[0].glyphs[1].index, 0u);  // not the missing-glyph box
  EXPECT_NE(g->rows[0].glyphs[2].index, 0u);
  EXPECT_NE(g->rows[0].glyphs[0].face, g->rows[0].glyphs[1].face);
  // 本 is in the family the provider gave for 日.
  EXPECT_EQ(provider->asked, 1);
  // The first Han character was the one asked about, so the second was served without a question.
  EXPECT_EQ(provider->last, "日");
}

TEST_F(Layout, a_miss_while_a_provider_is_not_settled_is_asked_again_later) {
  layer.set_definitions(single(kTahoma));
  auto provider = std::make_shared<CountingProvider>(load(kCjk), false);
  layer.add_provider(provider);
  // Glyph 0 is the missing-glyph box: Tahoma lacks the character and the provider has no answer
  // yet.
  EXPECT_EQ(layer.layout(kProportional, 12, "日", Direction::Ltr)->rows[0].glyphs[0].index, 0u);
  provider->settle();
  // The request is identical to the first, so neither the remembered miss nor the galley laid out
  // with it may be reused.
  EXPECT_NE(layer.layout(kProportional, 12, "日", Direction::Ltr)->rows[0].glyphs[0].index, 0u);
  EXPECT_EQ(provider->asked, 2);
}

TEST_F(Layout, a_miss_given_before_a_provider_settled_is_not_kept) {
  layer.set_definitions(single(kTahoma));
  auto provider = std::make_shared<CountingProvider>(load(kCjk), false);
  provider->settle_after_the_first_miss();
  layer.add_provider(provider);
  // The provider is already settled when this call returns; a layer that looked only then would
  // keep the miss for good, and the next line would fail.
  EXPECT_EQ(layer.layout(kProportional, 12, "日", Direction::Ltr)->rows[0].glyphs[0].index, 0u);
  EXPECT_NE(layer.layout(kProportional, 12, "日", Direction::Ltr)->rows[0].glyphs[0].index, 0u);
  EXPECT_EQ(provider->asked, 2);
}

TEST_F(Layout, line_breaks_start_rows_and_layouts_are_cached) {
  layer.set_definitions(single(kTahoma));
  const auto g = layer.layout(kProportional, 11, "one\r\ntwo\n", Direction::Ltr);
  // "\r\n" is a single break and the final "\n" opens an empty row, which makes three rows.
  ASSERT_EQ(g->rows.size(), 3u);
  EXPECT_EQ(visual(*g, 0), U"one");
  EXPECT_EQ(visual(*g, 1), U"two");
  EXPECT_TRUE(g->rows[2].glyphs.empty());
  EXPECT_FLOAT_EQ(g->rows[1].y, g->rows[0].height);
  // The empty last row takes full height too.
  EXPECT_FLOAT_EQ(g->size.y, 3 * g->rows[0].height);
  // Comparing addresses proves reuse: g keeps the first galley alive, so a new one could not sit
  // at its address. The direction is part of what tells layouts apart.
  EXPECT_EQ(g.get(), layer.layout(kProportional, 11, "one\r\ntwo\n", Direction::Ltr).get());
  EXPECT_NE(g.get(), layer.layout(kProportional, 11, "one\r\ntwo\n", Direction::Rtl).get());
  EXPECT_FLOAT_EQ(g->first_baseline(), g->rows[0].glyphs[0].baseline);
  EXPECT_GT(g->first_baseline(), 0);
  EXPECT_LT(g->first_baseline(), g->rows[0].height);
  EXPECT_FLOAT_EQ(g->rows[2].y, 2 * g->rows[0].height);
}

// Text from outside reaches the layer through every label, cell, tab and button: its
// controls are laid out as escapes, line breaks still start rows, and only what the user types
// stays as it is.
TEST_F(Layout, outside_controls_are_laid_out_as_escapes_and_typed_text_as_it_is) {
  layer.set_definitions(single(kTahoma));
  struct Case {
    std::string text;
    std::vector<std::u32string> rows;  // glyphs in visual order, left to right
  } cases[] = {
      {"plain name.bin", {U"plain name.bin"}},
      {"\x1b]0;pwned\x07\x1b[31mEVIL", {U"\\x1b]0;pwned\\x07\\x1b[31mEVIL"}},
      {"del\x7f c1\xc2\x9b raw\x9b", {U"del\\x7f c1\\u{9b} raw\\x9b"}},
      {"abc\u202edef", {U"abc\\u{202e}def"}},
      {"two\nrows\r\nkept", {U"two", U"rows", U"kept"}},
      {"tab\tand\rreturn", {U"tab\\tand\\rreturn"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto g = layer.layout(kProportional, 11, c.text, Direction::Ltr);
    // A wrong row count must stop the case before rows are read by index.
    ASSERT_EQ(g->rows.size(), c.rows.size());
    for (std::size_t r = 0; r < c.rows.size(); ++r)
      EXPECT_EQ(visual(*g, r), c.rows[r]);
  }
  // Measured as drawn: the escape is as wide as its letters.
  EXPECT_FLOAT_EQ(layer.layout(kProportional, 11, "a\x1b", Direction::Ltr)->size.x,
                  layer.layout(kProportional, 11, "a\\x1b", Direction::Ltr)->size.x);
  // The same string laid out both ways must give two galleys; a shared cache entry would put
  // escapes into typed text or raw controls into labels.
  const auto typed = layer.layout_typed(kProportional, 11, "a\u202eb", Direction::Ltr);
  EXPECT_EQ(typed->text, "a\u202eb");
  EXPECT_NE(typed.get(), layer.layout(kProportional, 11, "a\u202eb", Direction::Ltr).get());
}

class Recording : public GlyphRasterizer {
 public:
  std::string_view name() const override { return "recording"; }
  // Notes every request as "text/family" before answering, so refused ones count too. Only "a"
  // gets an image.
  std::optional<GlyphImage> rasterize(const GlyphRequest& r) override {
    asked.push_back(r.text + "/" + r.family);
    if (r.text != "a") return std::nullopt;
    GlyphImage image;
    image.width = image.height = 2;
    // Two by two pixels with four bytes each make 16 bytes.
    image.rgba.assign(16, 200);
    image.advance = 5;
    return image;
  }
  std::vector<std::string> asked;
};

TEST_F(Layout, painting_fills_the_atlas_asks_the_rasterizer_and_a_mode_change_clears_it) {
  ImGuiContext* imgui = ImGui::CreateContext();
  {
    // The list uses data owned by the ImGui context, so this inner block ends its life before the
    // context is destroyed.
    ImDrawList list(ImGui::GetDrawListSharedData());
    // Without a running ImGui frame, the clip rectangle and texture that a window would set up
    // have to be pushed by hand.
    list._ResetForNewFrame();
    list.PushClipRectFullScreen();
    list.PushTextureID(nullptr);
    layer.set_definitions(single(kTahoma));
    auto recording = std::make_shared<Recording>();
    layer.set_rasterizers({recording});
    // The definitions hold no family of this name; the rasterizer must still be told the name the
    // caller asked for.
    const auto g = layer.layout("tahoma", 12, "ab", Direction::Ltr);
    layer.paint(&list, {10, 10}, *g, 0xffffffff);
    EXPECT_EQ(recording->asked, (std::vector<std::string>{"a/tahoma", "b/tahoma"}));
    EXPECT_EQ(layer.atlas_pages(), 1u);
    // Until the host made the atlas texture nothing is drawn.
    EXPECT_EQ(list.VtxBuffer.Size, 0);
    // Another position but the same glyphs: the image for "a" and the refusal for "b" are both
    // remembered, so the count stays at two.
    layer.paint(&list, {10, 30}, *g, 0xffffffff);
    EXPECT_EQ(recording->asked.size(), 2u);  // images are kept
    // Images made for one mode must not be shown in another, so the switch drops the pages.
    layer.set_mode(Mode::Smooth);
    EXPECT_EQ(layer.atlas_pages(), 0u);
  }
  ImGui::DestroyContext(imgui);
}

TEST(FontFiles, only_whole_sfnt_fonts_are_usable) {
  jvr_test::TempDir dir;
  const auto tahoma = read_bytes(kTahoma);
  // The next line dereferences the result, so a failed read has to end the test here.
  ASSERT_TRUE(tahoma);
  const std::vector<std::uint8_t>& good = **tahoma;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool usable;
  } cases[] = {
      {"real font", good, true},
      {"text", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}, false},
      {"empty", {}, false},
      {"cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2), false},
  };
  // The half file still begins with a real font header, so looking at the first bytes alone would
  // wrongly accept it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_usable_font(c.bytes), c.usable);
  }
  const auto cjk = read_bytes(kCjk);
  ASSERT_TRUE(cjk);
  // A collection holds several faces in one file, so the answer depends on the index: 3 exists
  // here and 40 does not.
  EXPECT_TRUE(is_usable_font(**cjk, 3));
  EXPECT_FALSE(is_usable_font(**cjk, 40));
  EXPECT_FALSE(read_bytes(dir / "missing.ttf"));
}

TEST(SystemFonts, fontconfig_finds_families_only_by_their_own_name) {
  // A generic name accepts whichever family fontconfig picks; the named ones below must match the
  // family found.
  const auto sans = find_system_font({"sans-serif", "", ""});
  ASSERT_TRUE(sans);
  EXPECT_TRUE(std::filesystem::exists(sans->file));
  const auto jp = find_system_font({"Noto Sans CJK JP", "", "ja"});
  ASSERT_TRUE(jp);
  EXPECT_EQ(jp->file, kCjk);
  const auto kr = find_system_font({"Noto Sans CJK KR", "", "ko"});
  ASSERT_TRUE(kr);
  // Regional families can share one collection file, so the face index has to tell them apart.
  EXPECT_NE(kr->face, jp->face);
  const auto bold = find_system_font({"Liberation Sans", "Bold", ""});
  ASSERT_TRUE(bold);
  EXPECT_NE(bold->file.filename().string().find("Bold"), std::string::npos);
  // fontconfig would offer a substitute here, which must count as not found.
  EXPECT_FALSE(find_system_font({"No Such Family Anywhere", "", ""}));
}

TEST(SystemFonts, the_list_answers_nothing_until_read_then_finds_a_face) {
  // Declared before the list, so it outlives the list whose thread sets it.
  std::promise<void> ready;
  auto told = ready.get_future();
  SystemFontList list([&] { ready.set_value(); });
  // The thread may already have finished, so either outcome passes: not ready yet, or ready with
  // an answer.
  EXPECT_TRUE(!list.ready() || list.font_for(U'日'));
  ASSERT_EQ(told.wait_for(std::chrono::minutes(2)), std::future_status::ready);
  EXPECT_TRUE(list.ready());
  const auto han = list.font_for(U'日');
  ASSERT_TRUE(han);
  EXPECT_NE(han->family.find("CJK"), std::string::npos);
  // The last private-use code point, which no installed font is expected to cover, shows that a
  // finished list can still answer nothing.
  EXPECT_FALSE(list.font_for(0x10fffd));
}

// The ready call may hold the last owner of the list (a provider's state it reaches through a
// weak pointer): the list then ends on its own thread, which must not wait for itself.
TEST(SystemFonts, a_list_whose_last_owner_goes_in_its_ready_call_ends_cleanly) {
  // Shared with the callback, so the list's thread can still set these after the test has
  // returned.
  auto held = std::make_shared<std::promise<void>>();
  auto finished = std::make_shared<std::promise<void>>();
  std::promise<void> dropped;
  auto is_held = held->get_future();
  auto is_finished = finished->get_future();
  auto is_dropped = dropped.get_future().share();
  // The outer pointer exists before the list does, so the callback can lock it even if it runs
  // before the assignment below is complete.
  auto owner = std::make_shared<std::unique_ptr<SystemFontList>>();
  // A strong pointer in the callback would make the list keep itself alive.
  std::weak_ptr<std::unique_ptr<SystemFontList>> weak = owner;
  *owner = std::make_unique<SystemFontList>([weak, held, is_dropped, finished] {
    std::shared_ptr<std::unique_ptr<SystemFontList>> keep = weak.lock();
    held->set_value();
    // Holds the callback until the test has let go of its own pointer; otherwise the reset below
    // might not be the last one.
    is_dropped.wait();
    keep.reset();  // the list's destructor runs here, on the list's own thread
    finished->set_value();
  });
  ASSERT_EQ(is_held.wait_for(std::chrono::minutes(2)), std::future_status::ready);
  // Has to come before the signal: once this pointer is gone, the callback's copy is the only
  // owner left.
  owner.reset();
  dropped.set_value();
  // Reached only if the destructor returned on the list's own thread; a thread waiting for itself
  // would never get to set this.
  EXPECT_EQ(is_finished.wait_for(std::chrono::minutes(2)), std::future_status::ready);
}

}  // namespace
}  // namespace tk::text
