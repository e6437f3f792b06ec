/*
 * Checks what is read out of .torrent bytes: whether they are accepted, and their files, info
 * hash, trackers and magnet link. The torrents come from mktorrent, from bencoding written out by
 * hand where a packer would not produce the shape, and from a python3 script that writes keys out
 * of order. The functions under test take the bytes themselves, so a changed torrent can be passed
 * on from one to the next. Renames are kept apart from the bytes, in a map that also writes to a
 * session folder.
 */
#include "jvr_torrent/metainfo.hpp"

#include <gtest/gtest.h>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_torrent/names.hpp"
#include "jvr_torrent/renames.hpp"
#include "jvr_torrent/trackers.hpp"
#include "pack.hpp"

namespace names = jvr_torrent::names;
using jvr_torrent::TorrentError;

// Each folder but the last has one name that gets the whole torrent refused, beside a harmless
// one. The last holds names that merely resemble reserved ones, such as COM10 and xcon, and has to
// pass.
TEST(TorrentFiles, PackedFoldersAreJudgedByTheNamesTheyCarry) {
  jvr_test::TempDir dir;
  struct Case {
    const char* folder;
    std::map<std::string, std::string> files;
    std::optional<std::string_view> why;
    // The path the error must carry. For a clash it is the second of the two, docs/read.TXT.
    std::string path;
  } const cases[] = {
      {"device", {{"CON.txt", "c"}, {"ok.txt", "o"}}, names::kDevice, "CON.txt"},
      {"clash",
       {{"Docs/Read.txt", "1"}, {"docs/read.TXT", "2"}},
       names::kCaseClash,
       "docs/read.TXT"},
      {"dot", {{"a.", "a"}, {"b", "b"}}, names::kTrailingDot, "a."},
      {"colon", {{"Part:1.ext", "p"}, {"q", "q"}}, names::kWindowsChar, "Part:1.ext"},
      // libtorrent would clean this name; the check sees it as the torrent writes it.
      {"backslash", {{"a\\b.txt", "b"}, {"c", "c"}}, names::kSeparator, "a\\b.txt"},
      {"accepted",
       {{"COM10", "1"}, {"xcon", "2"}, {"CLOCK$", "3"}, {"sub/CONSOLE.txt", "4"}},
       std::nullopt,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const auto bytes = torrent_test::pack_folder(dir.path() / c.folder, c.files);
    const auto checked = jvr_torrent::check_bytes(bytes);
    if (!c.why) {
      // The streamed text is evaluated only when the check fails, so error() is not called on a
      // result that holds a value.
      EXPECT_TRUE(checked) << checked.error().debug();
      continue;
    }
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), (TorrentError{TorrentError::UnsafeName{c.path, *c.why}}))
        << checked.error().debug();
  }
}

TEST(TorrentFiles, BytesThatAreNoTorrentOrDoNotValidate) {
  const auto text = [](std::string_view s) { return torrent_test::Bytes(s.begin(), s.end()); };
  // The first text is no bencoding at all. The second, i42e, is valid bencoding but a number where
  // a torrent needs a dictionary. Both count as the same error.
  EXPECT_EQ(jvr_torrent::check_bytes(text("<html>not a torrent</html>")).error(),
            TorrentError{TorrentError::NotATorrent{}});
  EXPECT_EQ(jvr_torrent::check_bytes(text("i42e")).error(),
            TorrentError{TorrentError::NotATorrent{}});
  // This one is a dictionary with an info part, so it gets further, but info holds nothing except
  // a name. The error is then of the Engine kind and must carry a text.
  const auto invalid = jvr_torrent::check_bytes(text("d4:infod4:name1:xee"));
  ASSERT_FALSE(invalid);
  const auto* engine = invalid.error().get_if<TorrentError::Engine>();
  ASSERT_NE(engine, nullptr) << invalid.error().debug();
  EXPECT_FALSE(engine->text.empty());
  EXPECT_FALSE(jvr_torrent::magnet_link(text("d4:infod4:name1:xee")));
}

TEST(TorrentFiles, PartsOfTheFileListThatAreNoStringsNameNothing) {
  // libtorrent takes this torrent: its file list holds a text beside the files, and a path
  // holds a number. The names checked are the path's texts.
  const std::string bytes =
      "d4:infod5:filesld6:lengthi10e4:pathl1:a5:b.txtee6:length"
      "d6:lengthi1e4:pathl2:.{i-1e4:evileee4:name6:folder"
      "12:piece lengthi16384e6:pieces20:" +
      std::string(20, '\x02') + "ee";
  // The sizes fit, so the odd parts are what is tested: 10 + 1 bytes need one piece of 16384,
  // hence one 20-byte hash. The names looked at are "a", "b.txt", ".{" and "evil"; the text
  // "length" between the two files and the number -1 in the path are passed over.
  const auto checked = jvr_torrent::check_bytes(torrent_test::Bytes(bytes.begin(), bytes.end()));
  EXPECT_TRUE(checked) << checked.error().debug();
}

