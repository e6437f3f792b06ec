/*
 * Tests the torrent records: reading ids, wording errors, recognising magnet links, loading
 * .torrent files and working out where a torrent's files lie on disk. Pure functions are driven by
 * tables, and the tests that need real files each make their own temporary folder, so no test
 * depends on another.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "jvr_test/temp_dir.hpp"
#include "jvr_torrent/id.hpp"
#include "jvr_torrent/meta.hpp"
#include "jvr_torrent/names.hpp"
#include "jvr_torrent/source.hpp"

using jvr_torrent::TorrentError;

// An id is either a session index or a hash of 40 hexadecimal digits. An index may have one
// leading "+", but no minus, space or second "+". 18446744073709551615 is the largest 64-bit
// value, so one more must fail and not wrap round to 0.
TEST(TorrentIds, HashesAndSessionIndexes) {
  using jvr_torrent::SessionIndex;
  // The last two rows have the length of a hash, so it is the digits "g" and "z" that refuse them.
  struct Case {
    std::string text;
    std::optional<jvr_torrent::TorrentRef> ref;
  } const cases[] = {
      {"+7", SessionIndex{7}},
      {"0", SessionIndex{0}},
      {"18446744073709551615", SessionIndex{18446744073709551615ull}},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-5", std::nullopt},
      {"7a", std::nullopt},
      {" 7", std::nullopt},
      {"++7", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {std::string(39, 'a') + "g", std::nullopt},
      {std::string(40, 'z'), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = jvr_torrent::id(c.text);
    if (c.ref) {
      // ASSERT ends the test on failure, because the next line dereferences the result and that is
      // undefined when it holds an error.
      ASSERT_TRUE(got) << got.error().debug();
      EXPECT_EQ(*got, *c.ref);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), TorrentError{TorrentError::Unknown{}});
    }
  }
  // Two digits make one byte, in either case. Counting from 0, characters 14 and 15 are "ef" and
  // give bytes[7]; characters 16 and 17 are the upper-case "AB" and give bytes[8].
  const auto hash = jvr_torrent::id("0123456789abcdefABCDEF0123456789abcdef01");
  ASSERT_TRUE(hash);
  const auto& bytes = std::get<jvr_torrent::InfoHash>(*hash).bytes;
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[7], 0xef);
  EXPECT_EQ(bytes[8], 0xab);
  EXPECT_EQ(bytes[19], 0x01);
}

TEST(TorrentErrors, DisplayAndDebugForms) {
  // In the control-byte row the literals are split after \x01 because a hex escape takes in every
  // hex digit that follows, and the "b" would become part of it.
  struct Case {
    TorrentError error;
    std::string text;
    std::string debug;
  } const cases[] = {
      {TorrentError::NotATorrent{}, "this is not a magnet link or a .torrent file", "NotATorrent"},
      {TorrentError::UnsafeName{"Sub/Part:1.ext", jvr_torrent::names::kWindowsChar},
       "this torrent has a file name that isn't safe to write here: Sub/Part:1.ext (a character "
       "Windows doesn't allow in a name)",
       "UnsafeName { path: \"Sub/Part:1.ext\", why: \"a character Windows doesn't allow in a "
       "name\" }"},
      {TorrentError::UnsafeName{"a\x01"
                                "b\x1b[2J.txt",
                                jvr_torrent::names::kWindowsChar},
       "this torrent has a file name that isn't safe to write here: a\\x01b\\x1b[2J.txt (a "
       "character Windows doesn't allow in a name)",
       "UnsafeName { path: \"a\x01"
       "b\x1b[2J.txt\", why: \"a character Windows doesn't allow in a "
       "name\" }"},
      {TorrentError::MetadataTimeout{}, "no peer sent the torrent's file list in time",
       "MetadataTimeout"},
      {TorrentError::Unknown{}, "this torrent is not in the list", "Unknown"},
      {jvr_torrent::engine("invalid piece length"), "invalid piece length",
       "Engine(\"invalid piece length\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.debug);
    EXPECT_EQ(c.error.text(), c.text);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

// The prefix matches in any ASCII case, and only the outer spaces are removed from the stored
// link. The hash isn't checked at this point: "ABC" is too short for one, yet the link is
// accepted.
TEST(TorrentSources, MagnetLinksAreTrimmedAndKeepTheirCase) {
  const auto magnet = jvr_torrent::Source::magnet(" MAGNET:?xt=urn:btih:ABC ");
  ASSERT_TRUE(magnet);
  EXPECT_EQ(magnet->get_if<jvr_torrent::Source::Magnet>()->link, "MAGNET:?xt=urn:btih:ABC");
  // The first two lack the question mark that belongs to the required prefix.
  for (const char* text : {"magnet:", "magnet:x", " http://a/b.torrent", ""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(jvr_torrent::Source::magnet(text));
  }
}

// Tests the limit from both sides: exactly kMaxTorrentFile bytes come back in full, and one byte
// more is an error rather than a shortened result.
TEST(TorrentSources, ReadsFilesUpToTheSizeOfATorrent) {
  jvr_test::TempDir dir;
  const auto write = [&](const char* name, std::uint64_t size) {
    const auto path = dir.path() / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read.
    std::ofstream(path, std::ios::binary) << std::string(size, 'd');
    return path;
  };
  const auto exact = jvr_torrent::read_file(write("exact.torrent", jvr_torrent::kMaxTorrentFile));
  ASSERT_TRUE(exact) << exact.error().message;
  EXPECT_EQ(exact->size(), jvr_torrent::kMaxTorrentFile);
  EXPECT_EQ(exact->back(), 'd');

  const auto over = jvr_torrent::read_file(write("over.torrent", jvr_torrent::kMaxTorrentFile + 1));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "larger than a .torrent file can be");

  const auto missing = jvr_torrent::read_file(dir.path() / "missing.torrent");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(std::errc::no_such_file_or_directory));
}

// Only a torrent with more than one real file gets a folder. Forbidden characters become
// underscores, outer spaces and final dots are cut, and a name that is still unusable gives way to
// the hash.
TEST(TorrentMeta, FolderOfAMultiFileTorrentIsItsCleanedNameOrItsHash) {
  const std::string hash = "0123456789abcdef0123456789abcdef01234567";
  const std::vector<jvr_torrent::FileEntry> two = {{"a", 1, false}, {"b", 1, false}};
  // The padding file doesn't count, so this is a single-file torrent. It goes straight into the
  // save folder, where even the name "CON" does no harm.
  const std::vector<jvr_torrent::FileEntry> one = {{"a", 1, false}, {".pad/0", 1, true}};
  struct Case {
    std::string name;
    std::vector<jvr_torrent::FileEntry> files;
    std::string folder;  // below the save folder; empty for the save folder itself
  } const cases[] = {
      {"Album", two, "Album"},
      {"a:b/c\\d\te", two, "a_b_c_d_e"},
      {"  ..  ", two, hash},
      {"name .", two, hash},
      {"CON", two, hash},
      {"nul.tar", two, hash},
      {" Trimmed.. ", two, "Trimmed"},
      {"", two, hash},
      {"Album", one, ""},
      {"CON", one, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_torrent::Meta meta{c.name, hash, c.files, {}, {}, 16384};
    // Appending an empty path would give "/save/", which doesn't equal "/save", so that case is
    // built separately.
    EXPECT_EQ(meta.folder_in("/save"), c.folder.empty()
                                           ? std::filesystem::path("/save")
                                           : "/save" / std::filesystem::path(c.folder));
  }
}

TEST(TorrentMeta, ExistingFilesAreListedInTorrentOrder) {
  jvr_test::TempDir dir;
  jvr_torrent::Meta meta{
      "Album",
      "h",
      {{"b.txt", 1, false}, {".pad/0", 1, true}, {"sub/a.txt", 1, false}, {"c.txt", 1, false}},
      {},
      {},
      16384};
  // Makes a.txt itself a directory: whatever stands at a listed path counts as existing. It also
  // creates Album, which the stream below needs.
  std::filesystem::create_directories(dir.path() / "Album/sub/a.txt");
  std::ofstream(dir.path() / "Album/b.txt") << "x";
  // The padding file is put on disk so that its absence from the result can only come from its
  // flag. "c.txt" is never created and covers the missing case.
  std::filesystem::create_directories(dir.path() / "Album/.pad");
  std::ofstream(dir.path() / "Album/.pad/0") << "x";
  const std::vector<std::filesystem::path> want = {dir.path() / "Album/b.txt",
                                                   dir.path() / "Album/sub/a.txt"};
  EXPECT_EQ(meta.existing_in(dir.path()), want);
}
