// The progress window's record and the dialog pass's side of it: typed limits, the number
// fields, the order of what a frame returns, the rename autosave, the bar's glide, the tables'
// scrolling, the server and helper lines' texts and the rename-guard stamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "app_fixture.hpp"
#include "harness.hpp"
#include "scripted_job.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/progress/glide.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"
#include "skerrydownloadmanager/progress/tables.hpp"
#include "skerrydownloadmanager/whereis/line.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace act = progress::action;
using progress::Action;
using progress::Progress;
using namespace std::chrono_literals;

// Checks the progress record mostly without a window: a test sets the fields a frame's controls
// would set, calls one decision method, and reads what is left pending, which take_pending then
// hands out one at a time. Moments are passed in as arguments, so the rename autosave and the
// bar's glide are tested without waiting. The table tests draw through a harness and read the
// accessibility nodes, the server line tests call plain functions, and the last test asks the
// controller itself for its stamp.
TEST(ProgressFields, TypedRatesBecomeBytesPerSecond) {
  EXPECT_EQ(progress::kb_to_bytes(50), 51200u);
  EXPECT_EQ(progress::kb_to_bytes(123), 125952u);
  // Past 2^54 KB a product would wrap into a tiny rate or none.
  constexpr auto kMost = std::numeric_limits<std::uint64_t>::max();
  // 2^60 KB would be 2^70 bytes, so the result is held at the largest 64-bit value.
  EXPECT_EQ(progress::kb_to_bytes(1ull << 60), kMost);
  // 2^54 * 1024 is exactly 2^64, the first product that does not fit; one KB less still multiplies
  // exactly.
  EXPECT_EQ(progress::kb_to_bytes(1ull << 54), kMost);
  EXPECT_EQ(progress::kb_to_bytes((1ull << 54) - 1), ((1ull << 54) - 1) * 1024);

  // Here kept is what digits_only leaves of the typed text, and value is what field_value reads
  // from that. An empty field and a number past 64 bits both read as 0, though the long number's
  // digits stay in the text.
  const struct {
    const char* typed;
    const char* kept;
    std::uint64_t value;
  } fields[] = {
      {"12a3", "123", 123},    {"", "", 0},
      {"+7", "7", 7},          {"18446744073709551616", "18446744073709551616", 0},  // past 64 bits
      {"1 024", "1024", 1024},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.typed);
    EXPECT_EQ(progress::digits_only(f.typed), f.kept);
    EXPECT_EQ(progress::field_value(progress::digits_only(f.typed)), f.value);
  }
  // field_value by itself accepts one leading plus, which digits_only would have taken out; a
  // second plus makes the text unreadable and gives 0.
  EXPECT_EQ(progress::field_value("+12"), 12u);
  EXPECT_EQ(progress::field_value("++12"), 0u);
  // Whole KB, rounded down, except that 500 bytes shows as 1 and not as 0, which the limit
  // decision below would not take as a rate.
  EXPECT_EQ(progress::kb_text(500), "1");
  EXPECT_EQ(progress::kb_text(1536), "1");
  EXPECT_EQ(progress::kb_text(51200), "50");
}

