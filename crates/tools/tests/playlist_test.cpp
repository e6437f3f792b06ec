// Playlist listings with scripted helpers and Debian's yt-dlp on a local feed.

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "jvr_platform/process_tree.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/playlist.hpp"

namespace jvr_tools::playlist {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A yt-dlp stand-in that writes its arguments and its process id beside it, then runs the body.
fs::path helper(const jvr_test::TempDir& dir, const std::string& body) {
  const auto path = dir / "yt-dlp";
  // The arguments are written one to a line, which range_of relies on. The process id stays true
  // when a body ends in exec, because exec keeps the id.
  jvr_test::write_file(path,
                       "#!/bin/sh\ncase \" $* \" in *\" --help \"*) exit 0 ;; esac\n"
                       "for a; do echo \"$a\"; done > \"$0.args\"\n"
                       "echo $$ > \"$0.pid\"\n" +
                           body + "\n");
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// The listing once it is done, within a generous bound.
Progress finished(const Listing& listing) {
  // Polls on the steady clock, so a change of the system time cannot stretch or cut the wait. At
  // the deadline it returns the unfinished progress as it is and leaves it to the caller's checks
  // to fail.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!listing.progress().done && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  return listing.progress();
}

// Returns the line after the --playlist-items flag in the recorded arguments, for example "2:9",
// or an empty string when the flag was not passed.
std::string range_of(const fs::path& program) {
  const std::string args = jvr_test::read_file(program.string() + ".args");
  const std::string key = "--playlist-items\n";
  const auto at = args.find(key);
  if (at == std::string::npos) return "";
  const auto start = at + key.size();
  return args.substr(start, args.find('\n', start) - start);
}

// Positions count from 1, so a start of 0 is raised to "1:". A missing end leaves the range open,
// and an end before the start is lifted to it: 5 to 3 becomes "5:5".
TEST(PlaylistListing, AsksForTheRangeItIsGiven) {
  struct Case {
    std::uint64_t from;
    std::optional<std::uint64_t> to;
    const char* range;
  };
  for (const Case& c : {Case{0, std::nullopt, "1:"}, Case{5, 3, "5:5"}, Case{2, 9, "2:9"}}) {
    // A new folder for each case, so a recorded argument file can only come from this run.
    jvr_test::TempDir dir;
    const auto program = helper(dir, "true");
    auto listing =
        Listing::start(program, "https://a.test/list", proc::FromBrowser{}, c.from, c.to);
    ASSERT_TRUE(listing.has_value()) << listing.error().message();
    finished(*listing);
    EXPECT_EQ(range_of(program), c.range);
    const std::string args = jvr_test::read_file(program.string() + ".args");
    // The flags are matched as one run of lines, which also fixes their order. With -j yt-dlp
    // prints one JSON object to a line, and --lazy-playlist lets it do so while the list is still
    // being read.
    EXPECT_NE(args.find("--flat-playlist\n--lazy-playlist\n-j\n--playlist-items\n"),
              std::string::npos)
        << args;
  }
}

// Eleven lines go in and eight entries come out. The line whose only address is "x2", the one that
// is not JSON and the one whose title is a number are skipped without ending the listing.
TEST(PlaylistListing, ReadsEntriesByTheirRules) {
  jvr_test::TempDir dir;
  // The page address is preferred to the media address, except where it is the list itself:
  // "list/#top" is recognised despite the slash and the fragment, so "Own" gets its clip.
  // "Relative" has no absolute media address to fall back on and keeps the address of the list.
  const std::string lines =
      R"({"webpage_url":"https://a.test/w1","url":"https://a.test/u1","title":" One ","duration":61.5,"playlist_count":7,"playlist_title":" "}
{"id":"x2","url":"x2"}
{"id":"x3","url":"https://a.test/3","title":"   ","playlist_title":"My list"}
{"url":"https://a.test/4","title":"   "}
{"url":"https://a.test/5","title":"[Private video]","duration":-1}
{"url":"https://a.test/6","title":"Six","availability":"public","playlist_index":42}
{"url":"https://a.test/7","title":"Seven","availability":"needs_auth"}
not json
{"url":"https://a.test/8","title":8}
{"webpage_url":"https://a.test/list/#top","url":"https://a.test/clip.mp4","title":"Own"}
{"webpage_url":"https://a.test/list","url":"clip.mp4","title":"Relative"})";
  jvr_test::write_file(dir / "lines", lines + "\n");
  // The lines are printed from a file, which spares the JSON a round of shell quoting.
  const auto program = helper(dir, "cat '" + (dir / "lines").string() + "'");
  auto listing = Listing::start(program, "https://a.test/list", proc::FromBrowser{}, 1, {});
  ASSERT_TRUE(listing.has_value());
  const Progress done = finished(*listing);
  EXPECT_EQ(done.error, std::nullopt);
  // The total is the helper's own playlist_count from the first line, and it need not agree with
  // the eight entries kept. The list title skips the blank one and takes the first with text in
  // it.
  EXPECT_EQ(done.total, 7U);
  EXPECT_EQ(done.title, "My list");
  // A blank title falls back to the id and then to the address, and a negative duration is
  // dropped. An entry without playlist_index is numbered by its place among the kept ones, so
  // "Seven" is 6 although "Six" before it says 42. The last field is set for the private title and
  // for needs_auth.
  const std::vector<Entry> want = {
      {61.5, "https://a.test/w1", "One", 1, false},
      {std::nullopt, "https://a.test/3", "x3", 2, false},
      {std::nullopt, "https://a.test/4", "https://a.test/4", 3, false},
      {std::nullopt, "https://a.test/5", "[Private video]", 4, true},
      {std::nullopt, "https://a.test/6", "Six", 42, false},
      {std::nullopt, "https://a.test/7", "Seven", 6, true},
      {std::nullopt, "https://a.test/clip.mp4", "Own", 7, false},
      {std::nullopt, "https://a.test/list", "Relative", 8, false},
  };
  EXPECT_EQ(listing->entries_from(0), want);
  EXPECT_EQ(done.listed, want.size());
  // The argument is a position from 0 in the kept entries, not an entry's index. A position past
  // the end gives an empty list.
  EXPECT_EQ(listing->entries_from(4), std::vector<Entry>(want.begin() + 4, want.end()));
  EXPECT_TRUE(listing->entries_from(9).empty());
}

TEST(PlaylistListing, StopsAtTheCapAndEndsTheHelper) {
  jvr_test::TempDir dir;
  // The loop prints 20001 lines, one more than the cap, and then sleeps. The helper would not end
  // by itself in time, so the listing can only be done because it stopped the helper.
  const auto program =
      helper(dir,
             "i=0; while [ $i -le 20000 ]; do i=$((i+1)); "
             "echo \"{\\\"url\\\":\\\"https://a.test/$i\\\",\\\"title\\\":\\\"v$i\\\"}\"; done; "
             "exec sleep 600");
  auto listing = Listing::start(program, "https://a.test/list", proc::FromBrowser{}, 1, {});
  ASSERT_TRUE(listing.has_value());
  const Progress done = finished(*listing);
  EXPECT_TRUE(done.capped);
  EXPECT_EQ(done.listed, kMaxEntries);
  // Reaching the cap is told by its own flag and is not an error, although the helper was ended by
  // force.
  EXPECT_EQ(done.error, std::nullopt);
  EXPECT_EQ(listing->entries_from(kMaxEntries - 1).front().title, "v20000");
  const pid_t pid = std::stoi(jvr_test::read_file(program.string() + ".pid"));
  // Signal 0 only asks whether the process exists. A zombie would still be found, so ESRCH shows
  // that the helper was reaped as well as ended.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// The helper lists one entry and then fails. The entry must stay readable beside the error, which
// carries the helper's own words from stderr.
TEST(PlaylistListing, AFailureKeepsWhatWasListed) {
  jvr_test::TempDir dir;
  const auto program = helper(dir,
                              "echo '{\"url\":\"https://a.test/1\"}'; "
                              "echo 'ERROR: This playlist is private' >&2; exit 1");
  auto listing = Listing::start(program, "https://a.test/list", proc::FromBrowser{}, 1, {});
  ASSERT_TRUE(listing.has_value());
  const Progress done = finished(*listing);
  EXPECT_EQ(done.listed, 1U);
  ASSERT_TRUE(done.error.has_value());
  EXPECT_NE(done.error->find("This playlist is private"), std::string::npos) << *done.error;
}

// Cancelling twice must be harmless, and the forced end of the helper must not be reported as a
// failure.
TEST(PlaylistListing, ACancelledListingEndsWithoutError) {
  jvr_test::TempDir dir;
  const auto program = helper(dir, "echo '{\"url\":\"https://a.test/1\"}'; exec sleep 600");
  auto listing = Listing::start(program, "https://a.test/list", proc::FromBrowser{}, 1, {});
  ASSERT_TRUE(listing.has_value());
  listing->cancel();
  listing->cancel();
  const Progress done = finished(*listing);
  EXPECT_TRUE(done.done);
  EXPECT_EQ(done.error, std::nullopt);
  EXPECT_FALSE(done.capped);
  // Whether the one line was read before the cancel is a matter of timing, so the count is only
  // compared with the entries and not with a fixed number.
  EXPECT_EQ(listing->entries_from(0).size(), done.listed);
}

TEST(PlaylistListing, DebiansYtDlpListsALocalFeed) {
  // Runs the installed yt-dlp against a feed on the loopback server, so the arguments and the
  // parsing are tested on the real program without an outside network.
  jvr_test::HttpServer server;
  std::string items;
  for (const char* name : {"one", "two", "three"}) {
    items += std::string("<item><title>") + name + "</title><link>" +
             server.url(std::string("/") + name) + "</link><enclosure url=\"" +
             server.url(std::string("/") + name + ".mp3") +
             "\" type=\"audio/mpeg\" length=\"4\"/></item>";
  }
  auto feed = jvr_test::HttpResponse::text(
      200, "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Night Show</title><link>" +
               server.url("/") + "</link>" + items + "</channel></rss>");
  feed.headers.set("Content-Type", "application/rss+xml");
  server.on("/feed.xml", feed);
  // Searches the folders of PATH; the test fails where yt-dlp is not installed.
  const auto yt = proc::program_in(jvr_platform::split_search_path(std::getenv("PATH")), "yt-dlp");
  ASSERT_TRUE(yt.has_value());
  auto listing = Listing::start(*yt, server.url("/feed.xml"), proc::FromBrowser{}, 1, {});
  ASSERT_TRUE(listing.has_value()) << listing.error().message();
  const Progress done = finished(*listing);
  EXPECT_EQ(done.error, std::nullopt);
  const auto entries = listing->entries_from(0);
  ASSERT_EQ(entries.size(), 3U);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].index, i + 1);
    // Each item offers a page link and an enclosure, both on this server. Only the common start is
    // checked, so either one will do.
    EXPECT_TRUE(entries[i].address.starts_with(server.url("/")));
  }
}

