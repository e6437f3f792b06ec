/*
 * Compares the command line's text and JSON output, and the calculations behind it, with exact
 * expected values. Most tests walk a table through one function; the console tests capture the
 * process's real output streams instead. The console writer remembers an open progress line
 * between calls, so the order of the printing steps matters. The speed meter is handed its times,
 * so its tests need no waiting.
 */
#include "jvr_cli/output/emit.hpp"
#include "jvr_cli/output/lines.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "jvr_cli/download/headers.hpp"
#include "jvr_cli/download/opts.hpp"
#include "jvr_cli/download/sampling.hpp"
#include "jvr_cli/failure/failure.hpp"

namespace jvr_cli {
namespace {

namespace dl = jvr_engine::download;
using namespace std::chrono_literals;

// Gives one line without spaces and leaves non-ASCII text as it is. Bytes that are no UTF-8 become
// a replacement character instead of throwing.
std::string compact(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One MB is 1048576 bytes, so 1572864 gives 1.50. There is no larger unit: 2 GiB stays in MB, and
// its count is already past a signed 32-bit integer.
TEST(Lines, MegabytesHaveTwoDecimals) {
  EXPECT_EQ(mb(0), "0.00 MB");
  EXPECT_EQ(mb(1048576), "1.00 MB");
  EXPECT_EQ(mb(1572864), "1.50 MB");
  EXPECT_EQ(mb(2147483648ull), "2048.00 MB");
}

TEST(Lines, ProgressLineRewritesItselfInPlace) {
  struct Case {
    Progress progress;
    std::string line;
  };
  // The values are bytes done, size, speed, connections and segments. 78643 of 1048576 is just
  // under 0.075, which shows as 7.5% but 0.07 MB. The percentage is padded to a fixed width so the
  // columns stay put, and the trailing spaces cover the remains of a slightly longer line. Without
  // a size there is no percentage and the total is a question mark.
  const Case cases[] = {
      {{0, std::nullopt, 0, 0, 0}, "\r0.00 MB / ?  0.00 MB/s  conns 0  segs 0   "},
      {{78643, 1048576, 524288, 3, 4}, "\r  7.5% 0.07 MB / 1.00 MB  0.50 MB/s  conns 3  segs 4   "},
      {{1048576, 1048576, 0, 0, 1}, "\r100.0% 1.00 MB / 1.00 MB  0.00 MB/s  conns 0  segs 1   "},
      // An empty file is complete, not a division by zero.
      {{0, 0, 0, 0, 0}, "\r  0.0% 0.00 MB / 0.00 MB  0.00 MB/s  conns 0  segs 0   "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(progress_line(c.progress), c.line);
  }
}

TEST(Lines, ProgressCountsReceivingConnectionsAndSegments) {
  dl::Snapshot snapshot;
  snapshot.downloaded = 10;
  snapshot.size = 100;
  snapshot.conns = {dl::ConnView{dl::ConnStatus{dl::ConnStatus::Receiving{}}, 5, 1, 0},
                    dl::ConnView{dl::ConnStatus{dl::ConnStatus::Connecting{}}, 0, 0, 1},
                    dl::ConnView{dl::ConnStatus{dl::ConnStatus::Receiving{}}, 5, 1, 2},
                    dl::ConnView{dl::ConnStatus{dl::ConnStatus::Done{}}, 0, 0, 3}};
  snapshot.segments = {dl::SegmentView{0, 5, 50}, dl::SegmentView{50, 5, 100}};
  // Two of the four connections are receiving; the connecting one and the done one don't count.
  // The speed, 77, is passed in and taken over as given.
  EXPECT_EQ(progress_of(snapshot, 77), (Progress{10, 100, 77, 2, 2}));
}

TEST(Lines, JsonObjectsListTheirKeysInOrder) {
  // The keys come out in alphabetical order, whatever order they were set in. An unknown size is
  // written as null, so the key is still there for a reader to find.
  EXPECT_EQ(compact(progress_object({5, std::nullopt, 9, 1, 2})),
            R"({"connections":1,"downloaded":5,"event":"progress","segments":2,"size":null,)"
            R"("speed":9})");
  EXPECT_EQ(compact(done_object(dl::Outcome{"/d/a \"b\".iso", 1048576}, 2.5)),
            R"({"event":"done","path":"/d/a \"b\".iso","seconds":2.5,"size":1048576})");
  EXPECT_EQ(compact(paused_object(std::filesystem::path("/d/a.iso.jvr.json"))),
            R"({"event":"paused","state":"/d/a.iso.jvr.json"})");
  EXPECT_EQ(compact(paused_object(std::nullopt)), R"({"event":"paused","state":null})");
  EXPECT_EQ(compact(through_object("Real-Debrid")),
            R"({"event":"through","service":"Real-Debrid"})");
  // No infinity in JSON.
  EXPECT_EQ(compact(done_object(dl::Outcome{"/a", 0}, 1.0 / 0.0)),
            R"({"event":"done","path":"/a","seconds":null,"size":0})");
}

// A name from a server or a torrent may hold C1 characters; a terminal takes U+009B for the
// start of a control sequence, so the console's JSON writes them as escapes, the same text.
TEST(Lines, JsonLinesWriteC1CharactersAsEscapes) {
  struct Case {
    const char* what;
    std::string path;
    std::string written;
  };
  // C2 80 to C2 9F are the C1 characters in UTF-8; C2 A0 is the first character after them and
  // must stay as it is. The CSI literal is split because a hex escape would otherwise take the
  // following digit 2 as its own.
  const Case cases[] = {
      {"CSI",
       "/d/a\xc2\x9b"
       "2Jb.iso",
       R"(/d/a\u009b2Jb.iso)"},
      {"the first and the last", "/d/\xc2\x80\xc2\x9f", R"(/d/\u0080\u009f)"},
      {"next to them, kept", "/d/\xc2\xa0\xc3\x80", "/d/\xc2\xa0\xc3\x80"},
      {"DEL", "/d/a\x7f", R"(/d/a\u007f)"},
      {"an override", "/d/a\xe2\x80\xaegpj.exe", R"(/d/a\u202egpj.exe)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::testing::internal::CaptureStdout();
    emit(done_object(dl::Outcome{c.path, 1}, 1.0));
    const std::string line = ::testing::internal::GetCapturedStdout();
    // Looks at the raw line, since parsing would turn an escape and the bare character into the
    // same text.
    EXPECT_NE(line.find("\"path\":\"" + c.written + "\""), std::string::npos) << line;
    EXPECT_EQ(nlohmann::json::parse(line)["path"], c.path);
  }
  // A path that is no UTF-8 names its broken byte as the text lines do.
  ::testing::internal::CaptureStdout();
  emit(done_object(dl::Outcome{"/d/a\x9b.iso", 1}, 1.0));
  const std::string line = ::testing::internal::GetCapturedStdout();
  // Unlike the escapes above, this does not parse back to the original byte: the path then holds a
  // backslash followed by x9b as plain characters.
  EXPECT_EQ(nlohmann::json::parse(line)["path"], "/d/a\\x9b.iso") << line;
}

// Every console line passes one writer: an outside text cannot act on the terminal, and a line
// after a progress line starts on a line of its own, whichever stream the progress went to.
TEST(Console, LinesShowOutsideTextsVisiblyAndEndAnOpenProgressLineFirst) {
  struct Case {
    const char* what;
    void (*steps)();
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"an error after a progress line on the same stream",
       [] {
         print_progress_err("\r1 / 2  0 KB/s");
         print_err("Error: boom\n");
       },
       "", "\r1 / 2  0 KB/s\nError: boom\n"},
      {"an error after a progress line on standard output",
       [] {
         // The break that ends the progress line goes to standard output, where that line is open,
         // while the error itself goes to standard error.
         print_progress("\r 50.0% 1 MB");
         print_err("Error: boom\n");
       },
       "\r 50.0% 1 MB\n", "Error: boom\n"},
      {"the line break that ends it is not doubled",
       [] {
         print_progress_err("\rDownloading 1 / 2");
         print_progress_err("\rDownloading 2 / 2");
         // This break ends the progress line itself, so the print after it adds none to either
         // stream.
         print_err("\n");
         print("saved in /d\n");
       },
       "saved in /d\n", "\rDownloading 1 / 2\rDownloading 2 / 2\n"},
      {"an outside text in lines of the program's own",
       [] { print("paused:\n  \x1b]0;pwned\x07\x1b[31mred\xc2\x9b\x9b\x7f\xe2\x80\xae\n"); },
       "paused:\n  \\x1b]0;pwned\\x07\\x1b[31mred\\u{9b}\\x9b\\x7f\\u{202e}\n", ""},
      {"one line keeps its breaks from passing for lines",
       [] { print_line_err("name\nsaved /etc/passwd"); }, "", "name\\nsaved /etc/passwd\n"},
      {"a progress text from outside",
       [] {
         // The leading carriage return is kept, as the line needs it to rewrite itself; the escape
         // character after it is made visible.
         print_progress_err("\r\x1b[2Jtitle");
         print_line("done");
       },
       "done\n", "\r\\x1b[2Jtitle\n"},
      {"plain text passes as it is",
       [] { print("caf\xc3\xa9 \xe2\x96\x88\xe2\x96\x80 1.00 MB\n"); },
       "caf\xc3\xa9 \xe2\x96\x88\xe2\x96\x80 1.00 MB\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    c.steps();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
  }
}

TEST(Lines, FinalTextLines) {
  EXPECT_EQ(saved_line(dl::Outcome{"/d/a.iso", 3145728}, 12.34),
            "saved /d/a.iso (3.00 MB) in 12.3s\n");
  // The quotes keep a path with a space in one piece when the command is pasted into a shell.
  EXPECT_EQ(
      paused_lines("/d/my file.iso.jvr.json"),
      "paused. continue with:\n  skerrydownloadmanager-cli resume \"/d/my file.iso.jvr.json\"\n");
  EXPECT_EQ(through_line("AllDebrid"), "through AllDebrid\n");
  EXPECT_EQ(warning_line("AllDebrid didn't say which file hosts it takes (timeout)"),
            "warning: AllDebrid didn't say which file hosts it takes (timeout); downloading the "
            "address itself\n");
}

TEST(SpeedMeter, StartsAtTheFirstSampleThenSmooths) {
  const auto start = std::chrono::steady_clock::time_point{};
  SpeedMeter meter(start);
  EXPECT_DOUBLE_EQ(meter.sample(start + 500ms, 0), 0.0);
  // 1000 bytes in half a second are 2000 a second, taken whole; smoothing against the earlier 0
  // would give only 600.
  EXPECT_DOUBLE_EQ(meter.sample(start + 1000ms, 1000), 2000.0);
  // The 500 new bytes make 1000 a second, and the old speed weighs 0.7: 1400 + 300 = 1700. The
  // next sample builds on that value, counting its own speed as 0.
  EXPECT_DOUBLE_EQ(meter.sample(start + 1500ms, 1500), 0.7 * 2000.0 + 0.3 * 1000.0);
  // A count that went back (a segment redone) is no negative speed.
  EXPECT_DOUBLE_EQ(meter.sample(start + 2000ms, 100), 0.7 * 1700.0);
  // Two samples at one instant count as a millisecond apart.
  SpeedMeter same(start);
  EXPECT_DOUBLE_EQ(same.sample(start, 0), 0.0);
  // 5 bytes in 0.001 seconds; without the least interval this would divide by zero.
  EXPECT_DOUBLE_EQ(same.sample(start, 5), 5000.0);
}

// A resumed run shows nothing while it starts, then the bytes it finds on disk all at once:
// those are no speed, only what arrives after them.
TEST(SpeedMeter, TheBytesOnDiskAtAResumeAreNoSpeed) {
  const auto start = std::chrono::steady_clock::time_point{};
  const std::uint64_t on_disk = 50'000'000;
  for (const bool seen_starting : {true, false}) {
    SCOPED_TRACE(seen_starting ? "a sample while starting" : "first seen transferring");
    SpeedMeter meter(start);
    if (seen_starting) {
      EXPECT_DOUBLE_EQ(meter.sample(start, 0, false), 0.0);
    }
    // The first transferring sample only sets the starting count, whether or not one was taken
    // before it. Counted as arrivals, 50,000,000 bytes in half a second would show as 100,000,000
    // a second.
    EXPECT_DOUBLE_EQ(meter.sample(start + 500ms, on_disk, true), 0.0);
    EXPECT_DOUBLE_EQ(meter.sample(start + 1000ms, on_disk + 1000, true), 2000.0);
  }
}

TEST(Watch, ProgressGoesOnOnlyWhileTheRunTransfers) {
  EXPECT_TRUE(still_running(dl::RunState::Starting));
  EXPECT_TRUE(still_running(dl::RunState::Downloading));
  EXPECT_TRUE(still_running(dl::RunState::Finishing));
  // Verifying and merging come after the transfer, so they end the progress display although the
  // run may still be at work.
  for (auto state : {dl::RunState::Verifying, dl::RunState::Merging, dl::RunState::Complete,
                     dl::RunState::Failed, dl::RunState::Stopped})
    EXPECT_FALSE(still_running(state));
}

TEST(ParseHeaders, ReadsNameAndValue) {
  // The name ends at the first colon, so the address keeps its own, and spaces around the value
  // are dropped. X-A and x-a are one header, and the later value wins. An empty value is allowed.
  auto headers = parse_headers(
      std::vector<std::string>{"Referer:  https://a.example/ ", "X-A:1", "x-a: 2", "Empty:"});
  ASSERT_TRUE(headers.has_value()) << headers.error();
  EXPECT_EQ(*headers, (jvr_engine::http::Headers{
                          {"Referer", "https://a.example/"}, {"X-A", "2"}, {"Empty", ""}}));
  EXPECT_TRUE(parse_headers(std::vector<std::string>{})->empty());
}

TEST(ParseHeaders, RefusesWhatIsNoHeader) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"Referer a.example", "header `Referer a.example` needs `Name: value`"},
      {": value", "invalid HTTP header name"},
      {"Bad Name: v", "invalid HTTP header name"},
      {"Name: a\x01z", "failed to parse header value"},
      {"Name: a\x7fz", "failed to parse header value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // One bad header refuses the whole list, even after a good one, and the error is that of the
    // bad one.
    auto headers = parse_headers(std::vector<std::string>{"Ok: 1", c.text});
    ASSERT_FALSE(headers.has_value());
    EXPECT_EQ(headers.error(), c.error);
  }
}

TEST(Opts, CommandLineDownloadsAnswerARefusalWithTheLegacyAgent) {
  const dl::Options options = opts(16);
  EXPECT_EQ(options.connection_count, 16u);
  EXPECT_EQ(options.retry_agent, "Mozilla/5.0 (Windows NT 6.1; Trident/7.0; rv:11.0) like Gecko");
  EXPECT_EQ(options.retry_agent->size(), 61u);
  // The environment's proxy, as curl takes it.
  EXPECT_TRUE(options.proxy == dl::Proxy(dl::Proxy::System{}));
  EXPECT_TRUE(options.dns.is_system());
  EXPECT_TRUE(adapter_route(std::nullopt).is_any());
  // An unknown adapter name must not quietly turn into the route over any adapter, which is what
  // no name gives.
  EXPECT_FALSE(adapter_route("jvr-no-such-adapter").is_any());
}

TEST(Failure, RenderingListsTheCauses) {
  struct Case {
    Failure failure;
    std::string chain;
    std::string rendering;
  };
  // The chain joins message and causes with colons and keeps their line breaks. The rendering
  // leaves a single cause unnumbered, numbers several from 0, and indents a cause's further lines
  // to stand under its text.
  const Case cases[] = {
      {Failure::of("server answered 404"), "server answered 404", "server answered 404"},
      {Failure::Message{"can't read a", {"no such file"}}, "can't read a: no such file",
       "can't read a\n\nCaused by:\n    no such file"},
      {Failure::Message{"outer", {"middle\nsecond line", "inner"}},
       "outer: middle\nsecond line: inner",
       "outer\n\nCaused by:\n    0: middle\n       second line\n    1: inner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chain);
    EXPECT_EQ(c.failure.chain(), c.chain);
    EXPECT_EQ(c.failure.rendering(), c.rendering);
    EXPECT_FALSE(c.failure.reported());
  }
  EXPECT_TRUE(Failure(Reported{}).reported());
  EXPECT_EQ(Reported{}.text(), "reported");
}

}  // namespace
}  // namespace jvr_cli