// Ticking or unticking the limiter decides at once, while typed text counts only when it is
// committed with the limiter ticked. An empty or zero value sends nothing, so a half-filled field
// can't become a limit. For example, 123 committed while ticked gives 123 * 1024 = 125952.
TEST(ProgressFields, TheLimitDecisionOfAFrame) {
  const struct {
    const char* what;
    bool ticked;
    const char* text;
    bool remember;
    bool limiter_changed, remember_changed, committed;
    // The outer optional says whether there is something to send. The inner one is the rate, where
    // no rate means the limit is lifted, and the bool is the remember box. So unticking gives a
    // pair without a rate, which differs from no pair at all.
    std::optional<std::pair<std::optional<std::uint64_t>, bool>> pending;
  } cases[] = {
      {"ticked with a value", true, "10", false, true, false, false, {{10240, false}}},
      {"ticked with an empty field", true, "", false, true, false, false, std::nullopt},
      {"unticked", false, "", false, true, false, false, {{std::nullopt, false}}},
      {"the remember box alone", true, "5", true, false, true, false, {{5120, true}}},
      {"the remember box with a zero", true, "0", true, false, true, false, std::nullopt},
      {"committed while ticked", true, "123", false, false, false, true, {{125952, false}}},
      {"committed while unticked", false, "123", false, false, false, true, std::nullopt},
      {"nothing happened", true, "123", false, false, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Progress p = Progress::make(1, true);
    p.use_limiter = c.ticked;
    p.limit_text = c.text;
    p.remember_limit = c.remember;
    p.decide_limit(c.limiter_changed, c.remember_changed, c.committed);
    EXPECT_EQ(p.pending_limit, c.pending);
  }
}

// A limit, an action and a rename all wait at once, and each call takes out one of them, in that
// order. Once the record is empty the call gives None.
TEST(ProgressFields, AFrameReturnsALimitBeforeWhatWasWaiting) {
  Progress p = Progress::make(1, true);
  p.pending_limit = std::pair{std::optional<std::uint64_t>(51200), true};
  p.pending_action = act::Pause{};
  p.commit_rename("new.bin");
  EXPECT_EQ(p.take_pending(), Action(act::SpeedLimit{51200, true}));
  EXPECT_EQ(p.take_pending(), Action(act::Pause{}));
  EXPECT_EQ(p.take_pending(), Action(act::Rename{"new.bin"}));
  EXPECT_EQ(p.take_pending(), Action(act::None{}));
  // A rename without a name is a request too, and must not be mistaken for no rename waiting; this
  // is why the request is an optional inside an optional.
  p.commit_rename(std::nullopt);
  EXPECT_EQ(p.take_pending(), Action(act::Rename{std::nullopt}));
}

TEST(ProgressFields, TheLimiterLoadsTheJobsLimitThenTheOwnOne) {
  // The item's live job shares this object, so setting its limit in the loop changes what
  // load_limiter finds through the item.
  auto job = std::make_shared<ScriptedJob>();
  model::Item item;
  item.live = std::make_shared<model::Live>(model::Job::Video{item.url, job}, 0);
  // Without a limit the box is unticked and the field still offers 10. The download's own limit
  // wins over the job's and also ticks the remember box: 51200 / 1024 = 50, although the job runs
  // at 1536.
  const struct {
    const char* what;
    std::optional<std::uint64_t> job_limit, own_limit;
    bool ticked, remembered;
    const char* text;
  } cases[] = {
      {"no limit anywhere", std::nullopt, std::nullopt, false, false, "10"},
      {"the job's limit, below a KB", 500, std::nullopt, true, false, "1"},
      {"the job's limit", 1536, std::nullopt, true, false, "1"},
      {"the download's own limit wins", 1536, 51200, true, true, "50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    job->limit = c.job_limit;
    item.own_limit = c.own_limit;
    Progress p = Progress::make(1, false);
    p.load_limiter(item);
    EXPECT_TRUE(p.limiter_loaded);
    EXPECT_EQ(p.use_limiter, c.ticked);
    EXPECT_EQ(p.remember_limit, c.remembered);
    EXPECT_EQ(p.limit_text, c.text);
  }
}

TEST(ProgressFields, TheRenameAutosave) {
  using Clock = Progress::Clock;
  const Clock::time_point t0 = Clock::now();
  model::Item row = item(1, "https://example.com/old.bin");
  Progress p = Progress::make(1, true);
  // Loading the item's name is not a save, so the saved mark stays off.
  p.sync_rename_from_item(row);
  EXPECT_FALSE(p.saved);

  // A new valid name waits 3 s, then goes.
  p.rename_text = "new.bin";
  p.on_rename_text_changed(t0);
  // The poll returns the wait that remains: 3 s less the 1 s gone by.
  EXPECT_EQ(p.poll_rename_autosave(t0 + 1s), std::optional<Clock::duration>(2s));
  EXPECT_FALSE(p.rename_request);
  // At exactly 3 s the wait is over: the request is set, and nothing is left to wait for.
  EXPECT_EQ(p.poll_rename_autosave(t0 + 3s), std::nullopt);
  EXPECT_EQ(p.rename_request, std::optional<std::optional<std::string>>("new.bin"));
  EXPECT_TRUE(p.saved);
  EXPECT_EQ(p.pending_name, "new.bin");

  // Typing the committed name back within the wait stops it and shows "Saved" again.
  p.take_confirmed_rename();
  p.rename_text = "other.bin";
  p.on_rename_text_changed(t0 + 4s);
  EXPECT_FALSE(p.saved);
  // The name that ends the wait is the one last sent, new.bin, not the item's old.bin.
  p.rename_text = "new.bin";
  p.on_rename_text_changed(t0 + 5s);
  EXPECT_TRUE(p.saved);
  // By now 3 s have passed since both edits, so a wait that was not stopped would show up as a
  // request.
  EXPECT_EQ(p.poll_rename_autosave(t0 + 10s), std::nullopt);
  EXPECT_FALSE(p.rename_request);

  // An invalid name never goes.
  p.rename_text = "bad.";
  p.on_rename_text_changed(t0 + 11s);
  // An invalid name leaves no edit time behind, so later polls have nothing to count from, however
  // late they come.
  EXPECT_FALSE(p.rename_edited_at);
  EXPECT_EQ(p.poll_rename_autosave(t0 + 20s), std::nullopt);
  EXPECT_FALSE(p.rename_request);

  // While an edit is pending the item's value does not overwrite the field.
  p.rename_text = "typed.bin";
  p.on_rename_text_changed(t0 + 21s);
  row.rename_on_complete = "from-elsewhere.bin";
  // The edit made at 21 s is neither sent nor dropped yet. If the sync took the item's value now,
  // the user would lose what they are typing.
  p.sync_rename_from_item(row);
  EXPECT_EQ(p.rename_text, "typed.bin");
}

TEST(ProgressFields, TitlesTabsAndTheWhenDoneOrder) {
  model::Item row = item(1, "https://example.com/f.bin");
  row.file_name = "f.bin";
  // U+2068 and U+2069 isolate the name's text direction, so a right-to-left name can't reorder the
  // percentage in front of it.
  EXPECT_EQ(progress::window_title(row), "\u2068f.bin\u2069");
  row.size = 1000;
  row.downloaded = 997;
  // 997 of 1000 is 99.7 %, rounded down so that an unfinished download does not read 100%.
  EXPECT_EQ(progress::window_title(row), "99% \u2068f.bin\u2069");

  Progress p = Progress::make(1, false);
  // Showing a tab by its name also takes it off the hidden list. The name done stands for tab 2,
  // so only 1 stays hidden.
  p.hidden_tabs = {2, 1};
  p.show_tab("done");
  EXPECT_EQ(p.current_tab, 2);
  EXPECT_EQ(p.hidden_tabs, std::vector<std::uint8_t>{1});
  p.details_shown = false;
  // The name peers belongs to the torrent tabs: it moves torrent_tab and opens the details but
  // leaves current_tab at 2. An unknown name leaves current_tab alone as well.
  p.show_tab("peers");
  EXPECT_EQ(p.torrent_tab, 1);
  EXPECT_TRUE(p.details_shown);
  p.show_tab("nothing");
  EXPECT_EQ(p.current_tab, 2);

  // These fields are folded into one order, in which kind 1 becomes Sleep.
  p.exit_when_done = true;
  p.turn_off = true;
  p.turn_off_kind = 1;
  p.force_close = true;
  const auto order = p.when_done();
  ASSERT_TRUE(order);
  EXPECT_TRUE(order->exit);
  EXPECT_EQ(order->turn_off, queue::TurnOff::Sleep);
  EXPECT_TRUE(order->force);
  // With show_complete set there is no order at all, even though exit, turn off and force are
  // still set.
  p.show_complete = true;
  EXPECT_FALSE(p.when_done());

  // The share comes in as a fraction from 0 to 1 and is shown as a percentage with two decimals;
  // without one, the size stands alone.
  EXPECT_EQ(progress::downloaded_text(12897485, 0.4567), model::size3(12897485) + " ( 45.67 % )");
  EXPECT_EQ(progress::downloaded_text(12897485, std::nullopt), model::size3(12897485));
  EXPECT_EQ(progress::sentence_start("the server sent a page"), "The server sent a page");
}

TEST(ProgressFields, TheHelperLineSaysWhyYtDlpDownloadsByItself) {
  using jvr_tools::streams::Helper;
  // The reason follows the colon. A protocol is written in capitals, and NoAddress adds no reason.
  const std::pair<Helper, std::string> lines[] = {
      {Helper::Live, "yt-dlp downloads it itself: a live stream"},
      {Helper::pieces("m3u8"), "yt-dlp downloads it itself: a stream in pieces"},
      {Helper::of_protocol("rtmp"), "yt-dlp downloads it itself: RTMP"},
      {Helper::Protected, "yt-dlp downloads it itself: protected (DRM)"},
      {Helper::NoAddress, "yt-dlp downloads it itself"},
  };
  for (const auto& [reason, text] : lines)
    EXPECT_EQ(progress::helper_line(reason), text);
  // The English text keeps the protocol in brackets, which the line shown to the user leaves out.
  EXPECT_EQ(Helper::pieces("m3u8").english(), "a stream in pieces (m3u8)");
}

// Each step takes the present time, the newest figures and whether the download is finished, and
// returns what to show at that moment. A change starts a glide that lasts as long as the time
// since the change before it, held between 0.05 s and 0.5 s.
TEST(ProgressGlide, TheBarEasesBetweenCopies) {
  using Pieces = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  progress::Glide g;
  // The first figures are shown as they are.
  auto shown = g.step(10.0, 100, Pieces{{0, 100}}, false);
  EXPECT_EQ(shown.total, 100);
  // Two changes 40 ms apart glide over the shortest time.
  g.step(10.04, 200, Pieces{{0, 200}}, false);
  EXPECT_DOUBLE_EQ(g.duration, 0.05);
  shown = g.step(10.065, 200, Pieces{{0, 200}}, false);
  // 10.065 is 0.025 s into a glide of 0.05 s, so the total stands halfway between 100 and 200.
  EXPECT_NEAR(shown.total, 150, 1e-6);
  EXPECT_GT(shown.rate, 0);
  // Changes far apart glide over the longest.
  g.step(11.0, 300, Pieces{{0, 300}}, false);
  // 0.96 s lie between the last two changes, which is cut to 0.5 s.
  EXPECT_DOUBLE_EQ(g.duration, 0.5);
  // A piece with a new start grows from nothing; one whose start stays from where it stood.
  g = {};
  g.step(0, 100, Pieces{{0, 100}}, false);
  g.step(1, 300, Pieces{{0, 150}, {500, 150}}, false);
  // The same figures at the same moment are no new change, so this reads the glide at its very
  // start: the old piece still at 100, the new one at 0.
  shown = g.step(1, 300, Pieces{{0, 150}, {500, 150}}, false);
  ASSERT_EQ(shown.pieces.size(), 2u);
  EXPECT_DOUBLE_EQ(shown.pieces[0].second, 100);
  EXPECT_DOUBLE_EQ(shown.pieces[1].second, 0);
  // A second after the change the glide is over, so the pieces stand at their targets and the rate
  // is back to 0.
  shown = g.step(2, 300, Pieces{{0, 150}, {500, 150}}, false);
  EXPECT_DOUBLE_EQ(shown.pieces[1].second, 150);
  EXPECT_EQ(shown.rate, 0);
  // A finished download shows its figures at once.
  shown = g.step(2.01, 4096, Pieces{{0, 4096}}, true);
  // Only 0.01 s have passed, yet the finished flag skips the glide.
  EXPECT_EQ(shown.total, 4096);
}

// The arguments are the first row shown, the part of a row carried over, the turn in rows, the row
// count and the rows that fit. With 20 rows and room for 6, the first row can be 14 at most, so 12
// + 5 stops there.
TEST(ProgressTables, TheWheelScrollsWholeRowsAndKeepsTheRest) {
  // Three thirds of a row move the table by one row, at the third.
  progress::Scrolled s{0, 0};
  for (int third = 0; third < 2; ++third) {
    // The rest goes back in with each call; without it, turns smaller than a row would be lost.
    s = progress::scroll_rows(s.first, s.rest, 1.f / 3, 20, 6);
    EXPECT_EQ(s.first, 0u);
  }
  s = progress::scroll_rows(s.first, s.rest, 1.f / 3, 20, 6);
  // Three float thirds need not add up to exactly 1, so the row has to move in spite of rounding,
  // and the rest is only compared as near 0.
  EXPECT_EQ(s.first, 1u);
  EXPECT_NEAR(s.rest, 0, 1e-5);
  // Never past the last page, never above the top; a short table does not move.
  EXPECT_EQ(progress::scroll_rows(12, 0, 5, 20, 6).first, 14u);
  // 1 - 3 would be -2, which is held at 0.
  EXPECT_EQ(progress::scroll_rows(1, 0, -3, 20, 6).first, 0u);
  EXPECT_EQ(progress::scroll_rows(0, 0, 2, 4, 6).first, 0u);
}

TEST(ProgressTables, RowsPastTheTickListHaveNoTickBox) {
  tktest::Harness h;
  tk::Images icons(h.ctx);
  const std::vector<std::vector<std::string>> rows = {
      {"a.bin", "1 KB", "0%"}, {"b.bin", "2 KB", "0%"}, {"c.bin", "3 KB", "0%"}};
  // One entry for three rows: the tick list may be shorter than the table, and must not be read
  // past its end.
  const bool ticked[] = {false};
  std::optional<std::size_t> clicked;
  std::vector<tk::AccessNode> boxes;
  // Draws the table once. Both the click and the list of boxes are refilled in every frame, so
  // each check sees the last frame alone.
  const auto frame = [&](std::vector<tk::Event> events) {
    h.frame(std::move(events), [&](tk::Ui& ui) {
      winui::Painter p{ui, tk::Layer::Middle, {{0, 0}, {548, 1e5f}}, winui::axis()};
      clicked = progress::files_table(ui, p, 0, 0, "files", rows, ticked, 6, icons);
      boxes.clear();
      for (const tk::AccessNode& n : ui.access().nodes())
        if (n.role == tk::Role::check_box) boxes.push_back(n);
    });
  };
  // A first frame without input lays out the table, since the box's place is needed to aim the
  // pointer.
  frame({});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].label, "a.bin");
  const tk::Pos2 c = boxes[0].rect.center();
  // The press and the release come in separate frames, and the click is read from the frame of the
  // release.
  frame({tktest::move(c.x, c.y), tktest::down(c.x, c.y)});
  frame({tktest::up(c.x, c.y)});
  EXPECT_EQ(clicked, std::optional<std::size_t>(0));
  // Where the second row's box would stand, nothing answers.
  const float below = c.y + progress::kRowHeight;
  frame({tktest::move(c.x, below), tktest::down(c.x, below)});
  frame({tktest::up(c.x, below)});
  EXPECT_EQ(clicked, std::nullopt);
}