// The videos of one page all name the page as theirs: each entry is given its own media.
TEST(PlaylistListing, DebiansYtDlpListsEachVideoOfAPage) {
  jvr_test::HttpServer server;
  // The sources are relative names, so yt-dlp must resolve them against the page before they can
  // serve as entry addresses.
  auto page = jvr_test::HttpResponse::text(
      200,
      "<html><head><title>Three clips</title></head><body><video src=\"a.mp4\"></video>"
      "<video src=\"b.mp4\"></video><video src=\"c.mp4\"></video></body></html>");
  page.headers.set("Content-Type", "text/html");
  server.on("/list.html", page);
  const auto yt = proc::program_in(jvr_platform::split_search_path(std::getenv("PATH")), "yt-dlp");
  ASSERT_TRUE(yt.has_value());
  auto listing = Listing::start(*yt, server.url("/list.html"), proc::FromBrowser{}, 1, {});
  ASSERT_TRUE(listing.has_value()) << listing.error().message();
  const Progress done = finished(*listing);
  EXPECT_EQ(done.error, std::nullopt);
  std::vector<std::string> addresses;
  for (const Entry& entry : listing->entries_from(0))
    addresses.push_back(entry.address);
  // Compares the order too: the entries follow the videos as they stand in the page.
  EXPECT_EQ(addresses, (std::vector<std::string>{server.url("/a.mp4"), server.url("/b.mp4"),
                                                 server.url("/c.mp4")}));
}

TEST(PlaylistClock, WritesDurations) {
  // The seconds are rounded before they are split, or 3599.6 would come out as 59:60 or 59:59
  // instead of 1:00:00. Hours appear only when needed, as in 3725 = 3600 + 2 * 60 + 5, and
  // negative or NaN durations are written as zero.
  for (const auto& [seconds, text] : std::initializer_list<std::pair<double, const char*>>{
           {-3, "0:00"},
           {std::nan(""), "0:00"},
           {5, "0:05"},
           {75, "1:15"},
           {3599.4, "59:59"},
           {3599.6, "1:00:00"},
           {3725, "1:02:05"},
       }) {
    EXPECT_EQ(clock(seconds), text) << seconds;
  }
}

}  // namespace
}  // namespace jvr_tools::playlist
