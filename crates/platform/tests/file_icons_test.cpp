#include "jvr_platform/file_icons.hpp"

#include "jvr_platform/type_name.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "jvr_test/answer_in_child.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/images.hpp"
#include "kiln_os/regular_file.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_platform::FileIconAsk;
using jvr_platform::FileIconKind;
using jvr_platform::FileIcons;
using jvr_platform::IconImage;

using Rgb = std::array<std::uint8_t, 3>;

std::optional<IconImage> decode(std::span<const std::uint8_t> bytes, std::uint32_t side) {
  auto image = tk::decode_image(bytes, tk::ImageSize{side, side});
  if (!image || image->width != image->height) return std::nullopt;
  return IconImage{image->width, std::move(image->rgba)};
}

// A square PNG filled with `colour`; with `drawn` smaller than `side`, only the top-left
// drawn × drawn square is opaque.
std::string png(std::uint32_t side, Rgb colour, std::uint32_t drawn = 0) {
  if (drawn == 0) drawn = side;
  std::vector<std::uint8_t> pixels(std::size_t(side) * side * 4, 0);
  for (std::uint32_t y = 0; y < drawn; ++y)
    for (std::uint32_t x = 0; x < drawn; ++x) {
      auto* p = &pixels[(std::size_t(y) * side + x) * 4];
      p[0] = colour[0], p[1] = colour[1], p[2] = colour[2], p[3] = 255;
    }
  std::string out;
  stbi_write_png_to_func(
      [](void* to, void* data, int size) {
        static_cast<std::string*>(to)->append(static_cast<char*>(data), std::size_t(size));
      },
      &out, int(side), int(side), 4, pixels.data(), int(side) * 4);
  return out;
}

std::string svg(Rgb colour) {
  char fill[8];
  std::snprintf(fill, sizeof fill, "#%02x%02x%02x", colour[0], colour[1], colour[2]);
  return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)") +
         R"(<rect width="16" height="16" fill=")" + fill + R"("/></svg>)";
}

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kGrey{128, 128, 128},
    kWhite{255, 255, 255}, kBlack{0, 0, 0};

const char* kIndex = R"([Icon Theme]
Name=Mine
Inherits=Parent
Directories=16x16/mimetypes,16x16/legacy,32x32/mimetypes,48x48/mimetypes,256x256/mimetypes,scalable/mimetypes,16x16@2/mimetypes

[16x16/mimetypes]
Size=16
Type=Fixed

[16x16/legacy]
Size=16
Type=Fixed

[32x32/mimetypes]
Size=32
Type=Fixed

[48x48/mimetypes]
Size=48
Type=Threshold

[256x256/mimetypes]
Size=256
Type=Fixed

[scalable/mimetypes]
Size=16
MinSize=8
MaxSize=512
Type=Scalable

[16x16@2/mimetypes]
Size=16
Scale=2
Type=Fixed
)";

// A data folder with a MIME database and the themes Mine → Parent → hicolor.
class FileIconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write("mime/globs2",
          "# comment\n"
          "50:application/pdf:*.pdf\n"
          "50:text/x-csrc:*.c\n"
          "50:text/x-c++src:*.C:cs\n"
          "10:text/x-low:*.dat\n"
          "60:application/x-high:*.dat\n"
          "80:application/x-compressed-tar:*.tar.gz\n"
          "50:application/gzip:*.gz\n"
          "50:video/x-odd:*.odd\n");
    write("mime/generic-icons", "application/pdf:x-office-document\n");
    write("mime/icons", "text/x-csrc:my-c-icon\n");
    write("icons/Mine/index.theme", kIndex);
    write("icons/Parent/index.theme", kIndex);
    write("icons/hicolor/index.theme", kIndex);
  }

  void write(const std::string& name, const std::string& bytes) {
    fs::create_directories((dir_ / name).parent_path());
    jvr_test::write_file(dir_ / name, bytes);
  }

  FileIcons icons() const {
    return FileIcons({.data_dirs = {dir_.path()}, .theme = "Mine"}, decode);
  }

  static Rgb colour_at(const IconImage& image, std::uint32_t x, std::uint32_t y) {
    const auto* p = &image.rgba[(std::size_t(y) * image.side + x) * 4];
    return {p[0], p[1], p[2]};
  }

  jvr_test::TempDir dir_;
};

