/*
 * Checks the pure lookups behind the icons, with no window or cache: from file name to extension,
 * built-in name and theme id, then the embedded pictures themselves, then the mirroring for
 * right-to-left layouts. The first test is a table in which each row follows one name through all
 * three steps, so a changed mapping shows up under that name.
 */
#include "skerrydownloadmanager/fileicons/what.hpp"

#include <gtest/gtest.h>

#include "jvr_toolkit/images.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"

namespace {

using namespace skerrydownloadmanager::fileicons;

TEST(FileIconWhat, ExtensionNameAndThemeId) {
  // The rows cover the edges of the extension rule, such as 16 characters against 17 and a dot in
  // a folder's name, and types where the theme id is finer than the built-in name, such as pdf and
  // torrent.
  struct Case {
    std::string_view name;
    std::optional<std::string> ext;
    std::string_view tango, theme_id;
  } cases[] = {
      {".bashrc", std::nullopt, "text-x-generic", "ft-text"},
      {"name.", std::nullopt, "text-x-generic", "ft-text"},
      {"a.abcdefghijklmnopq", std::nullopt, "text-x-generic", "ft-text"},  // 17 characters
      {"a.abcdefghijklmnop", "abcdefghijklmnop", "text-x-generic", "ft-text"},
      {"README", std::nullopt, "text-x-generic", "ft-text"},
      {"Archive.TAR.GZ", "gz", "package-x-generic", "ft-archive"},
      {"C:\\dl\\report.PDF", "pdf", "x-office-document", "ft-pdf"},
      {"/home/me/v1.2/notes", std::nullopt, "text-x-generic", "ft-text"},  // dot in a folder
      {"movie.torrent", "torrent", "text-x-generic", "ft-torrent"},
      {"page.xhtml", "xhtml", "text-html", "ft-code"},
      {"run.PS1", "ps1", "text-x-script", "ft-code"},
      {"disk.iso", "iso", "media-optical", "ft-disk-image"},
      {"logo.svg", "svg", "x-office-drawing", "ft-image"},
      {"key.pem", "pem", "application-certificate", "ft-generic"},
      {"sheet.xltx", "xltx", "x-office-spreadsheet-template", "ft-spreadsheet"},
      {"a.z", "z", "package-x-generic", "ft-archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const What what = What::file(c.name);
    EXPECT_EQ(what.extension, c.ext);
    EXPECT_EQ(tango_name(what), c.tango);
    EXPECT_EQ(theme_icon_id(what), c.theme_id);
  }
  EXPECT_EQ(tango_name(What::folder()), "folder");
  EXPECT_EQ(theme_icon_id(What::folder_open()), "cat-folder-open");
  EXPECT_EQ(What::file("x.Mp4").debug_text(), "File(mp4)");
  EXPECT_EQ(What::folder_open().debug_text(), "FolderOpen");
}

TEST(FileIconWhat, BuiltInSourcesDecodeAtTheirSizes) {
  // Asserted first, because the loop below would pass without a single check on an empty set.
  ASSERT_EQ(embedded_icons().size(), 25u);
  for (const auto& icon : embedded_icons()) {
    SCOPED_TRACE(std::string(icon.name));
    struct Case {
      std::uint32_t pixels;
      std::string_view uri_end;
    } cases[] = {{16, ".png"}, {32, ".png"}, {24, ".svg"}};
    // 24 stands for the sizes without a PNG of their own, which get the SVG.
    for (const auto& c : cases) {
      const Source source = tango_source(icon.name, c.pixels);
      EXPECT_TRUE(source.uri.starts_with("bytes://jvr/file-icon/tango/"));
      EXPECT_TRUE(source.uri.ends_with(std::string(icon.name) + std::string(c.uri_end)));
      // The wanted size is passed so that the SVG is drawn at 24 pixels.
      const auto image = tk::decode_image(source.bytes, tk::ImageSize{c.pixels, c.pixels});
      ASSERT_TRUE(image) << image.error();
      EXPECT_EQ(image->width, c.pixels);
      EXPECT_EQ(image->height, c.pixels);
    }
  }
  EXPECT_EQ(tango_source("x-office-document", 16).uri,
            "bytes://jvr/file-icon/tango/16/x-office-document.png");
  // An unknown name gives the set's first icon, still in the format for the size asked.
  EXPECT_EQ(tango_source("no-such-icon", 32).uri,
            "bytes://jvr/file-icon/tango/32/application-certificate.png");
}

TEST(FileIconWhat, RightToLeftSquareMirrorsAcrossTheAxis) {
  // 200 - 4 - 16 = 180 and 200 - 4 = 196 across; the vertical span stays 10 to 26.
  const tk::Rect r = mirrored(4, 10, 16, 200);
  EXPECT_EQ(r.min.x, 180);
  EXPECT_EQ(r.max.x, 196);
  EXPECT_EQ(r.min.y, 10);
  EXPECT_EQ(r.max.y, 26);
}

}  // namespace
