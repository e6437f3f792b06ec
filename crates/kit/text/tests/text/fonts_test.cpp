/*
 * Checks which font files and families are set up for a language, which fallback answers for a
 * character, and how text settings are summed up in one number. Fonts are kept per context, so a
 * new context starts from nothing, while the font log is shared by the whole process. Tests that
 * depend on the font folder set or clear WINDIR before they load, and tests that count log lines
 * install their collector first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/text/layer.hpp"
#include "jvr_toolkit/text/system_fonts.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"

namespace skerrydownloadmanager::theme {
namespace {

namespace tt = tk::text;

// Collects the font log lines of one test.
class LogLines {
 public:
  LogLines() {
    // The callback holds a pointer to this object, so the destructor has to take it out again.
    // There is one log for the process: a second collector alive at the same time would replace
    // this one.
    set_font_log([this](FontLogLevel, std::string_view line) {
      std::lock_guard g(lock_);
      lines_.emplace_back(line);
    });
  }
  ~LogLines() { set_font_log({}); }
  // Returns a copy made under the lock, so callers can walk the lines while new ones arrive.
  std::vector<std::string> lines() {
    std::lock_guard g(lock_);
    return lines_;
  }
  // Counts lines, not hits: a line that has the part twice counts once. The lock is taken only
  // inside lines(), as a std::mutex must not be locked twice by one thread.
  int count(std::string_view part) {
    int n = 0;
    for (const auto& l : lines())
      n += l.find(part) != std::string::npos;
    return n;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

// Sizes are only raised: Japanese at 11 becomes 12, Simplified Chinese at 16 stays 16, and other
// languages keep theirs.
TEST(FontSize, cjk_languages_raise_sizes_to_the_cjk_size) {
  struct Case {
    const char* code;
    float size, want;
  } cases[] = {{"ja", 11, 12},      {"ko", 11, 12}, {"zh-hant", 11, 12},
               {"zh-hans", 16, 16}, {"de", 11, 11}, {"en", 11, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(font_size_for(c.code, c.size, palette::classic()), c.want);
  }
}

// Combining marks have to be sorted out before the ranges are tested: U+3099 lies in the Hiragana
// block and U+FF9E directly after the halfwidth kana, yet neither may choose a script. U+20000
// needs more than 16 bits, hence char32_t.
TEST(CjkScript, combining_marks_first_then_kana_hangul_and_han) {
  struct Case {
    char32_t c;
    std::optional<std::string_view> want;
  } cases[] = {{0x3099, std::nullopt}, {0x302A, std::nullopt}, {0x3005, "han"},
               {0x3042, "japanese"},   {0x30FF, "japanese"},   {0xFF9D, "japanese"},
               {0xFF9E, std::nullopt}, {0xAC00, "hangul"},     {0x3131, "hangul"},
               {0x4E00, "han"},        {0x20000, "han"},       {'A', std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(cjk_script(c.c), c.want);
  }
}

TEST(LoadFonts, a_language_with_the_same_script_needs_loads_nothing) {
  tk::Context ctx;
  const auto en = load_fonts_for(ctx, "en", false);
  ASSERT_TRUE(en);
  EXPECT_TRUE(en->script_families.empty());
  // An empty result means that nothing had to be built. German needs no script beyond those loaded
  // for English, Japanese adds one, and asking for Japanese again adds none.
  EXPECT_FALSE(load_fonts_for(ctx, "de", false));
  const auto ja = load_fonts_for(ctx, "ja", false);
  ASSERT_TRUE(ja);
  EXPECT_EQ(ja->script_families, std::vector<std::string>{"japanese"});
  EXPECT_FALSE(load_fonts_for(ctx, "ja", false));
  // A second window's context builds its own fonts.
  tk::Context other;
  EXPECT_TRUE(load_fonts_for(other, "ja", false));
}

TEST(LoadFonts, all_scripts_load_every_row_and_a_language_change_keeps_them) {
  tk::Context ctx;
  const auto all = load_fonts_for(ctx, "en", true);
  ASSERT_TRUE(all);
  // The order of the families is part of the check, since vectors are compared element by element.
  EXPECT_EQ(all->script_families,
            (std::vector<std::string>{"han-sc", "han-tc", "japanese", "hangul", "indic",
                                      "southeast-asian", "ethiopic", "cherokee"}));
  EXPECT_FALSE(language_fonts(ctx));
}

TEST(LoadFonts, families_start_with_their_own_font_and_end_with_the_fallback_chain) {
  // Without WINDIR the fonts have to come from elsewhere on the system. The variable has to be
  // gone before the fonts are loaded.
  jvr_test::ScopedEnv no_windir("WINDIR", nullptr);
  tk::Context ctx;
  const auto built = load_fonts_for(ctx, "hi", false);
  ASSERT_TRUE(built);
  EXPECT_TRUE(built->segoe);
  EXPECT_TRUE(built->tahoma);
  const tt::Definitions& d = tt::TextLayer::of(ctx).definitions();
  const auto& prop = *d.family(tt::kProportional);
  const auto& tahoma = *d.family("tahoma");
  EXPECT_EQ(prop.front(), "segoe-ui");
  // The proportional family already begins with this font, so it must not appear again as a
  // fallback. In the Tahoma family it comes second, right after the family's own font.
  EXPECT_EQ(std::ranges::count(prop, "segoe-ui-fallback"), 0);
  EXPECT_EQ(tahoma.front(), "tahoma");
  EXPECT_EQ(tahoma.at(1), "segoe-ui-fallback");
  EXPECT_EQ(tahoma.back(), "symbols-0");
  // Every Indic script's file stands under the one family.
  EXPECT_GE(
      std::ranges::count_if(tahoma, [](const std::string& n) { return n.starts_with("indic"); }),
      10);
  EXPECT_EQ(d.font("tahoma")->ref.file.filename(), "tahoma.ttf");
  // The names are slots, not files: here arial-bold is filled by LiberationSans-Bold.
  EXPECT_NE(d.font("arial-bold")->ref.file.string().find("LiberationSans-Bold"), std::string::npos);
}

TEST(LoadFonts, a_font_file_that_is_not_a_font_is_reported_once_and_passed_over) {
  jvr_test::TempDir dir;
  std::filesystem::create_directories(dir / "Fonts");
  jvr_test::write_file(dir / "Fonts" / "tahoma.ttf", "not a font");
  // Declared after the folder and so destroyed before it: the variable is put back before the
  // folder goes.
  jvr_test::ScopedEnv windir("WINDIR", dir.path().c_str());
  LogLines log;
  tk::Context ctx;
  ASSERT_TRUE(load_fonts_for(ctx, "en", false));
  // A second context loads from the same folder, yet the line may be in the log only once, so the
  // report is remembered beyond one context.
  tk::Context again;
  ASSERT_TRUE(load_fonts_for(again, "en", false));
  const std::string line = "fonts: " + (dir / "Fonts" / "tahoma.ttf").string() +
                           " is not a TrueType or OpenType font, passed over";
  EXPECT_EQ(log.count(line), 1);
  const tt::Definitions& d = tt::TextLayer::of(ctx).definitions();
  // With its own file passed over, the Tahoma family is left with the same list as the
  // proportional one. The folder holds no other file, so segoe-ui is absent as well.
  EXPECT_EQ(*d.family("tahoma"), *d.family(tt::kProportional));
  EXPECT_EQ(d.font("segoe-ui"), nullptr);
}

TEST(ScriptFallback, each_script_row_gives_its_family) {
  jvr_test::ScopedEnv no_windir("WINDIR", nullptr);
  ScriptFallback fallback;
  struct Case {
    const char* character;
    std::optional<std::string> family;
  } cases[] = {{"あ", "fallback:japanese"}, {"中", "fallback:han"},
               {"᱐", "fallback:indic"},     {"ก", "fallback:thai-lao-khmer"},
               {"ሀ", "fallback:ethiopic"},  {"ا", std::nullopt},
               {"😀", std::nullopt},         {"", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character);
    const auto got = fallback.font_for(c.character);
    // Once both sides agree on having a value, the family can be read below whenever there is an
    // answer.
    ASSERT_EQ(got.has_value(), c.family.has_value());
    if (got) {
      EXPECT_EQ(got->name, *c.family);
      ASSERT_FALSE(got->fonts.empty());
    }
  }
  // The han row's first file stands for the Simplified Chinese face of the collection.
  const auto han = fallback.font_for("中");
  EXPECT_EQ(han->fonts.front().ref.face,
            tt::find_system_font({"Noto Sans CJK SC", "Regular", "zh-cn"})->face);
}

TEST(SystemFallback, answers_after_the_listing_and_logs_what_it_found) {
  // Declared before the fallback and so destroyed after it, which keeps the collector in place for
  // as long as the fallback can log.
  LogLines log;
  SystemFallback system;
  // The first request starts the listing and never waits for it.
  const auto first = system.font_for("日");
  if (!first) {
    EXPECT_FALSE(system.settled());
  }
  ASSERT_TRUE(system.wait(std::chrono::minutes(2)));
  EXPECT_TRUE(system.settled());
  const auto han = system.font_for("日");
  ASSERT_TRUE(han);
  EXPECT_TRUE(han->name.starts_with("Noto Sans CJK")) << han->name;
  EXPECT_FALSE(system.font_for("\xf4\x8f\xbf\xbd"));  // U+10FFFD
  // An answered request logs one line and an early one without an answer logs none. That makes two
  // lines if the first request was answered, otherwise one.
  EXPECT_EQ(log.count("fonts: U+65E5 from the system's Noto Sans CJK"), first ? 2 : 1);
  EXPECT_EQ(log.count("fonts: no font on this system has U+10FFFD"), 1);
  for (const auto& l : log.lines())
    if (l.starts_with("fonts: U+65E5")) {
      EXPECT_TRUE(l.ends_with(" ms)")) << l;
    }
}

TEST(TextSignature, language_class_smooth_and_direction) {
  struct Case {
    const char* code;
    bool smooth, rtl;
    std::uint64_t want;
  } cases[] = {{"ja", false, false, 12},     {"ko", false, false, 16}, {"zh-hans", false, false, 4},
               {"zh-hant", true, false, 10}, {"de", false, false, 0},  {"ar", false, true, 1},
               {"he", true, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Direction adds 1, smooth text adds 2, and the language class counts in steps of 4:
    // Traditional Chinese with smooth text is 2 * 4 + 2 = 10, Hebrew with both is 0 + 2 + 1 = 3.
    EXPECT_EQ(text_signature(c.code, c.smooth, c.rtl), c.want);
  }
  tk::Context ctx;
  EXPECT_TRUE(classic_text_for(ctx, "en", false, false));
  // English and German share the signature 0, so nothing changes here. Arabic then changes the
  // direction, and after that the smoothing, and both count as a change.
  EXPECT_FALSE(classic_text_for(ctx, "de", false, false));
  EXPECT_TRUE(classic_text_for(ctx, "ar", false, true));
  EXPECT_TRUE(classic_text_for(ctx, "ar", true, true));
  EXPECT_EQ(tt::TextLayer::of(ctx).mode(), tt::Mode::Smooth);
  // Several changes of setting still leave one rasterizer, so they do not pile up.
  EXPECT_EQ(tt::TextLayer::of(ctx).rasterizer_count(), 1u);
}

}  // namespace
}  // namespace skerrydownloadmanager::theme