TEST_F(FileIconsTest, MimeTypeByTheHeaviestGlob) {
  const auto finder = icons();
  struct Case {
    std::string_view ext, mime;
  } cases[] = {
      {"pdf", "application/pdf"},
      {"PDF", "application/pdf"},  // globs without "cs" ignore case
      {"c", "text/x-csrc"},
      {"C", "text/x-c++src"},         // a case-sensitive glob only matches its own case
      {"dat", "application/x-high"},  // the heavier of two globs, whatever their order
      {"gz", "application/gzip"},     // "*.tar.gz" cannot match "file.gz"
      {"unknownext", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    EXPECT_EQ(finder.mime_type(c.ext), c.mime);
  }
}

// The type's comment in the interface language, else the untranslated one; a name that no glob
// takes has none, so that the caller's own "{EXT} File" follows.
TEST_F(FileIconsTest, TypeNameIsTheCommentInTheLanguage) {
  write("mime/application/pdf.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<mime-type xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\" "
        "type=\"application/pdf\">\n"
        "  <!--Created automatically by update-mime-database. DO NOT EDIT!-->\n"
        "  <comment>PDF document</comment>\n"
        "  <comment xml:lang=\"de\">PDF-Dokument</comment>\n"
        "  <comment xml:lang=\"pt_BR\">Documento PDF</comment>\n"
        "  <comment-other>not this</comment-other>\n"
        "</mime-type>\n");
  write("mime/text/x-csrc.xml",
        "<mime-type type=\"text/x-csrc\"><comment xml:lang=\"de\">C-Quelltext</comment>"
        "<comment>C source &amp; header</comment></mime-type>");
  const auto finder = icons();
  struct Case {
    std::string_view file, language, name;
  } cases[] = {
      {"x.pdf", "en", "PDF document"},
      {"x.pdf", "de", "PDF-Dokument"},
      {"x.PDF", "de-AT", "PDF-Dokument"},  // the bare language stands in for its region
      {"x.pdf", "pt-BR", "Documento PDF"},
      {"x.pdf", "fr", "PDF document"},
      {"a.c", "en", "C source & header"},  // the untranslated one, wherever it stands
      {"a.c", "de", "C-Quelltext"},
      {"x.qqq", "en", ""},
      {"x.odd", "en", ""},  // a type without its own file
      {"notes", "en", ""},
      {"notes.", "en", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::string(c.language));
    EXPECT_EQ(jvr_platform::win32::type_name(finder, c.file, c.language), c.name);
  }
}

TEST_F(FileIconsTest, IconNamesWithTheirFallBacks) {
  const auto finder = icons();
  using Names = std::vector<std::string>;
  struct Case {
    FileIconAsk what;
    Names names;
  } cases[] = {
      {{FileIconKind::File, "pdf"},
       {"application-pdf", "x-office-document", "application-x-generic"}},
      {{FileIconKind::File, "c"}, {"my-c-icon", "text-x-csrc", "text-x-generic"}},
      {{FileIconKind::File, "odd"}, {"video-x-odd", "video-x-generic"}},
      {{FileIconKind::File, std::nullopt}, {"application-octet-stream", "application-x-generic"}},
      {{FileIconKind::Folder, {}}, {"folder"}},
      {{FileIconKind::FolderOpen, {}}, {"folder-open", "folder"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.front());
    EXPECT_EQ(finder.icon_names(c.what), c.names);
  }
}

TEST_F(FileIconsTest, SizeChoiceAmongTheThemesFiles) {
  // Distinct colours show which file answered.
  write("icons/Mine/16x16/mimetypes/x-office-document.png", png(16, kRed));
  write("icons/Mine/32x32/mimetypes/x-office-document.png", png(32, kGreen));
  write("icons/Mine/48x48/mimetypes/x-office-document.png", png(48, kBlue));
  // Listed later for the same size: never chosen.
  write("icons/Mine/16x16/legacy/x-office-document.png", png(16, kBlack));
  write("icons/Mine/16x16@2/mimetypes/x-office-document.png", png(32, kBlack));
  // A folder icon with a scalable drawing as well.
  write("icons/Mine/16x16/mimetypes/folder.png", png(16, kRed));
  write("icons/Mine/32x32/mimetypes/folder.png", png(32, kGreen));
  write("icons/Mine/scalable/mimetypes/folder.svg", svg(kGrey));
  const auto finder = icons();
  struct Case {
    FileIconAsk what;
    std::uint32_t size, side;
    Rgb colour;
  } cases[] = {
      {{FileIconKind::File, "pdf"}, 16, 16, kRed},
      {{FileIconKind::File, "pdf"}, 17, 32, kGreen},  // the smallest at least as big
      {{FileIconKind::File, "pdf"}, 40, 48, kBlue},
      {{FileIconKind::File, "pdf"}, 200, 48, kBlue},  // else the largest there is
      {{FileIconKind::Folder, {}}, 16, 16, kRed},     // a fixed size that fits beats drawing
      {{FileIconKind::Folder, {}}, 24, 24, kGrey},    // the drawing at the asked size
      {{FileIconKind::Folder, {}}, 600, 512, kGrey},  // up to the folder's MaxSize
      {{FileIconKind::FolderOpen, {}}, 32, 32, kGreen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " " << finder.icon_names(c.what).front());
    const auto image = finder.icon(c.what, c.size);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->side, c.side);
    EXPECT_EQ(colour_at(*image, 0, 0), c.colour);
    EXPECT_EQ(colour_at(*image, c.side - 1, c.side - 1), c.colour);
  }
}

TEST_F(FileIconsTest, APaddedLargeIconGivesWayToTheSmallOneItHolds) {
  write("icons/Mine/48x48/mimetypes/x-office-document.png", png(48, kBlue));
  write("icons/Mine/256x256/mimetypes/x-office-document.png", png(256, kRed, 48));
  write("icons/Mine/32x32/mimetypes/folder.png", png(32, kGreen));
  write("icons/Mine/256x256/mimetypes/folder.png", png(256, kRed, 40));  // bigger than held
  const auto finder = icons();

  const auto padded = finder.icon({FileIconKind::File, "pdf"}, 64);
  ASSERT_TRUE(padded);
  EXPECT_EQ(padded->side, 48u);
  EXPECT_EQ(colour_at(*padded, 0, 0), kBlue);

  const auto real = finder.icon({FileIconKind::Folder, {}}, 64);
  ASSERT_TRUE(real);
  EXPECT_EQ(real->side, 256u);
  EXPECT_EQ(colour_at(*real, 0, 0), kRed);
}

TEST_F(FileIconsTest, InheritedThemesAndUnreadableFiles) {
  // The theme's own generic icon comes before the exact name in a theme it inherits.
  write("icons/Mine/16x16/mimetypes/x-office-document.png", png(16, kRed));
  write("icons/Parent/16x16/mimetypes/application-pdf.png", png(16, kGreen));
  // Only the parent and hicolor know these.
  write("icons/Parent/16x16/mimetypes/text-x-generic.png", png(16, kGreen));
  write("icons/hicolor/16x16/mimetypes/folder.png", png(16, kWhite));
  // Not a picture: the next size stands in.
  write("icons/Mine/16x16/mimetypes/video-x-generic.png", "not a png");
  write("icons/Mine/32x32/mimetypes/video-x-generic.png", png(32, kBlue));
  const auto finder = icons();
  struct Case {
    FileIconAsk what;
    std::uint32_t side;
    Rgb colour;
  } cases[] = {
      {{FileIconKind::File, "pdf"}, 16, kRed},
      {{FileIconKind::File, "c"}, 16, kGreen},
      {{FileIconKind::Folder, {}}, 16, kWhite},
      {{FileIconKind::File, "odd"}, 32, kBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(finder.icon_names(c.what).front());
    const auto image = finder.icon(c.what, 16);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->side, c.side);
    EXPECT_EQ(colour_at(*image, 0, 0), c.colour);
  }
  EXPECT_FALSE(finder.icon({FileIconKind::File, std::nullopt}, 16));
  EXPECT_FALSE(finder.icon({FileIconKind::File, "pdf"}, 0));
}

// What may stand in the place of one of the desktop's files in the user's own data folder.
enum class Planted : std::uint8_t { Fifo, Device, Folder, Huge, Table };

// Puts `what` at `path`: a FIFO no one writes to, an endless device, a folder, a sparse file of
// gigabytes, or (as the control) a real table of the user's own that takes .zip for itself.
void plant(const fs::path& path, Planted what) {
  fs::create_directories(path.parent_path());
  switch (what) {
    case Planted::Fifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      break;
    case Planted::Device:
      fs::create_symlink("/dev/zero", path);
      break;
    case Planted::Folder:
      fs::create_directory(path);
      break;
    case Planted::Huge: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(::ftruncate(fd, off_t{6} << 30), 0);
      ::close(fd);
      break;
    }
    case Planted::Table:
      jvr_test::write_file(path, path.filename() == "globs2" ? "90:application/x-mine:*.zip\n"
                                 : path.extension() == ".xml"
                                     ? "<mime-type><comment>My zip</comment></mime-type>"
                                     : "application/zip:my-zip-icon\n");
      break;
  }
}

