/*
 * Checks how blocklist text is parsed, converted and refreshed over HTTP. The line and conversion
 * tests hand literal text straight to the parser, while the refresh tests fetch from a local
 * server and then look at what was left in a temporary folder. A good refresh leaves two files,
 * the converted list and the address it came from, and together they later decide whether a new
 * refresh is due. A RefreshState has to be claimed with start() before the task runs, and it is no
 * longer busy once the task has ended. The waits are tested by passing the time in, so nothing
 * sleeps for them.
 */
#include "jvr_torrent/blocklist.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/download/download.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_torrent/blocklist_refresh.hpp"
#include "log_lines.hpp"
#include "pack.hpp"

namespace bl = jvr_torrent::blocklist;

namespace {

// Views the bytes without copying them, so the text must outlive the span. A temporary such as
// gz.substr() lasts to the end of the full expression, which is enough when convert() is called
// within it.
std::span<const std::uint8_t> span_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Reads the output to its end before wait(), so a command that writes a lot is not left blocked on
// a full pipe. A non-zero exit is recorded as a failure, but the test goes on with what was read.
std::string shell_output(const std::string& command) {
  jvr_test::Child shell("/bin/sh", {"-c", command});
  std::string out = shell.read_all();
  EXPECT_EQ(shell.wait(), 0) << command;
  return out;
}

using torrent_test::LogLines;

}  // namespace

// In the form with commas, the number after the range decides: 000 and +127 keep the range, 128
// and 200 drop it, and a field that is empty or no number keeps it. A range also gives nothing
// when its ends are reversed, mix IPv4 with IPv6, or are not both whole addresses.
TEST(BlocklistLines, RangesOfBothFormsAndTheLinesThatAreSkipped) {
  struct Case {
    std::string_view line;
    std::optional<std::string> range;  // as converted
  } const cases[] = {
      {"Bad:Net:1.2.3.0-1.2.3.255", "1.2.3.0-1.2.3.255"},
      {"1.2.3.4-1.2.3.5", std::nullopt},
      {"001.002.003.000 - 001.002.003.255 , 000 , Some ISP", "1.2.3.0-1.2.3.255"},
      {"001.002.003.000 - 001.002.003.255 , 128 , Some ISP", std::nullopt},
      {"001.002.003.000 - 001.002.003.255 , 200 , Some ISP", std::nullopt},
      {"001.002.003.000 - 001.002.003.255 , abc , Some ISP", "1.2.3.0-1.2.3.255"},
      {"001.002.003.000 - 001.002.003.255 ,", "1.2.3.0-1.2.3.255"},
      {"001.002.003.000 - 001.002.003.255 , +127", "1.2.3.0-1.2.3.255"},
      {"name:2001:db8::1-2001:db8::ff", "2001:db8::1-2001:db8::ff"},
      {"v6:2001:0db8:0000::0001-2001:db8::ffff:1.2.3.4", "2001:db8::1-2001:db8::ffff:102:304"},
      {"x:10.0.0.9-10.0.0.1", std::nullopt},
      {"x:10.0.0.1-2001:db8::1", std::nullopt},
      {"x:1.2.3.4.5-1.2.3.6", std::nullopt},
      {"x:1.2.3-1.2.3.9", std::nullopt},
      {"x:256.0.0.1-256.0.0.2", std::nullopt},
      {"x:[::1]-[::2]", std::nullopt},
      {":+1.2.3.4-1.2.3.4", "1.2.3.4-1.2.3.4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto got = bl::range(c.line);
    // Leaves the test when one side has a range and the other has none, so *c.range below is not
    // read while empty.
    ASSERT_EQ(got.has_value(), c.range.has_value());
    if (got) {
      EXPECT_EQ(bl::ip_text(got->first) + "-" + bl::ip_text(got->second), *c.range);
    }
  }
  // A single address may have a plus before it, spaces around it and leading zeros, which are read
  // as decimal: 010 is 10, not octal 8. A space inside, a dot at the end or a zone such as %eth0
  // makes it no address.
  EXPECT_TRUE(bl::ip("+1.2.3.4"));
  EXPECT_EQ(bl::ip_text(*bl::ip(" 010.0.0.255 ")), "10.0.0.255");
  EXPECT_FALSE(bl::ip("1. 2.3.4"));
  EXPECT_FALSE(bl::ip("1.2.3.4."));
  EXPECT_FALSE(bl::ip("fe80::1%eth0"));
}

TEST(BlocklistConvert, CommentsAreNeitherRangesNorSkippedAndGzipReadsTheSame) {
  // Six lines with mixed line ends, a blank one, spaces around an entry and no newline after the
  // last. Two become ranges, and "broken line" is the one counted as skipped.
  const std::string plain =
      "# comment\r\n// another\n\n  x:1.2.3.0-1.2.3.255  \r\nbroken line\nx:10.0.0.1-10.0.0.2";
  const auto converted = bl::convert(span_of(plain));
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted->text, "jvr:1.2.3.0-1.2.3.255\njvr:10.0.0.1-10.0.0.2\n");
  EXPECT_EQ(converted->ranges, 2u);
  EXPECT_EQ(converted->skipped, 1u);

  jvr_test::TempDir dir;
  torrent_test::write_text(dir.path() / "list", plain);
  // convert() is given bytes and no file name or type, so it has to tell gzip from plain text by
  // the content.
  const std::string gz = shell_output("gzip -c " + (dir.path() / "list").string());
  const auto unpacked = bl::convert(span_of(gz));
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(unpacked->text, converted->text);
  EXPECT_EQ(unpacked->skipped, 1u);

  // Input that yields no range gives no result, not an empty list. The same goes for a gzip stream
  // cut in half and for bytes that begin with the gzip mark 1f 8b but do not unpack.
  EXPECT_FALSE(bl::convert(span_of("# only\n// comments\n")));
  EXPECT_FALSE(bl::convert(span_of("<html><body>Not found</body></html>")));
  EXPECT_FALSE(bl::convert(span_of(gz.substr(0, gz.size() / 2))));
  EXPECT_FALSE(bl::convert(span_of("\x1f\x8b not gzip")));
}

