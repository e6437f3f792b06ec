/*
 * Tests icon sets from file names to finished pictures. Sets are built from lists in memory or
 * from folders on disk, then queried directly, through choose for a size, or through source_in for
 * an address, bytes and tint. The helpers make small SVG and PNG contents whose results can be
 * worked out by hand. Registered sets and source_in's cache outlive a single test, so each test
 * registers under a name of its own.
 */
#include "skerrydownloadmanager/themeicons/set.hpp"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>

#include "bytes_text.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"
#include "skerrydownloadmanager/themeicons/source.hpp"

namespace {

using namespace skerrydownloadmanager::themeicons;

Bytes bytes_of(std::string_view text) {
  return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

using themeicons_test::text_of;

const char* kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"/>)";

// A 2×1 PNG: a dark grey pixel and a half-transparent red one.
Bytes grey_and_red_png() {
  // The grey pixel's channels differ by 10 and the red one's by 250, which puts them on either
  // side of the limit of 25 in whitened.
  const std::uint8_t pixels[] = {40, 44, 50, 255, 250, 0, 0, 128};
  std::vector<std::uint8_t> out;
  stbi_write_png_to_func(
      [](void* to, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(to);
        v->insert(v->end(), static_cast<std::uint8_t*>(data),
                  static_cast<std::uint8_t*>(data) + size);
      },
      &out, 2, 1, 4, pixels, 8);
  // The last argument of the call above, 8, is the row stride: two pixels of four bytes.
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(out));
}

TEST(IconSet, FileNamesAndWhichOfTwoFilesStays) {
  const auto svg = bytes_of(kSvg);
  const auto png = grey_and_red_png();
  // The order of the list matters: where two colour files share a key and size, the later one
  // replaces the earlier. "-symbolic" marks a file as mono and is not part of its key.
  const std::vector<Set::Input> files{
      {16, "tb-stop.SVG", svg},    // capitals in the extension are fine
      {16, "TB-RESUME.svg", svg},  // not in the key part
      {16, "-symbolic.svg", svg},  // no key left
      {16, "tb-delete", svg},      // no extension
      {16, "tb-delete.gif", svg},
      {16, "tb-options-symbolic.svg", svg},
      {16, "tb-options.png", png},  // a colour file never replaces a mono one
      {16, "tb-scheduler.svg", svg},
      {16, "tb-scheduler.png", png},  // two colour files: the later wins
      {24, "ui-to-tray-symbolic.png", png},
  };
  // With false, a plain SVG such as tb-stop counts as a colour file, which is why its mono flag is
  // expected to be off.
  const Set set = Set::from_files(files, false);
  ASSERT_TRUE(set.find("tb-stop", 16));
  EXPECT_FALSE(set.find("tb-stop", 16)->mono);
  EXPECT_FALSE(set.find("tb-resume", 16));
  EXPECT_FALSE(set.find("TB-RESUME", 16));
  EXPECT_FALSE(set.find("tb-delete", 16));
  ASSERT_TRUE(set.find("tb-options", 16));
  EXPECT_EQ(set.find("tb-options", 16)->kind, File::Kind::Svg);
  EXPECT_TRUE(set.find("tb-options", 16)->mono);
  EXPECT_EQ(set.find("tb-scheduler", 16)->kind, File::Kind::Png);
  const File* tray = set.find("ui-to-tray", 24);
  ASSERT_TRUE(tray);
  EXPECT_TRUE(tray->mono);
  // Compares the contents, not the pointers.
  EXPECT_NE(*tray->bytes, *png);  // whitened

  // With every SVG mono, the SVG stays against the later PNG.
  EXPECT_EQ(Set::from_files(files, true).find("tb-scheduler", 16)->kind, File::Kind::Svg);
}

TEST(IconSet, WhitenedKeepsColourAndAlpha) {
  const auto out = whitened(grey_and_red_png());
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load_from_memory(out->data(), int(out->size()), &w, &h, &n, 4);
  ASSERT_TRUE(px);
  // Copies both pixels out, two times four bytes, before the decoder's buffer is freed.
  const std::vector<std::uint8_t> got(px, px + 8);
  stbi_image_free(px);
  EXPECT_EQ(got, (std::vector<std::uint8_t>{255, 255, 255, 255, 250, 0, 0, 128}));
  const auto junk = bytes_of("not a png");
  // Compares the shared pointers: data that does not decode must come back as the same object, not
  // as a copy.
  EXPECT_EQ(whitened(junk), junk);
}

TEST(IconSet, SizeChoice) {
  const auto svg = bytes_of(kSvg);
  const auto png = grey_and_red_png();
  const std::vector<Set::Input> files{
      {16, "ft-text.svg", svg}, {24, "ft-text.svg", svg}, {16, "ft-font.png", png},
      {24, "ft-font.png", png}, {48, "ft-font.png", png}, {24, "ft-code.svg", svg},
  };
  const Set set = Set::from_files(files, false);
  // SVG and PNG differ halfway between two sizes: at 20 the SVG stays with 16 and the PNG takes
  // 24. The SVG moves up to 24 at 20.5. Requests beyond the largest file get the largest, and a
  // key with one file gets it at 8 as well as at 300.
  struct Case {
    std::string_view key;
    float px;
    std::uint32_t size;
  } cases[] = {
      {"ft-text", 20, 16},  {"ft-text", 20.5f, 24}, {"ft-font", 17, 16}, {"ft-font", 20, 24},
      {"ft-font", 100, 48}, {"ft-text", 100, 24},   {"ft-code", 8, 24},  {"ft-code", 300, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.px);
    const auto chosen = choose(set, c.key, c.px);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->size, c.size);
  }
  // A key without a file in the set yields nothing, not a neighbour's picture.
  EXPECT_FALSE(choose(set, "ft-pdf", 16));
}

