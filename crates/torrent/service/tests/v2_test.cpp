// Torrents made by libtorrent itself: v2-only ones, whose files sit in a "file tree", and
// hybrid ones, whose v1 list holds padding files.

#include <gtest/gtest.h>

#include <sstream>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/torrent_info.hpp>

#include "jvr_test/temp_dir.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/names.hpp"
#include "jvr_torrent/renames.hpp"
#include "pack.hpp"

namespace {

// Writes the files below root and returns the bencoded torrent. The last part of root becomes the
// torrent's name, and the flags choose the kind: v2_only, or none for a hybrid.
torrent_test::Bytes made_by_libtorrent(const std::filesystem::path& root,
                                       const std::map<std::string, std::string>& files,
                                       lt::create_flags_t flags) {
  // The files must be on disk first: add_files walks the folder, and the hashing step reads their
  // content.
  for (const auto& [path, content] : files)
    torrent_test::write_text(root / path, content);
  lt::file_storage storage;
  lt::add_files(storage, root.string());
  lt::create_torrent made(storage, 16384, flags);
  // Takes the parent folder because the stored paths already begin with root's own name. It has to
  // run before generate, which needs the hashes.
  lt::set_piece_hashes(made, root.parent_path().string());
  torrent_test::Bytes bytes;
  lt::bencode(std::back_inserter(bytes), made.generate());
  return bytes;
}

}  // namespace

TEST(LibtorrentMade, V2OnlyTorrentsAreCheckedThroughTheirFileTree) {
  jvr_test::TempDir dir;
  // One bad name is enough to refuse the torrent, although sub/ok.txt is fine. The error gives the
  // path without the torrent's own name.
  const auto unsafe = made_by_libtorrent(
      dir.path() / "unsafe", {{"CON.txt", "c"}, {"sub/ok.txt", "o"}}, lt::create_torrent::v2_only);
  const auto refused = jvr_torrent::check_bytes(unsafe);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (jvr_torrent::TorrentError{jvr_torrent::TorrentError::UnsafeName{
                                 "CON.txt", jvr_torrent::names::kDevice}}));

  const auto safe = made_by_libtorrent(dir.path() / "safe", {{"sub/a.txt", "aa"}, {"b.txt", "b"}},
                                       lt::create_torrent::v2_only);
  EXPECT_TRUE(jvr_torrent::check_bytes(safe));
  // The id is as long as a v1 hash: the v2 hash cut to 20 bytes.
  lt::error_code error;
  const lt::torrent_info info(lt::span<const char>(reinterpret_cast<const char*>(safe.data()),
                                                   static_cast<std::ptrdiff_t>(safe.size())),
                              error, lt::from_span);
  ASSERT_FALSE(error) << error.message();
  // Makes sure the id can't have come from a v1 hash, so the comparison below really tests the v2
  // one.
  ASSERT_FALSE(info.info_hashes().has_v1());
  const auto hash = jvr_torrent::hash_of(safe);
  ASSERT_TRUE(hash);
  std::ostringstream v2;
  v2 << info.info_hashes().v2;
  // The v2 hash is 32 bytes, printed as 64 hex digits; the first 40 digits are 20 bytes.
  EXPECT_EQ(*hash, v2.str().substr(0, 40));
}

TEST(LibtorrentMade, HybridPaddingFilesAreListedButNeverJudged) {
  jvr_test::TempDir dir;
  // a.bin is longer than one 16384-byte piece, so b.bin has to start at 32768. The gap of 12768
  // bytes is filled by a padding file.
  const auto bytes = made_by_libtorrent(dir.path() / "hybrid",
                                        {{"a.bin", std::string(20000, 'a')}, {"b.bin", "b"}}, {});
  ASSERT_TRUE(jvr_torrent::check_bytes(bytes));
  jvr_torrent::rename_plugin::RenameMap renames;
  const auto files = jvr_torrent::files_from_bytes(bytes, renames);
  ASSERT_TRUE(files) << files.error().debug();
  std::vector<std::string> real;
  std::size_t padding = 0;
  for (const auto& file : *files) {
    if (file.padding) {
      ++padding;
    } else {
      real.push_back(file.path);
    }
  }
  EXPECT_EQ(real, (std::vector<std::string>{"a.bin", "b.bin"}));
  // A lower bound, since the gap after a.bin needs one and any further padding is libtorrent's
  // choice.
  EXPECT_GE(padding, 1u);

  // Same sizes, so padding is present again, but now a real file has a bad name. Skipping padding
  // must not skip its neighbours.
  const auto unsafe = made_by_libtorrent(dir.path() / "dotted",
                                         {{"a.", std::string(20000, 'a')}, {"b.bin", "b"}}, {});
  const auto refused = jvr_torrent::check_bytes(unsafe);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (jvr_torrent::TorrentError{jvr_torrent::TorrentError::UnsafeName{
                                 "a.", jvr_torrent::names::kTrailingDot}}));
}