// Painted cells are no controls: each shown row reads to a screen reader as its cells, under a
// list box named by the columns; rows the table does not show are not read.
TEST(ProgressTables, ShownRowsAreOptionsNamedByTheirCells) {
  tktest::Harness h;
  tk::Images icons(h.ctx);
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 8; ++i)
    rows.push_back({"f" + std::to_string(i) + ".bin", "1 KB", i == 0 ? "" : "5%"});
  std::vector<tk::AccessNode> nodes;
  h.frame({}, [&](tk::Ui& ui) {
    winui::Painter p{ui, tk::Layer::Middle, {{0, 0}, {548, 1e5f}}, winui::axis()};
    // Eight rows with room for six, and an empty tick list.
    progress::files_table(ui, p, 0, 0, "files", rows, {}, 6, icons);
    nodes = ui.access().nodes();
  });
  const auto list = std::ranges::find(nodes, tk::Role::list_box, &tk::AccessNode::role);
  ASSERT_NE(list, nodes.end());
  EXPECT_EQ(list->label, "File, Size, Done");
  // The size of the set counts all eight rows, so a listener learns the table is longer than the
  // six rows read out.
  EXPECT_EQ(list->set_size, 8u);
  std::vector<std::string> options;
  for (const tk::AccessNode& n : nodes)
    if (n.role == tk::Role::list_box_option) {
      EXPECT_EQ(n.parent, list->id);
      // Positions count from 1, in the order the rows are shown.
      EXPECT_EQ(n.position_in_set, options.size() + 1);
      options.push_back(n.label);
    }
  // The empty last cell of f0.bin is left out of its name along with its comma, and f6.bin and
  // f7.bin are missing because they are not shown.
  EXPECT_EQ(options,
            (std::vector<std::string>{"f0.bin, 1 KB", "f1.bin, 1 KB, 5%", "f2.bin, 1 KB, 5%",
                                      "f3.bin, 1 KB, 5%", "f4.bin, 1 KB, 5%", "f5.bin, 1 KB, 5%"}));
}