// Gives each test its own folder, server and state. Members are built in the order written, so dir
// has to stay above folder, which is derived from it. Nothing here creates folder: the refresh
// does, or a test that writes into it first.
struct BlocklistRefresh : ::testing::Test {
  jvr_test::TempDir dir;
  std::filesystem::path folder = dir.path() / "torrents";
  jvr_test::HttpServer server;
  std::shared_ptr<bl::RefreshState> state = std::make_shared<bl::RefreshState>();

  // Runs one refresh to its end, so files and requests can be looked at as soon as it returns. The
  // address goes in parsed and as text, and the text is what blocklist.source is compared with. A
  // failed ASSERT leaves this helper, not the test that called it.
  void run(const std::string& address) {
    jvr_engine::rt::Runtime runtime(2, 2);
    ASSERT_TRUE(state->start());
    runtime.block_on(bl::refresh_task(folder, *jvr_engine::url::Url::parse(address), address, state,
                                      jvr_engine::download::Options{}));
  }
};

TEST_F(BlocklistRefresh, ConvertsTheListAndRecordsItsSource) {
  // Has to exist before run(), as it catches just the lines logged during its life.
  LogLines log;
  server.on("/list.gz",
            jvr_test::HttpResponse::text(
                200, shell_output("printf '# c\\nlocal:127.0.0.1-127.0.0.1\\n' | gzip")));
  const auto address = server.url("/list.gz");
  run(address);
  EXPECT_EQ(torrent_test::read_string(folder / "blocklist.p2p"), "jvr:127.0.0.1-127.0.0.1\n");
  EXPECT_EQ(torrent_test::read_string(folder / "blocklist.source"), address);
  // Exactly these two names: the downloaded file and its resume state must be gone by now.
  EXPECT_EQ(torrent_test::names_in(folder),
            (std::vector<std::string>{"blocklist.p2p", "blocklist.source"}));
  EXPECT_FALSE(state->busy());
  const auto lines = log.lines();
  EXPECT_NE(std::ranges::find(lines, "info blocklist: 1 ranges (0 lines skipped)"), lines.end())
      << ::testing::PrintToString(lines);
  // Gives a value just for the address the list was made from.
  EXPECT_TRUE(bl::blocklist_updated(folder, address));
  EXPECT_FALSE(bl::blocklist_updated(folder, server.url("/other")));
}

