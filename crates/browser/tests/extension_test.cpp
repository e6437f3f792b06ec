/*
 * Tests the record of browsers in which the extension was seen, and the store page address built
 * from an extension id. The record is a text file with one line for each browser, name and version
 * parted by a tab. Parsing is tested on plain strings; the fixture's tests go through a real file
 * in a temporary folder, marking browsers and then reading back both the raw text and the parsed
 * entries. They also cover what becomes of a file that cannot be read or is no regular file.
 */
#include "jvr_browser/extension.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "jvr_test/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_browser::extension::SeenBrowser;
using jvr_test::TempDir;
namespace ext = jvr_browser::extension;

// The first tab parts name from version and later tabs stay in the version, so " Zen Browser \t
// a\tb " keeps its blanks and gives the version " a\tb ". A line without a tab is a name with an
// empty version, and a line of nothing but white space gives no entry.
TEST(ExtensionSeen, ParseLines) {
  struct Case {
    const char* text;
    std::vector<SeenBrowser> entries;
  } cases[] = {
      {"", {}},
      {"Google Chrome\t1.2.3\n", {{"Google Chrome", "1.2.3"}}},
      {"Brave\t1.0\r\nFloorp\t2.0", {{"Brave", "1.0"}, {"Floorp", "2.0"}}},
      {"Opera\n", {{"Opera", ""}}},
      {"Opera\t\n", {{"Opera", ""}}},
      {"\n  \n\t\r\nVivaldi\t3\n\n", {{"Vivaldi", "3"}}},
      {" Zen Browser \t a\tb \n", {{" Zen Browser ", " a\tb "}}},
      {"Edge\t1\r", {{"Edge", "1\r"}}},  // only a "\r" before "\n" is a line end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ext::parse_seen(c.text), c.entries);
  }
}

// The data folder is not created here: the first mark must make it, and a test that puts something
// in the file's place creates it beforehand. GoogleTest builds a new fixture for each test, so no
// record carries over.
class ExtensionSeenFile : public ::testing::Test {
 protected:
  fs::path folder() const { return dir_ / "data"; }
  fs::path file() const { return folder() / "extension-seen"; }
  std::string text() const { return jvr_test::read_file(file()); }
  void mark(std::string_view browser, std::string_view version) {
    ext::detail::mark_seen_in(folder(), browser, version);
  }

  TempDir dir_;
};

TEST_F(ExtensionSeenFile, RecordsEachBrowserOnceMostRecentLast) {
  EXPECT_FALSE(ext::detail::seen_in(folder()));
  EXPECT_TRUE(ext::detail::seen_browsers_in(folder()).empty());

  mark("Google Chrome", "1.0");
  EXPECT_TRUE(ext::detail::seen_in(folder()));
  EXPECT_EQ(text(), "Google Chrome\t1.0\n");

  mark("Mozilla Firefox", "");
  mark("Google Chrome", "1.1");
  // A new version replaces the browser's old line and moves it to the end. An empty version still
  // gets its tab.
  EXPECT_EQ(text(), "Mozilla Firefox\t\nGoogle Chrome\t1.1\n");
  EXPECT_EQ(ext::detail::seen_browsers_in(folder()),
            (std::vector<SeenBrowser>{{"Mozilla Firefox", ""}, {"Google Chrome", "1.1"}}));
}

TEST_F(ExtensionSeenFile, KnownPairAndEmptyNameLeaveAReadableFileAlone) {
  fs::create_directories(folder());
  // Line ends the writer would not produce show whether the file was written again.
  jvr_test::write_file(file(), "Brave\t2\r\n\r\nOpera\t5\r\n");
  mark("Brave", "2");
  // Neither call writes: the pair is already known, though Brave is not the last line, and a
  // browser without a name is not added to a readable record.
  mark("", "9");
  EXPECT_EQ(text(), "Brave\t2\r\n\r\nOpera\t5\r\n");
  // A changed version does write, and the whole file comes out anew, without the "\r"s and the
  // blank line.
  mark("Opera", "6");
  EXPECT_EQ(text(), "Brave\t2\nOpera\t6\n");
}

TEST_F(ExtensionSeenFile, UnreadableFileStartsAfresh) {
  fs::create_directories(folder());
  jvr_test::write_file(file(), "Brave\t\xff\n");
  EXPECT_TRUE(ext::detail::seen_browsers_in(folder()).empty());
  // Being seen depends on the file being there, not on its content, so a damaged record still
  // counts.
  EXPECT_TRUE(ext::detail::seen_in(folder()));
  // Without a readable file even an unnamed browser is recorded.
  mark("", "1");
  EXPECT_EQ(text(), "\t1\n");
}

// Reading alone must already move the odd thing to "extension-seen.bad", and recording must do the
// same and then write a regular file.
TEST_F(ExtensionSeenFile, WhatIsNoFileInItsPlaceIsSetAsideAtOnceAndANewRecordWritten) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    fs::file_type kept;
  } cases[] = {
      // Opened to read, a FIFO without a writer would wait for ever.
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       fs::file_type::fifo},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, fs::file_type::directory},
      // A device that never ends, through a link in the file's place.
      {"a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       fs::file_type::symlink},
  };
  const fs::path aside = folder() / "extension-seen.bad";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder());
    fs::create_directories(folder());
    c.make(file());
    EXPECT_TRUE(ext::detail::seen_browsers_in(folder()).empty());
    // symlink_status looks at the link itself; a plain exists would follow it to the device.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file())));
    EXPECT_EQ(fs::symlink_status(aside).type(), c.kept);
    // The same again, found while a browser is recorded.
    fs::remove_all(aside);
    // The name set aside was cleared just before, so the check below can pass only if recording
    // moved this second one as well.
    c.make(file());
    mark("Brave", "2");
    EXPECT_EQ(text(), "Brave\t2\n");
    EXPECT_EQ(fs::symlink_status(aside).type(), c.kept);
  }
}

TEST_F(ExtensionSeenFile, SeparatorsInTheVersionCannotAddRecords) {
  mark("Google Chrome", "1.0\nFake Browser\t6.6");
  mark("Edge\tx", "2");
  EXPECT_EQ(ext::detail::seen_browsers_in(folder()),
            (std::vector<SeenBrowser>{{"Google Chrome", "1.0 Fake Browser 6.6"}, {"Edge x", "2"}}));
  // The cleaned text is what gets compared with the record. If the raw version were compared, it
  // would look new and Google Chrome would move behind "Edge x".
  mark("Google Chrome", "1.0\nFake Browser\t6.6");
  EXPECT_EQ(text(), "Google Chrome\t1.0 Fake Browser 6.6\nEdge x\t2\n");
}

// A Chromium id has 32 letters from a to p. The refused rows each break one rule: a final q, only
// 31 letters, upper case, and nothing at all.
TEST(ExtensionStorePage, OnlyForAWellFormedChromiumId) {
  struct Case {
    const char* id;
    bool page;
  } cases[] = {
      {"abcdefghijklmnopabcdefghijklmnop", true},
      {"abcdefghijklmnopabcdefghijklmnoq", false},
      {"abcdefghijklmnopabcdefghijklmno", false},
      {"ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto page = ext::detail::store_page_for(c.id);
    EXPECT_EQ(page.has_value(), c.page);
    // A failed EXPECT does not end the test, so the value is read only when there is one.
    if (page) {
      EXPECT_EQ(*page, std::string(ext::kStoreDetailPage) + c.id);
    }
  }
}

}  // namespace