TEST(ServerLine, PlacesReachesAndTheTooltip) {
  using whereis::Where;
  // The private and link-local ranges of both address families count as the local network, and an
  // IPv4 address mapped into IPv6 is judged by the IPv4 part. Unspecified, broadcast and multicast
  // addresses name no single server, so their place is unknown.
  const struct {
    const char* ip;
    Where where;
  } places[] = {
      {"127.0.0.1", Where::this_computer},
      {"::1", Where::this_computer},
      {"10.1.2.3", Where::local_network},
      {"::ffff:10.1.2.3", Where::local_network},
      {"172.31.0.1", Where::local_network},
      {"169.254.1.1", Where::local_network},
      {"fe80::1", Where::local_network},
      {"fd00::1", Where::local_network},
      {"0.0.0.0", Where::unknown},
      {"255.255.255.255", Where::unknown},
      {"224.0.0.1", Where::unknown},
      {"ff02::1", Where::unknown},
      {"::", Where::unknown},
  };
  for (const auto& p : places) {
    SCOPED_TRACE(p.ip);
    EXPECT_EQ(whereis::place_of(std::string_view(p.ip)).where, p.where);
  }
  EXPECT_EQ(whereis::place_of(std::nullopt).where, Where::unknown);
  EXPECT_NE(whereis::place_of(std::string_view("172.32.0.1")).where, Where::local_network);

  // Each limit belongs to the farther class: 60 ms is already medium, and 150 ms is already far.
  EXPECT_EQ(whereis::reach_of(59), whereis::Reach::near);
  EXPECT_EQ(whereis::reach_of(60), whereis::Reach::medium);
  EXPECT_EQ(whereis::reach_of(149), whereis::Reach::medium);
  EXPECT_EQ(whereis::reach_of(150), whereis::Reach::far);
  // A measured 0 ms is shown as about 1 ms, while a missing time gives no text, so the two stay
  // apart.
  EXPECT_EQ(whereis::time_text(whereis::Seen{"127.0.0.1", 0, false, std::nullopt}),
            "about 1 ms (near)");
  EXPECT_EQ(whereis::time_text(whereis::Seen{}), std::nullopt);

  const whereis::Place here{Where::this_computer, {}};
  EXPECT_EQ(whereis::place_text(here, false), "this computer");
  // Behind a proxy the address is the proxy's, so its being this computer says nothing about the
  // server and is not shown.
  EXPECT_EQ(whereis::place_text(here, true), "through a proxy");
  // A country by its name; a code the names do not know, by itself.
  EXPECT_EQ(whereis::place_text({Where::country, "DE"}, false), "Germany");
  EXPECT_EQ(whereis::place_text({Where::country, "DE"}, true), "through a proxy in Germany");
  EXPECT_EQ(whereis::place_text({Where::country, "QZ"}, false), "QZ");

  // Each of the first four parts depends on one field: the address, the name of the serving
  // network, the proxy flag and the time. An empty record leaves only the credit line.
  const std::string tip = whereis::tooltip(whereis::Seen{"127.0.0.1", 12, true, "Fastly"});
  EXPECT_EQ(tip,
            "Address: 127.0.0.1\n"
            "Fastly serves this file: the place is its server's, often near you, not the site "
            "owner's.\n"
            "A proxy carries this download: the place and the time are the proxy's, not the "
            "server's.\n"
            "The time is a round trip, measured as this download's own connections opened.\n"
            "IP Geolocation by MaxMind GeoLite (maxmind.com)");
  EXPECT_EQ(whereis::tooltip(whereis::Seen{}), "IP Geolocation by MaxMind GeoLite (maxmind.com)");
}