// A refresh cut short by the program's exit leaves its download's state behind.
TEST_F(BlocklistRefresh, AnAttemptCutShortGoesOnWhereItStopped) {
  // 3000 lines of 18 bytes make 54000 bytes, well past the 20000 at which the first answer stalls.
  std::string list;
  for (int i = 0; i < 3000; ++i)
    list += "n:1.2.3.4-1.2.3.5\n";
  jvr_test::FileResource file;
  file.body = list;
  std::atomic<int> asked{0};
  server.on("/big.p2p", [&](const jvr_test::HttpRequest& request) {
    auto answer = jvr_test::file_response(file, request);
    // The old value of the counter is compared, so the first request alone stalls and later ones
    // are answered in full.
    if (asked++ == 0) answer.delivery.stall_after = 20000;
    return answer;
  });
  const auto address = server.url("/big.p2p");
  // Has to be the path the refresh task downloads to, or its run below would find nothing to go on
  // from.
  const auto dest = folder / "blocklist.download";
  {
    jvr_engine::rt::Runtime runtime(2, 2);
    std::filesystem::create_directories(folder);
    jvr_engine::download::Request request;
    request.url = *jvr_engine::url::Url::parse(address);
    request.dest = dest;
    request.names_file = true;
    jvr_engine::download::Options options;
    // With one connection the bytes come in order and stop at 20000. The long read timeout keeps
    // the stall from ending the attempt before cancel() does.
    options.connection_count = 1;
    options.read_timeout = std::chrono::hours(1);
    auto download =
        jvr_engine::download::Download::start_with(runtime.executor(), request, options);
    auto shared = download.shared();
    // Waits for up to a minute, 6000 times 10 ms.
    for (int i = 0; i < 6000 && shared->snapshot().downloaded < 20000; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(shared->snapshot().downloaded, 20000u);
    download.cancel();
    // The download has to be over before its runtime goes at the end of this block, and its state
    // file is looked for right after.
    runtime.block_on(std::move(download).ended());
  }
  ASSERT_TRUE(std::filesystem::exists(jvr_engine::state::state_path(dest)));

  run(address);
  const auto requests = server.requests();
  ASSERT_GE(requests.size(), 2u);
  // Asked from where the first attempt stopped (less the engine's small overlap), not afresh.
  const auto range = requests.back().headers.get("Range");
  ASSERT_TRUE(range && range->starts_with("bytes="));
  // Skips the six characters of "bytes="; stoull then stops at the dash after the first number.
  const auto from = std::stoull(range->substr(6));
  EXPECT_GT(from, 10000u) << *range;
  EXPECT_LE(from, 20000u) << *range;
  const auto written = torrent_test::read_string(folder / "blocklist.p2p");
  // The lines are all alike, so the count also shows that duplicates are kept.
  EXPECT_EQ(std::ranges::count(written, '\n'), 3000);
  EXPECT_TRUE(written.starts_with("jvr:1.2.3.4-1.2.3.5\n"));
  EXPECT_EQ(torrent_test::names_in(folder),
            (std::vector<std::string>{"blocklist.p2p", "blocklist.source"}));
}

TEST_F(BlocklistRefresh, APageInPlaceOfTheListKeepsTheOldFiles) {
  LogLines log;
  // The old list comes from another address. If the source were renewed beside it, the old ranges
  // would pass for the new address's list.
  torrent_test::write_text(folder / "blocklist.p2p", "jvr:1.1.1.1-1.1.1.1\n");
  torrent_test::write_text(folder / "blocklist.source", "http://old.example/list");
  // Status 200 makes the content, not the HTTP status, the reason for refusing it.
  server.on("/list", jvr_test::HttpResponse::text(200, "<html><body>Moved</body></html>"));
  const auto address = server.url("/list");
  run(address);
  EXPECT_EQ(torrent_test::read_string(folder / "blocklist.p2p"), "jvr:1.1.1.1-1.1.1.1\n");
  EXPECT_EQ(torrent_test::read_string(folder / "blocklist.source"), "http://old.example/list");
  EXPECT_EQ(torrent_test::names_in(folder),
            (std::vector<std::string>{"blocklist.p2p", "blocklist.source"}));
  const auto lines = log.lines();
  EXPECT_NE(
      std::ranges::find(lines, "warning blocklist: " + address + " is not a list JVR can read"),
      lines.end())
      << ::testing::PrintToString(lines);
}

// Whatever the server answers, an attempt asks it once: the next one is an hour away.
TEST_F(BlocklistRefresh, AFailedAttemptAsksTheServerOnce) {
  const int statuses[] = {403, 404, 500, 503};
  for (const int status : statuses) {
    SCOPED_TRACE(status);
    jvr_test::HttpServer answering;
    answering.on("/list", jvr_test::HttpResponse::text(status, "refused"));
    // A new state for each status, so nothing carries over from the one before.
    state = std::make_shared<bl::RefreshState>();
    run(answering.url("/list"));
    EXPECT_EQ(answering.requests().size(), 1u);
    EXPECT_TRUE(torrent_test::names_in(folder).empty())
        << ::testing::PrintToString(torrent_test::names_in(folder));
  }
}

TEST_F(BlocklistRefresh, AFailedFetchWaitsAnHourAndAFreshListAWeek) {
  LogLines log;
  server.on("/gone", jvr_test::HttpResponse::text(404, "no"));
  const auto gone = server.url("/gone");
  run(gone);
  const auto lines = log.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("warning blocklist: ")) << lines.back();
  EXPECT_TRUE(torrent_test::names_in(folder).empty())
      << ::testing::PrintToString(torrent_test::names_in(folder));

  // A task spawned on a context nobody runs stays busy: that tells a start from none.
  const auto now = std::chrono::system_clock::now();
  asio::io_context idle;
  // The wait belongs to the address that failed: another one starts at once. The failure lies
  // slightly before now, so 59 minutes is still within the hour as long as that gap is under a
  // minute, and 61 is past it.
  bl::refresh_blocklist(folder, gone, state, idle.get_executor(), {}, now);
  EXPECT_FALSE(state->busy());
  bl::refresh_blocklist(folder, gone, state, idle.get_executor(), {},
                        now + std::chrono::minutes(59));
  EXPECT_FALSE(state->busy());
  bl::refresh_blocklist(folder, server.url("/another"), state, idle.get_executor(), {}, now);
  EXPECT_TRUE(state->busy());
  // Nobody runs the spawned task, so the test has to release the state itself before the next call
  // can claim it.
  state->finish();
  bl::refresh_blocklist(folder, gone, state, idle.get_executor(), {},
                        now + std::chrono::minutes(61));
  EXPECT_TRUE(state->busy());

  // Tells whether a refresh would start at the given time. The new state in each call knows no
  // earlier failure and is not busy, which leaves the files in folder, the address and the time to
  // decide.
  const auto starts = [&](const std::string& address, std::chrono::system_clock::time_point at) {
    asio::io_context unrun;
    auto probe = std::make_shared<bl::RefreshState>();
    bl::refresh_blocklist(folder, address, probe, unrun.get_executor(), {}, at);
    return probe->busy();
  };
  // The list's age decides for the address it was made from.
  const auto fresh = server.url("/fresh");
  torrent_test::write_text(folder / "blocklist.p2p", "jvr:1.1.1.1-1.1.1.1\n");
  torrent_test::write_text(folder / "blocklist.source", fresh);
  const auto written = *bl::blocklist_updated(folder, fresh);
  // Six days is still fresh and exactly seven is due. A list dated an hour ahead of the clock is
  // due as well, and so is one made from another address. Text that is no address starts nothing,
  // however old the list.
  EXPECT_FALSE(starts(fresh, written + std::chrono::hours(24 * 6)));
  EXPECT_TRUE(starts(fresh, written + std::chrono::hours(24 * 7)));
  EXPECT_TRUE(starts(fresh, written - std::chrono::hours(1)));
  EXPECT_TRUE(starts(server.url("/changed"), written + std::chrono::hours(1)));
  EXPECT_FALSE(starts("not a url", written + std::chrono::hours(24 * 8)));
  auto none = std::make_shared<bl::RefreshState>();
  // Without a folder nothing starts.
  bl::refresh_blocklist(std::nullopt, fresh, none, idle.get_executor(), {}, now);
  EXPECT_FALSE(none->busy());

  // Two ticks while a refresh runs start one task.
  auto one = std::make_shared<bl::RefreshState>();
  // The list on disk has another source, so this starts and claims the state; start() then refuses
  // until finish().
  bl::refresh_blocklist(folder, server.url("/changed"), one, idle.get_executor(), {}, now);
  EXPECT_TRUE(one->busy());
  EXPECT_FALSE(one->start());
}