namespace {

// Keys out of order, one tracker on this computer and one tier on the local network.
constexpr const char* kBencoder = R"(
import hashlib, sys

class D(list):
    """A dictionary as pairs, written in the order given."""

def enc(v):
    if isinstance(v, D):
        return b"d" + b"".join(enc(k) + enc(x) for k, x in v) + b"e"
    if isinstance(v, int):
        return b"i%de" % v
    if isinstance(v, bytes):
        return b"%d:" % len(v) + v
    if isinstance(v, str):
        return enc(v.encode())
    return b"l" + b"".join(enc(x) for x in v) + b"e"

data = b"abc"
info = enc(D([("name", "My File.iso"), ("piece length", 16384), ("length", len(data)),
            ("pieces", hashlib.sha1(data).digest())]))
torrent = (b"d" + enc("info") + info + enc("comment") + enc("keys out of order")
           + enc("announce") + enc("http://127.0.0.1:6969/announce")
           + enc("announce-list") + enc([["udp://10.1.2.3:80", "udp://tracker:6969/announce"],
                                          ["udp://10.1.2.3:80"]]) + b"e")
open(sys.argv[1], "wb").write(torrent)
print(hashlib.sha1(info).hexdigest())
)";

}  // namespace

TEST(TorrentFiles, FilteredTorrentKeepsItsInfoHash) {
  jvr_test::TempDir dir;
  const auto path = dir.path() / "made.torrent";
  // The script prints the SHA-1 of the info part exactly as it wrote it, which gives a hash worked
  // out apart from the library. The cut drops the newline that print adds.
  const std::string printed = torrent_test::run_python(dir.path(), kBencoder, {path.string()});
  const std::string hash = printed.substr(0, printed.find('\n'));
  const auto bytes = torrent_test::read_bytes(path);
  ASSERT_EQ(jvr_torrent::hash_of(bytes), hash);

  const auto filtered = jvr_torrent::trackers::filter_torrent(bytes, false);
  ASSERT_TRUE(filtered);
  EXPECT_EQ(jvr_torrent::trackers::listed(*filtered),
            (std::vector<std::string>{"udp://tracker:6969/announce"}));
  for (const auto& tracker : jvr_torrent::trackers::listed(*filtered)) {
    EXPECT_TRUE(jvr_torrent::trackers::allowed(tracker, false)) << tracker;
  }
  // The script writes name before length inside info. Sorting those keys while writing the torrent
  // again would change the bytes and so the hash; the filter has to carry info over untouched.
  EXPECT_EQ(jvr_torrent::hash_of(*filtered), hash);
  EXPECT_TRUE(jvr_torrent::check_bytes(*filtered));

  // The link names the torrent in form encoding and every tracker it lists.
  EXPECT_EQ(
      jvr_torrent::magnet_link(*filtered),
      "magnet:?xt=urn:btih:" + hash + "&dn=My+File.iso&tr=udp%3A%2F%2Ftracker%3A6969%2Fannounce");
}

TEST(TorrentFiles, FileListsHaveTheirPathsBelowTheTorrentsFolderAndRenamesApplied) {
  jvr_test::TempDir dir;
  jvr_torrent::rename_plugin::RenameMap renames;
  const auto many =
      torrent_test::pack_folder(dir.path() / "Album", {{"cd1/a.flac", "aa"}, {"b.txt", "b"}});
  // Paths leave out the torrent's own folder, so Album appears in none of them. The number beside
  // each path is the file's size in bytes.
  const auto files = jvr_torrent::files_from_bytes(many, renames);
  ASSERT_TRUE(files) << files.error().debug();
  EXPECT_EQ(*files,
            (std::vector<jvr_torrent::FileEntry>{{"b.txt", 1, false}, {"cd1/a.flac", 2, false}}));

  const auto single_dir = dir.path() / "single";
  torrent_test::write_text(single_dir / "Movie.mkv", "movie");
  // pack_folder() packs folders, so the torrent made from one bare file is packed here.
  jvr_test::Child packer(JVR_MKTORRENT,
                         {"-a", "http://t.example/a", "-o", (dir.path() / "movie.torrent").string(),
                          (single_dir / "Movie.mkv").string()});
  packer.read_all();
  ASSERT_EQ(packer.wait(), 0);
  const auto movie = torrent_test::read_bytes(dir.path() / "movie.torrent");
  // A torrent of one file has a path that can be renamed; one of several files gives nothing.
  EXPECT_EQ(jvr_torrent::rename_plugin::original_single_file_path(movie), "Movie.mkv");
  EXPECT_FALSE(jvr_torrent::rename_plugin::original_single_file_path(many));

  const auto hash = *jvr_torrent::hash_of(movie);
  const auto session = dir.path() / "session";
  // The name is tidied as it is remembered: the outer spaces go and the backslash becomes a slash,
  // so the file list shows Films/Movie 2024.mkv.
  renames.remember(session, hash, " Films\\Movie 2024.mkv ");
  const auto renamed = jvr_torrent::files_from_bytes(movie, renames);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(*renamed, (std::vector<jvr_torrent::FileEntry>{{"Films/Movie 2024.mkv", 5, false}}));
  // Reads the map back from the session folder, which shows that the rename was written out and
  // not just held in memory.
  EXPECT_EQ(jvr_torrent::rename_plugin::load_disk_map(session),
            (jvr_torrent::rename_plugin::DiskMap{{hash, "Films/Movie 2024.mkv"}}));
  // A rename remembered for a torrent of several files is never applied.
  renames.remember(session, *jvr_torrent::hash_of(many), "x.txt");
  // Compared with the list read before any rename was remembered.
  EXPECT_EQ(jvr_torrent::files_from_bytes(many, renames), files);
}