// Greys are replaced, whether written with three, six or eight digits or as a name, while a strong
// colour such as #ff0000 stays. Eight digits become six, so the alpha cc is lost. A root element
// without a fill of its own gets one right after "<svg", which colours shapes that name no colour.
TEST(IconSet, Recolouring) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {R"(<svg fill="none"><path fill="#2e3436" stroke="#ff0000"/></svg>)",
       R"(<svg fill="none"><path fill="#112233" stroke="#ff0000"/></svg>)"},
      {R"(<svg><path style="fill:#bebebe;stroke:black"/></svg>)",
       R"(<svg fill="#112233"><path style="fill:#112233;stroke:#112233"/></svg>)"},
      {R"(<svg fill="none"><path fill="#abcd"/></svg>)",  // four digits: no colour
       R"(<svg fill="none"><path fill="#abcd"/></svg>)"},
      {R"(<svg fill="none"><path fill="#222222cc"/></svg>)",
       R"(<svg fill="none"><path fill="#112233"/></svg>)"},
      {R"(<svg fill="none"><stop stop-color="#fff"/><g color="grey"/></svg>)",
       R"(<svg fill="none"><stop stop-color="#112233"/><g color="#112233"/></svg>)"},
      {R"(<svg fill="none"><path fill: #000/></svg>)",  // a blank is no colour
       R"(<svg fill="none"><path fill: #000/></svg>)"},
      {R"(<svg width="4"><rect/></svg>)", R"(<svg fill="#112233" width="4"><rect/></svg>)"},
      {R"(<path fill="#000"/>)", R"(<path fill="#112233"/>)"},  // no <svg: nothing inserted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(recoloured(c.in, "#112233"), c.out);
  }
  // The byte 0xff cannot occur in UTF-8. Such text comes back whole, even though its #000 would
  // otherwise be replaced.
  const std::string not_utf8 = "<svg><path fill=\"#000\"/>\xff</svg>";
  EXPECT_EQ(recoloured(not_utf8, "#112233"), not_utf8);
}

TEST(IconSet, FolderFilesUpToTheLimit) {
  jvr_test::TempDir dir;
  std::filesystem::create_directories(dir / "16");
  std::filesystem::create_directories(dir / "24");
  std::string big(262'144, ' ');
  // Overwrites as many blanks as the SVG has characters, so the length stays at exactly 262144
  // bytes.
  big.replace(0, std::strlen(kSvg), kSvg);
  jvr_test::write_file(dir / "16/tb-stop.svg", big);
  // One byte over the limit, so this file must be left out while tb-stop, exactly at the limit, is
  // kept.
  jvr_test::write_file(dir / "16/tb-resume.svg", big + " ");
  jvr_test::write_file(dir / "24/tb-delete.SVG", kSvg);
  jvr_test::write_file(dir / "24/TB-OPTIONS.svg", kSvg);
  jvr_test::write_file(dir / "24/tb-scheduler-symbolic.svg", kSvg);
  jvr_test::write_file(dir / "24/tb-scheduler.png", text_of(grey_and_red_png()));
  // Loading also registers the set under the given name, which is how find_set gets it below.
  ASSERT_TRUE(load_folder("folder-test", dir.path(), false));
  const auto set = find_set("folder-test");
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->find("tb-stop", 16));
  EXPECT_FALSE(set->find("tb-resume", 16));
  EXPECT_TRUE(set->find("tb-delete", 24));
  EXPECT_FALSE(set->find("tb-options", 24));
  ASSERT_TRUE(set->find("tb-scheduler", 24));
  EXPECT_TRUE(set->find("tb-scheduler", 24)->mono);

  jvr_test::TempDir unknown;
  std::filesystem::create_directories(unknown / "16");
  // No icon key is called "foo". A folder that yields no usable file reports failure and registers
  // nothing.
  jvr_test::write_file(unknown / "16/foo.svg", kSvg);
  EXPECT_FALSE(load_folder("unknown-test", unknown.path(), false));
  EXPECT_FALSE(find_set("unknown-test"));
}

TEST(IconSource, UrisTintsAndOneEntryPerRoundedSize) {
  const auto svg = bytes_of(R"(<svg fill="none"><path fill="#000000"/></svg>)");
  const std::vector<Set::Input> files{
      {16, "tb-stop-symbolic.svg", svg},
      {24, "tb-stop-symbolic.svg", svg},
      {16, "tb-add-url.png", grey_and_red_png()},
      {16, "ui-to-tray-symbolic.png", grey_and_red_png()},
  };
  // Has to come before the first source_in call for this name, because that function remembers
  // misses too.
  register_set("source-test", std::make_shared<const Set>(Set::from_files(files, false)));
  const tk::Colour half_blue{0, 0, 100, 128};  // premultiplied: unmultiplied blue is 199

  const auto first = source_in("source-test", "tb-stop", 20.4f, half_blue, true);
  ASSERT_TRUE(first);
  // 20.4 is past the middle between 16 and 24, so the SVG of 24 is chosen. Blue 199 is c7 in hex.
  EXPECT_EQ(first->uri, "bytes://jvr/icon-set/source-test/24/0000c7/tb-stop.svg");
  EXPECT_EQ(text_of(first->bytes), R"(<svg fill="none"><path fill="#0000c7"/></svg>)");
  // The opaque colour is in the SVG, so the tint carries just the alpha of 128, in all four
  // channels.
  EXPECT_EQ(first->tint, (tk::Colour{128, 128, 128, 128}));
  // 19.6 rounds to the same 20 and gets the first answer, though 16 would do for it.
  EXPECT_EQ(source_in("source-test", "tb-stop", 19.6f, half_blue, true)->uri, first->uri);

  const auto off = source_in("source-test", "tb-add-url", 16, half_blue, false);
  ASSERT_TRUE(off);
  EXPECT_EQ(off->uri, "bytes://jvr/icon-set/source-test/16/color/tb-add-url.png");
  EXPECT_EQ(off->tint, (tk::Colour{115, 115, 115, 115}));
  // A colour file ignores the colour passed in, its alpha included: enabled means an unchanged
  // picture.
  EXPECT_EQ(source_in("source-test", "tb-add-url", 16, half_blue, true)->tint,
            (tk::Colour{255, 255, 255, 255}));

  // Disabled has no effect on a mono file. The caller shows that state through the colour it
  // passes, which is the whole tint here.
  const auto tray = source_in("source-test", "ui-to-tray", 16, half_blue, false);
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->uri, "bytes://jvr/icon-set/source-test/16/white/ui-to-tray.png");
  EXPECT_EQ(tray->tint, half_blue);

  // Two kinds of miss: a key the set has no file for, and a set that is not registered.
  EXPECT_FALSE(source_in("source-test", "tb-delete", 16, half_blue, true));
  EXPECT_FALSE(source_in("no-such-set", "tb-stop", 16, half_blue, true));
}

TEST(IconSet, AThemesIconFolderServesItsSet) {
  jvr_test::TempDir dir;
  std::filesystem::create_directories(dir / "mine/icons/16");
  jvr_test::write_file(dir / "mine.toml", "name = \"Mine\"\n");
  jvr_test::write_file(dir / "mine/icons/16/cat-folder-symbolic.svg",
                       R"(<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0h4v4z"/></svg>)");
  // Installs the reader that load_in uses for a theme's icon folder; without it the set "mine"
  // would not be registered.
  read_theme_icon_folders();
  std::optional<skerrydownloadmanager::themefile::Followed> follow;
  const auto loaded = skerrydownloadmanager::themefile::load_in(dir.path(), "mine", 0, follow);
  // Removes the reader before the first ASSERT, which could leave the test early and keep it
  // installed for later tests.
  skerrydownloadmanager::themefile::set_icon_folder_reader({});
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->theme.icon_set, "mine");
  const auto folder = source_in("mine", "cat-folder", 16, {10, 20, 30, 255}, true);
  ASSERT_TRUE(folder);
  // The opaque colour 10, 20, 30 is 0a141e in hex, and 16 is the name of the folder the file lies
  // in.
  EXPECT_EQ(folder->uri, "bytes://jvr/icon-set/mine/16/0a141e/cat-folder.svg");
  // The file names no colour at all, so the fill must have been inserted in its root element.
  EXPECT_NE(text_of(folder->bytes).find(R"(<svg fill="#0a141e" xmlns=)"), std::string::npos);
}

}  // namespace