class RenameGuardStamp : public AppTest {};

// Only equality is checked, not the stamp's value: equal inputs must give equal stamps, and each
// change is compared with a stamp taken before it.
TEST_F(RenameGuardStamp, ChangesWithTheInputsThatDecidePlacesOnly) {
  auto app = make();
  app->list.items.push_back(item(1, "https://example.com/a.bin"));
  const std::uint64_t first = app->progress_rename_guard_stamp();
  EXPECT_EQ(app->progress_rename_guard_stamp(), first);
  // What does not decide a place leaves it.
  app->list.items[0].description = "a note";
  app->list.items[0].downloaded = 42;
  EXPECT_EQ(app->progress_rename_guard_stamp(), first);
  // A category folder does, whatever order the folders are kept in.
  app->list.settings.category_dirs = {{"Music", "/m"}, {"Video", "/v"}};
  const std::uint64_t with_folders = app->progress_rename_guard_stamp();
  EXPECT_NE(with_folders, first);
  // The same two folders, swapped: a stamp that depended on their order would change here for no
  // reason.
  app->list.settings.category_dirs = {{"Video", "/v"}, {"Music", "/m"}};
  EXPECT_EQ(app->progress_rename_guard_stamp(), with_folders);
  app->list.settings.category_dirs = {{"Video", "/v2"}, {"Music", "/m"}};
  EXPECT_NE(app->progress_rename_guard_stamp(), with_folders);
  // So does a download's place.
  const std::uint64_t before = app->progress_rename_guard_stamp();
  // The comparison needs a new stamp taken just before this, because the folder change above has
  // already moved the old one.
  app->list.items[0].dest = data_folder() / "elsewhere.bin";
  EXPECT_NE(app->progress_rename_guard_stamp(), before);
}

}  // namespace
}  // namespace skerrydownloadmanager::app
