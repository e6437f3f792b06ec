// yt-dlp's formats read as streams for the engine, the files they are written to, and the
// progress layout of several streams.
#include <gtest/gtest.h>

#include <atomic>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/stream_fetch.hpp"

namespace {

namespace streams = jvr_tools::streams;
using Json = nlohmann::json;
using streams::Helper;

// Reduces either outcome to one string, so a table can state what it wants as plain text: a made
// stream reads "stream", a refusal reads as the Helper's English reason.
std::string reason_of(const std::variant<streams::Stream, Helper>& made) {
  if (const auto* reason = std::get_if<Helper>(&made)) return reason->english();
  return "stream";
}

TEST(Streams, FormatsBecomeStreamsOrReasons) {
  const struct {
    const char* name;
    Json format;
    std::string want;
  } cases[] = {
      {"protected whatever its protocol",
       {{"has_drm", true}, {"protocol", "https"}, {"url", "https://a/v"}},
       "a protected stream"},
      {"a non-boolean has_drm is ignored",
       {{"has_drm", "yes"}, {"protocol", "https"}, {"url", "https://a/v"}},
       "stream"},
      {"capital M3U8 in the address", {{"url", "https://a/LIST.M3U8"}}, "stream"},
      {"rtmpe", {{"url", "rtmpe://a/v"}}, "its protocol (rtmp)"},
      {"no colon", {{"url", "nothing"}}, "its protocol ()"},
      {"https with an empty fragment list",
       {{"protocol", "https"}, {"url", "https://a/v"}, {"fragments", Json::array()}},
       "stream"},
      {"https with fragments as an object",
       {{"protocol", "https"}, {"url", "https://a/v"}, {"fragments", Json::object()}},
       "a stream in pieces (https)"},
      {"hls with a null hls_aes",
       {{"protocol", "m3u8_native"}, {"url", "https://a/l.m3u8"}, {"hls_aes", nullptr}},
       "stream"},
      {"hls with hls_aes",
       {{"protocol", "m3u8_native"}, {"url", "https://a/l.m3u8"}, {"hls_aes", {{"uri", "k"}}}},
       "a stream in pieces (m3u8_native)"},
      {"dash with paths but no base",
       {{"protocol", "http_dash_segments"}, {"fragments", {{{"path", "a.m4s"}}}}},
       "a stream in pieces (http_dash_segments)"},
      {"dash with an empty list",
       {{"protocol", "http_dash_segments"},
        {"fragment_base_url", "https://a/"},
        {"fragments", Json::array()}},
       "a stream in pieces (http_dash_segments)"},
      {"dash pieces over ftp",
       {{"protocol", "http_dash_segments"}, {"fragments", {{{"url", "ftp://a/1.m4s"}}}}},
       "a stream in pieces (http_dash_segments)"},
      {"dash with an ftp base",
       {{"protocol", "http_dash_segments"},
        {"fragment_base_url", "ftp://a/"},
        {"fragments", {{{"path", "1.m4s"}}}}},
       "a stream in pieces (http_dash_segments)"},
      {"dash with an ftp url",
       {{"protocol", "http_dash_segments"},
        {"url", "ftp://a/m.mpd"},
        {"fragments", {{{"url", "https://a/1.m4s"}}}}},
       "yt-dlp gave no address for it"},
      {"a file address",
       {{"protocol", "https"}, {"url", "file:///etc/passwd"}},
       "yt-dlp gave no address for it"},
  };
  // The output path is left empty because these cases compare just the outcome, not where the
  // stream would be written.
  for (const auto& c : cases)
    EXPECT_EQ(reason_of(streams::stream(c.format, {})), c.want) << c.name;
}

// Follows one DASH format through to its pieces: how addresses are joined, which of two range
// notations wins and what the size becomes.
TEST(Streams, DashPiecesTakeTheirRangesAndTheFirstPieceStandsInForTheAddress) {
  // The first piece carries both byte_range and range with different numbers, so the result shows
  // which one was read. The third has an address of its own, on another host than the base.
  const Json format = {
      {"protocol", "http_dash_segments"},
      {"fragment_base_url", "https://cdn.example/v/"},
      {"format_id", "137"},
      {"filesize", 1.9},
      {"fragments",
       {{{"path", "init.mp4"}, {"byte_range", {{"start", 0}, {"end", 1000}}}, {"range", "5-9"}},
        {{"path", "seg1.m4s"}, {"range", "5-9"}},
        {{"url", "https://other.example/seg2.m4s"}}}}};
  const auto made = streams::stream(format, "/out/a.f137.mp4");
  ASSERT_TRUE(std::holds_alternative<streams::Stream>(made));
  const auto& s = std::get<streams::Stream>(made);
  EXPECT_EQ(s.address.str(), "https://cdn.example/v/init.mp4");
  // A fractional filesize loses its fraction, 1.9 becoming 1, and still counts as exact because it
  // came from filesize and not from filesize_approx.
  EXPECT_EQ(s.size, 1u);
  EXPECT_TRUE(s.size_exact);
  const auto& pieces = std::get<streams::Kind::Dash>(s.kind.value).pieces;
  ASSERT_EQ(pieces.size(), 3u);
  // A range is held as offset and length. The end in byte_range is exclusive, so 0 to 1000 is 1000
  // bytes, and byte_range wins over the "5-9" beside it.
  EXPECT_EQ(pieces[0].range, (std::pair<std::uint64_t, std::uint64_t>{0, 1000}));
  EXPECT_EQ(pieces[1].address.str(), "https://cdn.example/v/seg1.m4s");
  // The end in the text form is inclusive: "5-9" covers bytes 5, 6, 7, 8 and 9, hence offset 5 and
  // length 5.
  EXPECT_EQ(pieces[1].range, (std::pair<std::uint64_t, std::uint64_t>{5, 5}));
  // A piece without a range has an empty optional, which differs from a range of length 0.
  EXPECT_FALSE(pieces[2].range);

  Json backwards = format;
  // One range that ends before it starts refuses the whole stream. The piece is not taken without
  // its range, which would put wrong bytes into the file.
  backwards["fragments"][1]["range"] = "9-5";
  EXPECT_EQ(reason_of(streams::stream(backwards, {})), "a stream in pieces (http_dash_segments)");
}

TEST(Streams, HeadersKeepTheirOrderAndTheCookiesBecomeOneHeader) {
  // nlohmann::json keeps object keys sorted, so the headers are walked as Cookie, N, User-Agent
  // whatever order they are written in here.
  const Json format = {{"http_headers", {{"Cookie", "x=1"}, {"User-Agent", "UA"}, {"N", 5}}},
                       {"cookies", "y=2; Domain=.example.com; Path=/"},
                       {"filesize", 0},
                       {"filesize_approx", 1000},
                       {"url", "https://a/v"}};
  // The cookies field replaces the Cookie among the headers and goes last. N is left out because
  // its value is a number and not a string.
  EXPECT_EQ(streams::headers_of(format),
            (streams::Headers{{"User-Agent", "UA"}, {"Cookie", "y=2"}}));
  // Attributes such as Path and Secure are dropped and the remaining name=value pairs joined into
  // one header value.
  EXPECT_EQ(streams::cookie_header("a=1; Path=/; b=2; Secure"), "a=1; b=2");
  // With attributes alone there is no header at all, rather than an empty one.
  EXPECT_FALSE(streams::cookie_header("Path=/; Secure"));
  const auto s = streams::stream_of(format);
  ASSERT_TRUE(s);
  // A filesize of 0 counts as unknown, so the size falls back to filesize_approx and is marked as
  // not exact.
  EXPECT_EQ(s->size, 1000u);
  EXPECT_FALSE(s->size_exact);
  // A format that has no format_id gets "0".
  EXPECT_EQ(s->format_id, "0");
}

Json chosen(std::string filename, std::string ext, Json formats) {
  return {{"filename", std::move(filename)},
          {"ext", std::move(ext)},
          {"requested_formats", std::move(formats)}};
}

// A format that can always be streamed, so that in the plan's cases the id and the extension are
// what decide; both become part of the file name.
Json direct(std::string id, std::string ext) {
  return {{"format_id", std::move(id)},
          {"ext", std::move(ext)},
          {"protocol", "https"},
          {"url", "https://a/v"}};
}

// The extension of filename is cut off when it is the chosen ext, so Clip.mkv gives Clip.f137.mp4,
// but Clip.part3 with ext mkv keeps its ending and gives Clip.part3.f137.mp4. A filename outside
// the folder, a ".." in its path, and an id or ext that holds path parts each refuse the plan,
// since those texts would otherwise choose where a file is written.
TEST(Streams, ThePlanNamesEachFormatAsYtDlpDoesAndStaysInTheFolder) {
  const struct {
    Json info;
    std::vector<std::string> want;  // the stream files, or the reason
  } cases[] = {
      {chosen("/out/Clip.mkv", "mkv", {direct("137", "mp4"), direct("140", "m4a")}),
       {"/out/Clip.f137.mp4", "/out/Clip.f140.m4a"}},
      {chosen("/out/Clip.part3", "mkv", {direct("137", "mp4")}), {"/out/Clip.part3.f137.mp4"}},
      {chosen("/elsewhere/Clip.mp4", "mp4", {direct("137", "mp4")}),
       {"yt-dlp gave no address for it"}},
      {chosen("/out/../Clip.mp4", "mp4", {direct("137", "mp4")}),
       {"yt-dlp gave no address for it"}},
      {chosen("/out/Clip.mp4", "mp4", {direct("../137", "mp4")}),
       {"yt-dlp gave no address for it"}},
      {chosen("/out/Clip.mp4", "mp4", {direct("137", "mp4/../../x")}),
       {"yt-dlp gave no address for it"}},
      {chosen("/out/Clip.mp4", "mp4", {direct("..", "mp4")}), {"yt-dlp gave no address for it"}},
      {{{"filename", "/out/Clip.mp4"}, {"is_live", true}}, {"a live stream still being recorded"}},
  };
  for (const auto& c : cases) {
    const auto made = streams::plan(c.info, "/out");
    // Holds either the single reason or the stream paths, so both outcomes are compared with the
    // same want list.
    std::vector<std::string> got;
    if (const auto* reason = std::get_if<Helper>(&made)) {
      got.push_back(reason->english());
    } else {
      for (const auto& s : std::get<streams::Plan>(made).streams)
        got.push_back(s.path.string());
    }
    EXPECT_EQ(got, c.want) << c.info.dump();
  }
  // Leading dots do not begin an extension, as in Python's os.path.splitext, so "..mp4" is all
  // stem.
  EXPECT_EQ(streams::splitext("..mp4"), (std::pair<std::string, std::string>{"..mp4", ""}));
  EXPECT_EQ(streams::splitext("a.b.mp4"), (std::pair<std::string, std::string>{"a.b", ".mp4"}));
}

// Each expected segment reads as start, position reached and end, shifted by the sizes of the
// streams before it.
TEST(Streams, SegmentsLayTheStreamsEndToEnd) {
  using Seg = jvr_engine::download::SegmentView;
  // Stream 1 is running, so stream 0 shows as finished, 0 to 100. Its own segment 0, 10, 50 moves
  // up by 100 and becomes 100, 110, 150.
  EXPECT_EQ(streams::segments({100, 50}, 1, {{0, 10, 50}}),
            (std::vector<Seg>{{0, 100, 100}, {100, 110, 150}}));
  // A later stream of unknown size has no end to draw and is left out.
  EXPECT_EQ(streams::segments({100, std::nullopt}, 0, {{0, 30, 100}}),
            (std::vector<Seg>{{0, 30, 100}}));
  // A later stream of known size shows as not begun: its position equals its start, 100.
  EXPECT_EQ(streams::segments({100, 50}, 0, {{0, 30, 100}}),
            (std::vector<Seg>{{0, 30, 100}, {100, 100, 150}}));
}

}  // namespace

