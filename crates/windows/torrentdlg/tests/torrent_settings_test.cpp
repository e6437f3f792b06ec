// The Torrent settings window's boxes as its choice reads them, and what writing a choice into
// the settings leaves for the controller to do.
#include <gtest/gtest.h>

#include "skerrydownloadmanager/torrentdlg/settings.hpp"

namespace {

using namespace skerrydownloadmanager;
using namespace skerrydownloadmanager::torrentdlg;

// Each text goes through all four parsers to show where they part: "70000" is too large for a port
// but stands as an upload limit and as minutes, and as a ratio it is capped. "+2" is a number to
// parse_number, while from_chars refuses the plus and the ratio falls back to 200.
TEST(TorrentSettings, BoxesReadAsTheirFallbacksSay) {
  struct Case {
    std::string_view text;
    std::uint16_t port;
    std::uint64_t upload;
    std::uint32_t ratio, minutes;
  };
  for (const Case& c : std::vector<Case>{
           {"", 0, 1, 200, 1},
           {"0", 0, 1, 200, 1},
           {"1,25", 0, 1, 125, 1},
           {"6881", 6881, 6881, 688100, 6881},
           {"70000", 0, 70000, 1'000'000, 70000},
           {"0.001", 0, 1, 1, 1},
           {"99999", 0, 99999, 1'000'000, 99999},
           {"+2", 2, 2, 200, 2},
           {"abc", 0, 1, 200, 1},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(port_of(c.text), c.port);
    EXPECT_EQ(upload_of(c.text), c.upload);
    EXPECT_EQ(ratio_of(c.text), c.ratio);
    EXPECT_EQ(minutes_of(c.text), c.minutes);
  }
  EXPECT_EQ(ratio_text(200), "2");
  EXPECT_EQ(ratio_text(150), "1.5");
  EXPECT_EQ(ratio_text(0), "0.01");
}

TEST(TorrentSettings, SharingIsAppliedAgainOnlyWhenItsRulesOrItsSwitchChange) {
  struct Case {
    const char* what;
    bool keep_before;
    std::uint32_t ratio_before;
    TorrentChoice choice;
    std::optional<bool> share;
  };
  settings::Settings base = settings::Settings::defaults();
  // The ratio limit has to be on, or a changed ratio would compare equal and report nothing.
  base.torrent_stop_ratio_on = true;
  // Decided as false, which matches the unticked box, so no case reports a handler.
  base.torrent_handler = false;
  const TorrentSettings shown = [&] {
    settings::Settings s = base;
    s.torrent_keep_sharing = true;
    s.torrent_stop_ratio = 150;
    return TorrentSettings::make(s);
  }();
  // Comes through make and choice, so 150 also has to survive the trip through "1.5".
  TorrentChoice same = shown.choice();
  TorrentChoice ratio = same;
  ratio.ratio = 200;
  TorrentChoice off = same;
  off.keep_sharing = false;
  TorrentChoice zero = same;
  // A stored 0 and a chosen 1 both mean a ratio of 0.01, so nothing is reported.
  zero.ratio = 1;
  for (const Case& c : std::vector<Case>{
           {"nothing changed", true, 150, same, std::nullopt},
           {"the ratio changed", true, 150, ratio, true},
           {"sharing turned off", true, 150, off, false},
           {"sharing turned on", false, 150, same, true},
           {"0 counts as 1", true, 0, zero, std::nullopt},
       }) {
    SCOPED_TRACE(c.what);
    settings::Settings s = base;
    s.torrent_keep_sharing = c.keep_before;
    s.torrent_stop_ratio = c.ratio_before;
    const Applied applied = apply_choice(s, c.choice);
    EXPECT_EQ(applied.share, c.share);
    // Checks that no value is present, not that the value is false.
    EXPECT_FALSE(applied.handler);
    EXPECT_EQ(s.torrent_keep_sharing, c.choice.keep_sharing);
  }
}

TEST(TorrentSettings, AnUndecidedHandlerIsStoredAndTheAddressTrimmed) {
  settings::Settings s = settings::Settings::defaults();
  s.torrent_handler.reset();
  TorrentChoice c = TorrentSettings::make(s).choice();
  c.blocklist = "  https://lists.example/p2p.gz \n";
  const Applied applied = apply_choice(s, c);
  // Needs a false that is present; an empty optional would fail here.
  EXPECT_EQ(applied.handler, false);
  EXPECT_EQ(s.torrent_handler, false);
  EXPECT_EQ(s.torrent_blocklist, "https://lists.example/p2p.gz");
}

}  // namespace
