/*
 * Lays out text in a window with no native surface behind it and checks the returned rectangles,
 * the remembered caption, the cut flags and the line counts. The fixture opens a pass in its
 * constructor and leaves it open, so a test can draw at once and calls next_pass to move on. The
 * audit tests work differently: they start this binary again with a log path and a scenario in the
 * environment, the child draws the scenario, and the parent compares the log text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/text/layer.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::winui {
namespace {

const palette::Colour kBlack = palette::Colour::rgb(0, 0, 0);

// A pass of one window with no native window behind it: texts are laid out and placed,
// nothing is drawn.
class Pass : public ::testing::Test {
 protected:
  // Runs after the members below are built. Fonts are loaded before the pass begins, since both
  // drawing and the width helper measure with them.
  Pass() {
    theme::load_fonts_for(ctx, "en", false);
    vp.begin_pass({}, 0);
  }
  // The forced interface lives outside the fixture, so without this reset the Hebrew or German of
  // one test would carry over into the next.
  ~Pass() override { force_interface(std::nullopt); }
  void next_pass() {
    vp.end_pass();
    vp.begin_pass({}, 0);
  }
  float width(std::string_view s) { return text_width_font(ctx, tahoma(), s).x; }
  // The caption is stored per window, under a key made from the viewport id, and is empty until a
  // text has qualified.
  std::optional<LastCaption> caption() {
    return ctx.memory().get<LastCaption>(
        tk::Memory::window_key(keys::kLastCaption, ui.viewport_id()));
  }

  // The order of these members matters: ui is built from ctx and vp, and p from ui. C++ constructs
  // them top to bottom and destroys them in reverse.
  tk::Context ctx;
  tk::ViewportState vp{tk::Id::of("window")};
  tk::Ui ui{ctx, vp, nullptr};
  Painter p{ui, tk::Layer::Middle, {{0, 0}, {400, 300}}, std::nullopt};
};

TEST_F(Pass, text_stands_on_the_pixel_row_it_is_drawn_at) {
  const tk::Rect r = text(p, 10, 20, "H", kBlack);
  const auto g = galley(ctx, tahoma(), "H");
  EXPECT_EQ(r.min.x, 10);
  // The baseline is the lower edge of row 20.
  EXPECT_EQ(r.min.y + g->first_baseline(), 21);
  // A fractional start is snapped to a whole pixel: 10.4 becomes 10.
  EXPECT_EQ(text(p, 10.4f, 20, "H", kBlack).min.x, 10);
}

TEST_F(Pass, a_mirrored_surface_reflects_the_whole_box) {
  // Mirroring maps x to 400 - x, so the box from 10 to 10 + w becomes 390 - w to 390: the old left
  // edge is the new right edge.
  p.mirror = 400;
  const float w = width("fifty points or so");
  const tk::Rect r = text_font(p, tahoma(), 10, 20, "fifty points or so", kBlack);
  EXPECT_EQ(r.max.x, 390);
  EXPECT_EQ(r.min.x, 390 - w);
  // A start given on the screen is not reflected: mirrored, the text ends there.
  EXPECT_EQ(text_start(p, tahoma(), 300, 20, "abc", kBlack).max.x, 300);
}

TEST_F(Pass, short_captions_become_the_last_caption_long_ones_do_not) {
  const std::string eighty(80, 'x');
  text(p, 10, 20, "  Save as:  ", kBlack);
  ASSERT_TRUE(caption());
  EXPECT_EQ(caption()->text, "Save as:");
  EXPECT_EQ(caption()->pass, ui.pass_number());
  // One character over the limit of 80, so the earlier caption stays. Blank text leaves it alone
  // too.
  text(p, 10, 40, std::string(81, 'y'), kBlack);
  EXPECT_EQ(caption()->text, "Save as:");
  text(p, 10, 40, "   ", kBlack);
  EXPECT_EQ(caption()->text, "Save as:");
  // Characters are counted, not bytes.
  std::string wide;
  for (int i = 0; i < 80; ++i)
    wide += "é";
  text(p, 10, 60, wide, kBlack);
  EXPECT_EQ(caption()->text, wide);
  next_pass();
  // Exactly 80 characters still qualify, and the new pass must replace both the stored rectangle
  // and the pass number.
  const tk::Rect r = text(p, 10, 80, eighty, kBlack);
  EXPECT_EQ(caption()->rect, r);
  EXPECT_EQ(caption()->pass, ui.pass_number());
}

TEST_F(Pass, fitted_texts_report_when_what_they_show_differs) {
  // Cut means that the shown text differs from the given one, not just that space ran out: the
  // line break becomes a space, so "a b" counts as cut although it fits.
  const Fitted two_lines = text_fit(p, 0, 20, "a\r\nb", kBlack, 400);
  EXPECT_TRUE(two_lines.cut);
  EXPECT_EQ(two_lines.rect.width(), width("a b"));
  EXPECT_FALSE(text_fit(p, 0, 20, "fits", kBlack, 400).cut);
  const Fitted long_one = text_fit(p, 0, 20, "a caption far too long for the space", kBlack, 60);
  EXPECT_TRUE(long_one.cut);
  EXPECT_LE(long_one.rect.max.x, 60);
  // The right end names the last pixel column covered, so 200 gives a rectangle edge of 201.
  const Fitted right = text_right_within(p, 200, 20, "ends here", kBlack, 0);
  EXPECT_FALSE(right.cut);
  EXPECT_EQ(right.rect.max.x, 201);
  // Only 31 points lie between 170 and 201. The text is shortened while its right edge stays put.
  const Fitted squeezed = text_right_within(p, 200, 20, "a long text squeezed in", kBlack, 170);
  EXPECT_TRUE(squeezed.cut);
  EXPECT_EQ(squeezed.rect.max.x, 201);
  EXPECT_GE(squeezed.rect.min.x, 170);
}

TEST_F(Pass, a_label_that_does_not_fit_moves_left_then_is_cut) {
  const float w = width("Label");
  // Five points must stay free before the right limit, and this limit leaves exactly that. NAN
  // stands for no left limit.
  auto [fits, cut1] = label_into(p, 10, 20, "Label", kBlack, 10 + w + 5, NAN);
  EXPECT_FALSE(cut1);
  EXPECT_EQ(fits.min.x, 10);
  // With the limit at 50 + w the label has to end at 45 + w, so it starts at 45 instead of 50.
  auto [moved, cut2] = label_into(p, 50, 20, "Label", kBlack, 50 + w, NAN);
  EXPECT_FALSE(cut2);
  EXPECT_EQ(moved.max.x, 50 + w - 5);
  // The move to 45 is stopped at 48, which leaves w - 3 points for a label w wide, so it is cut.
  auto [bounded, cut3] = label_into(p, 50, 20, "Label", kBlack, 50 + w, 48);
  EXPECT_TRUE(cut3);
  EXPECT_EQ(bounded.min.x, 48);
}

TEST_F(Pass, char_span_finds_the_nth_occurrence_among_right_to_left_glyphs) {
  const std::string text = "abcabcabc";
  // Index 3 is the second "a", which starts after "abc". The right end is the last pixel covered,
  // hence the - 1.
  const auto [l, r] = char_span(ctx, tahoma(), text, 3, 100);
  EXPECT_EQ(l, 100 + width("abc"));
  EXPECT_EQ(r, l + width("a") - 1);
  force_interface(Interface{"he", true});
  const auto g = galley_dir(ctx, tahoma(), "אבא אבא", tk::text::Direction::Rtl);
  // The third א (index 4 in the text) is the third glyph of that letter in visual order.
  std::vector<float> xs;
  for (const auto& gl : g->rows[0].glyphs)
    if (gl.ch == U'א') xs.push_back(gl.x);
  // Guards the access to xs[2] below.
  ASSERT_EQ(xs.size(), 4u);
  // The letter stands at indices 0, 2, 4 and 6, so index 4 is its third occurrence.
  const auto [rl, rr] = char_span(ctx, tahoma(), "אבא אבא", 4, 0);
  EXPECT_EQ(rl, xs[2]);
  EXPECT_GE(rr, rl);
}

TEST_F(Pass, paragraphs_keep_english_lines_and_reflow_other_languages) {
  const std::string text = "First line\nsecond line";
  // The result is the number of lines. English keeps the line feed, German joins the two lines
  // into one that fits, and data_paragraph keeps the line feed in German as well.
  EXPECT_EQ(paragraph(p, 10, 20, text, kBlack, 390, 13), 2);
  force_interface(Interface{"de", false});
  EXPECT_EQ(paragraph(p, 10, 20, text, kBlack, 390, 13), 1);
  EXPECT_EQ(data_paragraph(p, 10, 20, text, kBlack, 390, 13), 2);
}

// The audit reads its variable once per process, so each scenario runs in a process of its
// own: this test binary again, with the scenario named in the environment.
void draw_scenario(std::string_view scenario) {
  tk::Context ctx;
  theme::load_fonts_for(ctx, "en", false);
  tk::ViewportState vp(tk::Id::of("window"));
  tk::Ui ui(ctx, vp, nullptr);
  Painter p{ui, tk::Layer::Middle, {{0, 0}, {120, 300}}, std::nullopt};
  const palette::Colour black = palette::Colour::rgb(0, 0, 0);
  // Wide enough to pass the 120-point clip.
  std::string label = "Wide";
  // Grows the label to at least 140 points, so it passes the clip by 20 or more.
  while (text_width_font(ctx, tahoma(), label).x < 140)
    label += " label";
  // Ten frames show that a finding is logged once and not once per frame.
  for (int frame = 0; frame < 10; ++frame) {
    vp.begin_pass({}, 0);
    if (scenario == "overflow") text(p, 0, 20, label, black);
    if (scenario == "overlap") {
      text(p, 10, 20, "First", black);
      text(p, 12, 21, "Second", black);
      // The same text twice at the same place must not count as an overlap; the expected log holds
      // only the First and Second pair.
      text(p, 10, 60, "Same", black);
      text(p, 10, 60, "Same", black);
    }
    vp.end_pass();
  }
}

// In an ordinary run the variable is unset and this test skips itself.
TEST(FitAuditChild, draws) {
  const char* scenario = std::getenv("JVR_TEXT_AUDIT_SCENARIO");
  if (!scenario) GTEST_SKIP() << "run by the FitAudit tests";
  draw_scenario(scenario);
}

std::string audited(const std::string& scenario) {
  jvr_test::TempDir dir;
  const auto log = dir / "fit.log";
  // The link is resolved here because inside the shell /proc/self would name another process. The
  // scenario is put in unquoted, so it has to be a plain word.
  const std::string cmd = "JVR_FIT_AUDIT='" + log.string() +
                          "' JVR_TEXT_AUDIT_SCENARIO=" + scenario + " '" +
                          std::filesystem::read_symlink("/proc/self/exe").string() +
                          "' --gtest_filter=FitAuditChild.draws >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  // No log file means that nothing was reported. The text is read before dir is destroyed.
  return std::filesystem::exists(log) ? jvr_test::read_file(log) : "";
}

TEST(FitAudit, an_overflowing_label_is_logged_once_across_frames) {
  std::istringstream lines(audited("overflow"));
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    ++n;
    // Matches the language, a tab, two ranges such as "0..142 in 0..120", a tab and the label; the
    // first number may be negative.
    EXPECT_TRUE(std::regex_search(
        line, std::regex("^en\t-?[0-9]+\\.\\.[0-9]+ in [0-9]+\\.\\.[0-9]+\tWide label")))
        << line;
  }
  EXPECT_EQ(n, 1);
}

TEST(FitAudit, two_captions_over_each_other_give_one_overlap_line) {
  EXPECT_EQ(audited("overlap"), "en\toverlap\tFirst | Second\n");
}

}  // namespace
}  // namespace skerrydownloadmanager::winui
