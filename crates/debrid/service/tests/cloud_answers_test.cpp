// The services' cloud-torrent answers as the common records, and the paths the job writes.

#include <gtest/gtest.h>

#include "jvr_debrid/torrent_answers.hpp"

namespace jvr_debrid::torrents {
namespace {

using F = ServiceFault;

AdMagnet magnet(std::int64_t code, std::string word, std::uint64_t size, std::uint64_t got) {
  AdMagnet m;
  m.status_code = code;
  m.status = std::move(word);
  m.size = size;
  m.downloaded = got;
  return m;
}

// The number decides the status and the word only describes it. No status at all means the magnet
// is ready and its files can be asked for.
TEST(AllDebridMagnets, StateNumbersBecomeStatuses) {
  struct Case {
    AdMagnet magnet;
    std::optional<Status> want;
  };
  // 250 of 1000 bytes gives 0.25, while a size of 0 gives no progress rather than a division by
  // zero. For failures without a fault of their own the service's word is used, or "error" and the
  // number when the word is empty, as for 9 and -3.
  const std::vector<Case> cases = {
      {magnet(1, "Downloading", 1000, 250), Status(Status::Working{"downloading", 0.25f})},
      {magnet(0, "In Queue", 0, 0), Status(Status::Working{"in queue", std::nullopt})},
      {magnet(4, "Ready", 10, 10), std::nullopt},
      {magnet(11, "", 0, 0), Status(Status::Failed{F::FileUnavailable{}})},
      {magnet(15, "", 0, 0), Status(Status::Failed{F::TorrentUnavailable{}})},
      {magnet(7, "Upload fail", 0, 0), Status(Status::Failed{F::Other{"Upload fail"}})},
      {magnet(9, "", 0, 0), Status(Status::Failed{F::Other{"error 9"}})},
      {magnet(-3, "", 0, 0), Status(Status::Failed{F::Other{"error -3"}})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ad_status(c.magnet), c.want) << c.magnet.status_code;
}

TEST(AllDebridMagnets, TreesFlattenDepthFirst) {
  // Nodes with neither a link nor entries, like "empty" and "nulled", yield no file. A node with a
  // link is a file even if it also has entries, so "ignored" does not appear.
  const auto nodes = answer::read_body<std::vector<AdNode>>(R"([
      {"n": "A", "e": [{"n": "x", "s": 1, "l": "https://ad.test/x"},
                       {"n": "B", "e": [{"n": "y", "s": 2, "l": "https://ad.test/y"}]}]},
      {"n": "empty"},
      {"n": "nulled", "l": null, "e": []},
      {"n": "z", "s": 3, "l": "https://ad.test/z", "e": [{"n": "ignored", "l": ""}]}])");
  ASSERT_TRUE(nodes) << nodes.error();
  std::vector<RemoteFile> out;
  // The empty prefix marks the top level; folders below add their name and a slash.
  ad_flatten(*nodes, "", out);
  const std::vector<RemoteFile> want = {{"A/x", 1, "https://ad.test/x"},
                                        {"A/B/y", 2, "https://ad.test/y"},
                                        {"z", 3, "https://ad.test/z"}};
  EXPECT_EQ(out, want);
}

// Links carry no names, so they are matched by order with the selected files: the skipped file
// takes no link, and the second link belongs to b.srt.
TEST(RealDebridInfo, WordsAndSelectedFiles) {
  auto info = answer::read_body<RdInfo>(R"({"filename": "Show", "status": "downloaded",
      "files": [{"path": "/Show/a.mkv", "bytes": 5, "selected": 1},
                {"path": "/Show/skip.txt", "bytes": 1, "selected": 0},
                {"path": "/Show/b.srt", "bytes": 7, "selected": 1}],
      "links": ["https://rd.test/1", "https://rd.test/2"]})");
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(rd_status(*info), Status(Status::Ready{"Show",
                                                   {{"/Show/a.mkv", 5, "https://rd.test/1"},
                                                    {"/Show/b.srt", 7, "https://rd.test/2"}}}));
  // With one link for two selected files no pairing is possible. The link is kept as a single file
  // without path or size instead of being given to the wrong one.
  info->links.pop_back();
  EXPECT_EQ(rd_status(*info), Status(Status::Ready{"Show", {{"", 0, "https://rd.test/1"}}}));
  // Underscores become spaces for display, and 12.5 percent becomes the fraction 0.125.
  info->status = "magnet_conversion_step";
  info->progress = 12.5;
  EXPECT_EQ(rd_status(*info), Status(Status::Working{"magnet conversion step", 0.125f}));
  info->status = "virus";
  EXPECT_EQ(rd_status(*info), Status(Status::Failed{F::FileRefused{}}));
  // In any other spelling the word is unknown, and an unknown word counts as still working, not as
  // ready or failed.
  info->status = "Downloaded";  // words compare with case
  EXPECT_TRUE(rd_status(*info).get_if<Status::Working>());
}

// A failed transfer is explained by its message, or by the status word when there is none. The
// message left set for "seeding" shows that it matters only with an error.
TEST(PremiumizeTransfers, WordsAndMessages) {
  PmTransfer t;
  t.status = "error";
  EXPECT_EQ(pm_working(t), Status(Status::Failed{F::Other{"error"}}));
  t.message = "tracker gone";
  EXPECT_EQ(pm_working(t), Status(Status::Failed{F::Other{"tracker gone"}}));
  t.status = "seeding";
  EXPECT_EQ(pm_working(t), std::nullopt);
  t.status = "running";
  // Already a fraction here, unlike Real-Debrid's percentage, so it is passed on unscaled.
  t.progress = 0.5;
  EXPECT_EQ(pm_working(t), Status(Status::Working{"running", 0.5f}));
}

TEST(SafePaths, OnlyPlainNamesBelowTheFolder) {
  // Backslashes separate like slashes, each piece is trimmed, and empty or "." pieces vanish, so "
  // a / . / b " becomes "a/b". A ".." anywhere refuses the whole path, even in the middle, and so
  // does a path with no piece left.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Show/a.mkv", "Show/a.mkv"}, {"Show\\sub\\b.srt", "Show/sub/b.srt"},
      {" a / . / b ", "a/b"},       {"//a", "a"},
      {"../x", std::nullopt},       {"a/../../x", std::nullopt},
      {"///", std::nullopt},        {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    const auto got = safe_path(text);
    if (!want) {
      EXPECT_FALSE(got) << text;
    } else {
      ASSERT_TRUE(got) << text;
      // The generic form uses forward slashes on every platform.
      EXPECT_EQ(got->generic_string(), *want) << text;
    }
  }
}

// With the last argument true, "../x" is cut to its last piece. With false, a first folder equal
// to the torrent's name is dropped, since the job makes that folder itself; the name is trimmed
// before comparing. Other folders stay.
TEST(SafePaths, RelativeToTheTorrentsFolder) {
  EXPECT_EQ(relative_of("../x", "T", true), "x");
  EXPECT_EQ(relative_of("/Show/a.mkv", "Show", false), "a.mkv");
  EXPECT_EQ(relative_of("Show/sub/b.srt", " Show ", false), "sub/b.srt");
  EXPECT_EQ(relative_of("a.mkv", "Show", false), "a.mkv");
  EXPECT_EQ(relative_of("Other/a.mkv", "Show", false), "Other/a.mkv");
}

}  // namespace
}  // namespace jvr_debrid::torrents