namespace {

// The link is given an answer beforehand, hands it out once without a lookup, and calls look_up
// from the second unlock on. The counter and the notes show which of the two happened.
TEST(StreamLinkTest, TheFirstAnswerIsTheStreamsOwnAndLaterOnesAskYtDlp) {
  std::atomic<int> asked{0};
  auto look_up = std::make_shared<const streams::LookUp>(
      [&asked](const std::string& id) -> std::expected<Json, std::string> {
        ++asked;
        // Refusing other ids lets the link for format 140 below meet a failing lookup.
        if (id != "137") return std::unexpected(std::string("wrong format"));
        return Json{{"format_id", "137"},
                    {"protocol", "https"},
                    {"url", "https://fresh.example/v"},
                    {"http_headers", {{"User-Agent", "UA"}}}};
      });
  const auto first = *jvr_engine::url::Url::parse("https://first.example/v");
  const streams::StreamLink link(1000, "137", look_up, streams::unlocked(first, {}, 1000));
  EXPECT_EQ(link.debug(), "StreamLink(137)");
  EXPECT_EQ(link.name(), "yt-dlp");
  jvr_engine::rt::Runtime runtime{1, 1};
  std::vector<std::string> notes;
  const jvr_engine::unlock::Progress note = [&notes](std::string_view text, std::optional<float>) {
    notes.emplace_back(text);
  };
  const auto one = runtime.block_on(link.unlock(first, note));
  ASSERT_TRUE(one && *one);
  EXPECT_EQ((*one)->url.str(), "https://first.example/v");
  EXPECT_EQ(asked.load(), 0);
  EXPECT_TRUE(notes.empty());
  const auto two = runtime.block_on(link.unlock(first, note));
  ASSERT_TRUE(two && *two);
  EXPECT_EQ((*two)->url.str(), "https://fresh.example/v");
  // The fresh JSON has no filesize, so these 1000 bytes are the size the link was made with.
  EXPECT_EQ((*two)->size, 1000u);
  EXPECT_EQ(asked.load(), 1);
  EXPECT_EQ(notes, std::vector<std::string>{"Asking yt-dlp for a new address for format 137"});
  // The note names the host of the new address, not the whole address.
  EXPECT_EQ(link.noted(**two), "yt-dlp's address for format 137: from fresh.example");

  // The first unlock of this link uses up the prepared answer, so its result is dropped; the
  // second one is what reaches look_up with "140".
  const streams::StreamLink wrong(std::nullopt, "140", look_up,
                                  streams::unlocked(first, {}, std::nullopt));
  (void)runtime.block_on(wrong.unlock(first, note));
  const auto refused = runtime.block_on(wrong.unlock(first, note));
  ASSERT_FALSE(refused);
  // The lookup's own error text comes through unchanged.
  EXPECT_EQ(refused.error().text(), "wrong format");
}

}  // namespace