// A FIFO, a device, a folder or a huge file in the place of a MIME table or a type's file in
// the user's folder is passed over for the system's, without waiting on it or reading it
// whole, and told once however often the tables are read; the user's own real table still
// counts.
TEST_F(FileIconsTest, WhatIsNoTableInTheUsersFolderIsPassedOverAndToldOnce) {
  write("mime/globs2", "50:application/pdf:*.pdf\n50:application/zip:*.zip\n");
  write("mime/icons", "application/zip:zip-icon\n");
  write("mime/generic-icons", "application/zip:package-x-generic\n");
  write("mime/application/zip.xml", "<mime-type><comment>ZIP archive</comment></mime-type>");
  struct Kind {
    Planted what;
    const char* says;  // how the refusal names it; none for a real table
  };
  const Kind kinds[] = {{Planted::Fifo, "a FIFO, not a file"},
                        {Planted::Device, "a device, not a file"},
                        {Planted::Folder, "a folder, not a file"},
                        {Planted::Huge, "larger than"},
                        {Planted::Table, nullptr}};
  // The type, its icon names and its type name, as the system's tables give them.
  const std::string system_read =
      "application/zip zip-icon package-x-generic application-x-generic ZIP archive";
  struct Place {
    const char* file;
    const char* mine;  // what is read with the user's real table there
  };
  const Place places[] = {
      {"mime/globs2", "application/x-mine application-x-mine application-x-generic "},
      {"mime/icons",
       "application/zip my-zip-icon package-x-generic application-x-generic ZIP archive"},
      {"mime/generic-icons",
       "application/zip zip-icon my-zip-icon application-x-generic ZIP archive"},
      {"mime/application/zip.xml",
       "application/zip zip-icon package-x-generic application-x-generic My zip"},
  };
  for (const Place& place : places)
    for (const Kind& kind : kinds) {
      jvr_test::TempDir home;
      const fs::path planted = home / place.file;
      SCOPED_TRACE(planted.string() + " " + (kind.says ? kind.says : "a table"));
      ASSERT_NO_FATAL_FAILURE(plant(planted, kind.what));
      const fs::path system = dir_.path();
      const auto answer = jvr_test::answer_in_child([&] {
        std::string out;
        // As the Properties window does: the tables read anew for each file it shows.
        for (int i = 0; i < 2; ++i) {
          const FileIcons finder({.data_dirs = {home.path(), system}, .theme = "Mine"}, decode);
          out = finder.mime_type("zip");
          for (const auto& name : finder.icon_names({FileIconKind::File, "zip"}))
            if (name != "application-zip") out += " " + name;
          out += " " + jvr_platform::win32::type_name(finder, "a.zip", "en");
        }
        for (const auto& told : kiln_os::take_refusals())
          out += "\n" + told;
        return out;
      });
      if (!answer) {
        ADD_FAILURE() << "the tables were not read within the limit";
        continue;
      }
      if (!kind.says) {
        EXPECT_EQ(*answer, place.mine);
        continue;
      }
      EXPECT_EQ(answer->substr(0, answer->find('\n')), system_read);
      const std::string told = answer->substr(std::min(answer->size(), answer->find('\n') + 1));
      EXPECT_TRUE(told.starts_with(planted.string() + " could not be used (" + kind.says)) << told;
      EXPECT_EQ(told.find('\n'), std::string::npos) << "told once: " << told;
    }
}

TEST(FileIconsSystem, TheDesktopsPdfIconAtTheAskedSize) {
  // Needs shared-mime-info and adwaita-icon-theme, as the desktop the program runs on has.
  jvr_test::ScopedEnv data_dirs("XDG_DATA_DIRS", "/usr/share");
  jvr_test::TempDir home;
  jvr_test::ScopedEnv data_home("XDG_DATA_HOME", home.path().c_str());
  const FileIcons finder(jvr_platform::FileIconPlaces::from_environment(), decode);
  EXPECT_EQ(finder.mime_type("pdf"), "application/pdf");
  for (std::uint32_t size : {16u, 32u, 48u}) {
    SCOPED_TRACE(size);
    const auto image = finder.icon({FileIconKind::File, "pdf"}, size);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->side, size);
    EXPECT_TRUE(std::ranges::any_of(image->rgba, [](std::uint8_t b) { return b != 0; }));
  }
  EXPECT_TRUE(finder.icon({FileIconKind::Folder, {}}, 24));
}

}  // namespace
