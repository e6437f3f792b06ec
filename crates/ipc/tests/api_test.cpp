/*
 * Pins the JSON lines of the api answers in both directions, the text line writes and the values
 * or errors read gives back, then the sorting of answer lines into kinds, the QR drawing and the
 * wording of errors. Most tests run a table of cases under SCOPED_TRACE, so a failure names its
 * row. The writing and round-trip tests share two filled sample records. The QR test encodes each
 * payload a second time with libqrencode and compares the drawing with that matrix, module by
 * module.
 */
#include "jvr_ipc/api.hpp"

#include <gtest/gtest.h>
#include <qrencode.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "jvr_ipc/answer_kind.hpp"

namespace {

namespace api = jvr_ipc::api;
using api::line;
using api::read;

// Sets size and added, which may be null, and leaves error unset. It returns a fresh value, so a
// test can change its copy without touching the others.
api::DownloadInfo sample_download() {
  return api::DownloadInfo{.id = 7,
                           .file = "a.iso",
                           .url = "https://x.test/a.iso",
                           .path = "/home/u/Downloads/a.iso",
                           .status = api::status::kDownloading,
                           .size = 1000,
                           .downloaded = 250,
                           .speed = 50,
                           .added = "2024-05-01T10:00:00Z",
                           .category = "software"};
}

// Sets the optional keys too, so the writer has to show each of them and their order. The sparse
// audio choice in ExactLines is the counterpart that shows which keys vanish when unset.
api::VideoChoice full_choice() {
  return api::VideoChoice{.label = "1080p",
                          .ext = "mp4",
                          .size = 123456,
                          .audio = false,
                          .height = 1080,
                          .fps = 60,
                          .kbps = 4500,
                          .original = true,
                          .codec = "avc1",
                          .range = "HDR",
                          .approx = true};
}

// Whole lines are compared, so key order is part of the contract, and so is the difference between
// a null key and an absent one: an unset token or title is written as null, while an unset reason,
// message, code or notice leaves no key.
TEST(ApiWrite, ExactLines) {
  api::VideoLookupAnswer ready = api::VideoLookupAnswer::of(api::state::kList);
  ready.token = "t";
  ready.title = "Clip";
  // The audio choice has no size and still writes "size":null, but the keys from height on are
  // left out. The second choice writes them all.
  ready.choices = {api::VideoChoice{.label = "audio", .ext = "m4a", .audio = true}, full_choice()};
  ready.notice = api::VideoNotice{.text = "Update", .link = "Get it", .url = "https://u.test"};
  struct Case {
    const char* name;
    std::string got;
    const char* want;
  } cases[] = {
      {"pending", line(api::VideoLookupAnswer::pending("abc")),
       R"({"state":"pending","token":"abc","title":null})"},
      {"failed", line(api::VideoLookupAnswer::failed(api::reason::kNoYtdlp)),
       R"({"state":"failed","token":null,"title":null,"reason":"no-ytdlp"})"},
      {"failed with message", line(api::VideoLookupAnswer::failed(api::reason::kError, "boom")),
       R"({"state":"failed","token":null,"title":null,"reason":"error","message":"boom"})"},
      {"empty reason and message are left out",
       line(api::VideoLookupAnswer{.state = "gone", .reason = "", .message = ""}),
       R"({"state":"gone","token":null,"title":null})"},
      {"choices and notice", line(ready),
       R"({"state":"list","token":"t","title":"Clip","choices":[)"
       R"({"label":"audio","ext":"m4a","size":null,"audio":true},)"
       R"({"label":"1080p","ext":"mp4","size":123456,"audio":false,"height":1080,"fps":60,)"
       R"("kbps":4500,"original":true,"codec":"avc1","range":"HDR","approx":true}],)"
       R"("notice":{"text":"Update","link":"Get it","url":"https://u.test"}})"},
      {"error without code", line(api::ErrorAnswer{.error = "bad"}), R"({"error":"bad"})"},
      {"error with code", line(api::unknown_queue()),
       R"({"error":"no such queue","code":"unknown-queue"})"},
      {"non-ASCII stays UTF-8", line(api::remote_not_listening()),
       "{\"error\":\"the remote control isn't listening (Options \xE2\x86\x92 Remote)\","
       "\"code\":\"remote-off\"}"},
      {"escapes", line(api::ErrorAnswer{.error = "a\"b\\c\td\ne\x01"}),
       R"({"error":"a\"b\\c\td\ne\u0001"})"},
      {"add waiting", line(api::AddAnswer::waiting_for_files()), R"({"pending":true})"},
      {"add done", line(api::AddAnswer::added(42)), R"({"id":42,"pending":false})"},
      {"api", line(api::ApiAnswer{.api = true}), R"({"api":true})"},
      {"act empty", line(api::ActAnswer{}), R"({"done":[],"skipped":[]})"},
      {"act", line(api::ActAnswer{.done = {1, 2}, .skipped = {{3, api::why::kComplete}}}),
       R"({"done":[1,2],"skipped":[{"id":3,"why":"complete"}]})"},
      {"pair", line(api::PairAnswer{.code = "123456", .urls = {"http://h:1/"}, .qr = "Q\n"}),
       R"({"code":"123456","minutes":10,"urls":["http://h:1/"],"qr":"Q\n"})"},
  };
  // EXPECT_EQ rather than ASSERT_EQ lets the remaining rows run after one has failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

// Starts from a full list and changes it step by step, so each later check covers just the keys
// touched since the last one.
TEST(ApiWrite, ListWithOneOfEach) {
  api::ListAnswer list{.downloads = {sample_download()},
                       .speed = 50,
                       .queues = {{.name = "Main", .running = true, .ids = {7, 9}}},
                       .categories = {{.key = "software", .name = "Software"}}};
  EXPECT_EQ(line(list),
            R"({"downloads":[{"id":7,"file":"a.iso","url":"https://x.test/a.iso",)"
            R"("path":"/home/u/Downloads/a.iso","status":"Downloading","size":1000,)"
            R"("downloaded":250,"speed":50,"added":"2024-05-01T10:00:00Z","category":"software"}],)"
            R"("speed":50,"queues":[{"name":"Main","running":true,"ids":[7,9]}],)"
            R"("categories":[{"key":"software","name":"Software"}],"free":null})");
  // Clearing these two must turn their values into null and keep the keys in the download record.
  list.downloads.front().size.reset();
  list.downloads.front().added.reset();
  list.free = 5;
  std::string text = line(list);
  EXPECT_NE(text.find(R"("size":null)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("added":null)"), std::string::npos) << text;
  // Matching the closing brace shows that free is the last key as long as turn_off is unset;
  // unlike free, turn_off is not written as null.
  EXPECT_TRUE(text.ends_with(R"("free":5})")) << text;
  list.turn_off = api::TurnOffInfo{.action = "ShutDown", .seconds = 28, .force = true};
  text = line(list);
  EXPECT_TRUE(
      text.ends_with(R"("free":5,"turn_off":{"action":"ShutDown","seconds":28,"force":true}})"))
      << text;
}

// The error key needs both the error status and a non-empty text. A stopped or queued download
// that still carries "old failure" must not show it, and an error status with no text or an empty
// one writes no key.
TEST(ApiWrite, DownloadErrorOnlyWhileInError) {
  struct Case {
    const char* status;
    std::optional<std::string> error;
    bool written;
  } cases[] = {
      {api::status::kError, "disk full", true},
      {api::status::kError, std::nullopt, false},
      {api::status::kError, "", false},
      {api::status::kStopped, "old failure", false},
      {api::status::kQueued, "old failure", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    api::DownloadInfo d = sample_download();
    d.status = c.status;
    d.error = c.error;
    std::string text = line(api::ListAnswer{.downloads = {d}});
    // The colon is part of the search, so only a key can match, not a status or other value
    // spelled the same way.
    EXPECT_EQ(text.find(R"("error":)") != std::string::npos, c.written) << text;
    if (c.written) {
      // The pattern runs from category to the closing brace, which fixes error as the last key of
      // the record.
      EXPECT_NE(text.find(R"("category":"software","error":"disk full"})"), std::string::npos)
          << text;
    }
  }
}

// A download's name or a server's message may hold any bytes: the answer is still one JSON line
// with no control byte, and a client reads back every text that was UTF-8.
TEST(ApiWrite, TextThatIsNotUtf8IsWrittenInItsVisibleForm) {
  // C3 opens a two-byte sequence, but 28 is '(' and no continuation byte. The bad byte becomes the
  // four characters \xc3, whose backslash JSON then doubles, and '(' is kept as it is.
  EXPECT_EQ(line(api::ErrorAnswer{.error = "\xC3\x28"}), R"({"error":"\\xc3("})");
  const std::string listed = line(api::ListAnswer{.categories = {{.key = "k", .name = "\xFF"}}});
  EXPECT_NE(listed.find(R"({"key":"k","name":"\\xff"})"), std::string::npos) << listed;
  // Valid UTF-8 throughout, so no byte turns into the visible form. It holds ESC, BEL, DEL, U+009B
  // (C2 9B) and the right-to-left override U+202E (E2 80 AE). JSON itself demands escapes only
  // below U+0020; the last three are escaped here as well, whereas the arrow in ExactLines stays
  // raw.
  const std::string hostile = "\x1b]0;pwned\x07\x1b[31m\x7f\xc2\x9b\xe2\x80\xae";
  const std::string error = line(api::ErrorAnswer{.error = hostile});
  EXPECT_EQ(error, R"({"error":"\u001b]0;pwned\u0007\u001b[31m\u007f\u009b\u202e"})");
  // An independent parse must give back the very same bytes, which the visible form used for
  // invalid text could not do.
  EXPECT_EQ(nlohmann::json::parse(error)["error"], hostile);
}

// The limit is 2000 code points, not bytes, and the cut must never fall inside a character.
TEST(ApiWrite, FailedMessageIsCutByCharacters) {
  // 2001 characters of two bytes make 4002 bytes. Keeping 2000 of them leaves 4000 bytes, where a
  // limit counted in bytes would keep just 1000 characters.
  std::string two_byte;
  for (int i = 0; i < 2001; ++i)
    two_byte += "\xC3\xA9";  // é
  struct Case {
    const char* name;
    std::string message;
    std::string kept;
  } cases[] = {
      {"two-byte characters", two_byte, two_byte.substr(0, 4000)},
      {"at the limit", std::string(2000, 'x'), std::string(2000, 'x')},
      {"one over", std::string(2001, 'x'), std::string(2000, 'x')},
      {"four-byte character last", std::string(1999, 'x') + "\xF0\x9F\x98\x80y",
       std::string(1999, 'x') + "\xF0\x9F\x98\x80"},
  };
  // In the last row the four-byte character is number 2000, so it stays whole, the kept text is
  // 2003 bytes long, and only the y after it is dropped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = api::VideoLookupAnswer::failed(api::reason::kError, c.message);
    EXPECT_EQ(a.message, c.kept);
  }
  // Without a message the field stays unset; it does not become an empty string.
  EXPECT_EQ(api::VideoLookupAnswer::failed(api::reason::kError).message, std::nullopt);
}

// Writes the value, reads the line back and compares with operator==, so a field lost on the way
// shows up when it differs from its default. A failed ASSERT returns from this helper only, and
// the calling test goes on with its next value.
template <class T>
void expect_round_trip(const T& value) {
  std::string text = line(value);
  SCOPED_TRACE(text);
  ASSERT_FALSE(text.empty());
  auto back = read<T>(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(*back == value);
}

TEST(ApiRead, EveryAnswerRoundTrips) {
  // The counterpart of the sample: null size and added, an empty category, and a name mixing
  // Japanese text, quotes, a backslash and a tab. The status has to be the error one, since the
  // writer drops the error text under the others and the comparison would then fail.
  api::DownloadInfo failed = sample_download();
  failed.id = 8;
  failed.status = api::status::kError;
  failed.error = "disk full";
  failed.size.reset();
  failed.added.reset();
  failed.category = "";
  failed.file = "\xE6\x97\xA5\xE6\x9C\xAC \"q\" \\ \t.bin";

  expect_round_trip(api::ErrorAnswer{.error = "x"});
  expect_round_trip(api::api_off());
  expect_round_trip(api::ActAnswer{});
  // UINT64_MAX shows that ids stay 64-bit integers all the way. Passed through a double it would
  // round up to 2^64 and no longer compare equal.
  expect_round_trip(
      api::ActAnswer{.done = {1, UINT64_MAX},
                     .skipped = {{2, api::why::kNotRunning}, {3, api::why::kRunningPauseFirst}}});
  expect_round_trip(api::AddAnswer::added(5));
  expect_round_trip(api::AddAnswer::waiting_for_files());
  expect_round_trip(api::ApiAnswer{.api = false});
  expect_round_trip(
      api::pair_answer("654321", {"http://10.0.0.2:7000/", "http://[fe80::1]:7000/"}));
  expect_round_trip(api::ListAnswer{});
  // Mixes a full and a sparse download, and a queue with ids and one without. The free value,
  // 2^40, does not fit in 32 bits.
  expect_round_trip(api::ListAnswer{.downloads = {sample_download(), failed},
                                    .speed = 99,
                                    .queues = {{"Main", true, {7}}, {"Night", false, {}}},
                                    .categories = {{"video", "Video"}},
                                    .free = 1ull << 40});
  expect_round_trip(api::ListAnswer{.turn_off = api::TurnOffInfo{"Sleep", 3, false}});
  expect_round_trip(api::VideoLookupAnswer::pending("tok"));
  expect_round_trip(api::VideoLookupAnswer::failed(api::reason::kNoChoices, "none found"));
  expect_round_trip(api::VideoLookupAnswer{
      .state = api::state::kList,
      .token = "t",
      .title = "T",
      .choices = {full_choice(), api::VideoChoice{.label = "a", .ext = "webm"}},
      .notice = api::VideoNotice{"n", "l", "u"}});
}

// Returns an empty string when the text is accepted. The callers search the result for a non-empty
// fragment, so a line that should have been refused fails its row.
template <class T>
std::string error_of(std::string_view text) {
  auto r = read<T>(text);
  return r ? std::string() : r.error();
}

// Most rows break one thing in an otherwise acceptable line, some of them inside a nested record
// whose outer object is complete. The value 4294967296 is 2^32, one more than a u32 can hold. In
// the last row a second object follows a finished one, which shows that the text must be a single
// JSON value.
TEST(ApiRead, RefusesMissingOrMistypedKeys) {
  struct Case {
    // Every error_of<T> has this same signature, so one table can hold rows for different answer
    // types.
    std::string (*error)(std::string_view);
    const char* text;
    const char* want;
  } cases[] = {
      {error_of<api::ErrorAnswer>, R"({"code":"api-off"})", "missing field `error`"},
      {error_of<api::ActAnswer>, R"({"skipped":[]})", "missing field `done`"},
      {error_of<api::ActAnswer>, R"({"done":[],"skipped":[{"id":1}]})", "missing field `why`"},
      {error_of<api::ActAnswer>, R"({"done":[-1],"skipped":[]})", "expected u64"},
      {error_of<api::AddAnswer>, R"({"id":1})", "missing field `pending`"},
      {error_of<api::ApiAnswer>, R"({})", "missing field `api`"},
      {error_of<api::ApiAnswer>, R"({"api":"on"})", "expected a boolean for field `api`"},
      {error_of<api::PairAnswer>, R"({"minutes":10,"urls":[],"qr":""})", "missing field `code`"},
      {error_of<api::PairAnswer>, R"({"code":"1","urls":[],"qr":""})", "missing field `minutes`"},
      {error_of<api::PairAnswer>, R"({"code":"1","minutes":10,"qr":""})", "missing field `urls`"},
      {error_of<api::PairAnswer>, R"({"code":"1","minutes":10,"urls":[]})", "missing field `qr`"},
      {error_of<api::PairAnswer>, R"({"code":"1","minutes":4294967296,"urls":[],"qr":""})",
       "expected u32"},
      {error_of<api::ListAnswer>, R"({"speed":0,"queues":[],"categories":[]})",
       "missing field `downloads`"},
      {error_of<api::ListAnswer>, R"({"downloads":{},"speed":0,"queues":[],"categories":[]})",
       "expected a sequence for field `downloads`"},
      {error_of<api::ListAnswer>,
       R"({"downloads":[{"file":"f","url":"u","path":"p","status":"Queued","downloaded":0,)"
       R"("speed":0}],"speed":0,"queues":[],"categories":[]})",
       "missing field `id`"},
      {error_of<api::ListAnswer>,
       R"({"downloads":[{"id":1,"file":"f","url":"u","path":"p","status":"Queued",)"
       R"("downloaded":0}],"speed":0,"queues":[],"categories":[]})",
       "missing field `speed`"},
      {error_of<api::ListAnswer>,
       R"({"downloads":[],"speed":0,"queues":[{"name":"q","ids":[]}],"categories":[]})",
       "missing field `running`"},
      {error_of<api::ListAnswer>,
       R"({"downloads":[],"speed":0,"queues":[],"categories":[{"key":"k"}]})",
       "missing field `name`"},
      {error_of<api::ListAnswer>,
       R"({"downloads":[],"speed":0,"queues":[],"categories":[],"free":"1"})",
       "expected u64 for field `free`"},
      {error_of<api::VideoLookupAnswer>, R"({"token":null,"title":null})", "missing field `state`"},
      {error_of<api::VideoLookupAnswer>, R"({"state":"list","choices":[{"height":-1}]})",
       "expected u32 for field `height`"},
      {error_of<api::VideoLookupAnswer>, R"({"state":"ready","notice":{"text":"t","url":"u"}})",
       "missing field `link`"},
      {error_of<api::ErrorAnswer>, R"(["error"])", "expected an object"},
      {error_of<api::ErrorAnswer>, R"({"error":"x"}{})", "syntax error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error = c.error(c.text);
    // Only a fragment is matched, which leaves the reader free to put more detail around it.
    EXPECT_NE(error.find(c.want), std::string::npos) << error;
  }
}

// Repeats are refused in nested records as well as at the top. A key counts as seen even when its
// first value was null: "free":null followed by "free":1 is still a duplicate.
TEST(ApiRead, RefusesDuplicateKeys) {
  struct Case {
    std::string (*error)(std::string_view);
    const char* text;
  } cases[] = {
      {error_of<api::ErrorAnswer>, R"({"error":"a","error":"b"})"},
      {error_of<api::ActAnswer>, R"({"done":[],"skipped":[{"id":1,"why":"x","id":2}]})"},
      {error_of<api::ListAnswer>,
       R"({"downloads":[],"speed":0,"queues":[],"categories":[],"free":null,"free":1})"},
      {error_of<api::VideoLookupAnswer>,
       R"({"state":"ready","notice":{"text":"t","link":"l","url":"u","url":"v"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NE(c.error(c.text).find("duplicate field"), std::string::npos);
  }
}

// Unknown keys are skipped at each level, whatever their value, including a nested object. That
// lets a client read lines from a server that writes more keys than it knows.
TEST(ApiRead, UnknownKeysAreIgnoredAndOptionalKeysDefault) {
  auto list = read<api::ListAnswer>(
      R"({"extra":{"deep":[1,{"x":2}]},"downloads":[{"id":3,"file":"f","url":"u","path":"p",)"
      R"("status":"Stopped","downloaded":1,"speed":0,"eta":5}],"speed":0,)"
      R"("queues":[{"name":"q","running":false,"ids":[3],"order":1}],)"
      R"("categories":[{"key":"k","name":"K","icon":"i"}]})");
  ASSERT_TRUE(list) << list.error();
  // The keys size, added and category are absent from the text, so this expected value leaves them
  // at their defaults.
  EXPECT_EQ(*list, (api::ListAnswer{.downloads = {{.id = 3,
                                                   .file = "f",
                                                   .url = "u",
                                                   .path = "p",
                                                   .status = "Stopped",
                                                   .downloaded = 1}},
                                    .queues = {{"q", false, {3}}},
                                    .categories = {{"k", "K"}}}));

  // An empty object is a valid choice, so no key of a choice is required, and a null notice reads
  // the same as an absent one. The token and title are missing here too and stay unset.
  auto video = read<api::VideoLookupAnswer>(
      R"({"state":"list","new":true,"choices":[{},{"label":"l","extra":[]}],"notice":null})");
  ASSERT_TRUE(video) << video.error();
  EXPECT_EQ(*video,
            (api::VideoLookupAnswer{
                .state = "list", .choices = {api::VideoChoice{}, api::VideoChoice{.label = "l"}}}));

  auto error = read<api::ErrorAnswer>(R"({"error":"e","hint":"h"})");
  ASSERT_TRUE(error) << error.error();
  EXPECT_EQ(*error, api::ErrorAnswer{.error = "e"});
  // A null id equals no id, which is why this matches the waiting answer.
  auto add = read<api::AddAnswer>(R"({"pending":true,"id":null,"file":"x"})");
  ASSERT_TRUE(add) << add.error();
  EXPECT_EQ(*add, api::AddAnswer::waiting_for_files());

  // A null code is no code; a list without queues and categories has none.
  auto no_code = read<api::ErrorAnswer>(R"({"error":"e","code":null})");
  ASSERT_TRUE(no_code) << no_code.error();
  EXPECT_EQ(*no_code, api::ErrorAnswer{.error = "e"});
  auto bare = read<api::ListAnswer>(R"({"downloads":[],"speed":4})");
  ASSERT_TRUE(bare) << bare.error();
  // The non-zero speed proves that the line was really read, since a default ListAnswer would not
  // match.
  EXPECT_EQ(*bare, api::ListAnswer{.speed = 4});
}

// Words match by exact bytes: another case, a leading space or a trailing character gives Other. A
// record may have a space before it, but the whole line must be one JSON object, so text after the
// closing brace, an array or a bare number gives Other as well.
TEST(AnswerKind, WordsMatchExactlyAndRecordsAreObjects) {
  struct Case {
    const char* line;
    jvr_ipc::AnswerKind kind;
  };
  using jvr_ipc::AnswerKind;
  const Case cases[] = {
      {"ok", AnswerKind::Ok},
      {"gone", AnswerKind::Gone},
      {"denied", AnswerKind::Denied},
      {"timeout", AnswerKind::Timeout},
      {"too-large", AnswerKind::TooLarge},
      {"", AnswerKind::Empty},
      {R"({"done":[],"skipped":[]})", AnswerKind::Record},
      {R"( {"error":"e"})", AnswerKind::Record},
      {"OK", AnswerKind::Other},
      {" gone", AnswerKind::Other},
      {"timeout!", AnswerKind::Other},
      {R"(["e","c"])", AnswerKind::Other},
      {"7", AnswerKind::Other},
      {R"({"a":1} x)", AnswerKind::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(jvr_ipc::answer_kind(c.line), c.kind);
  }
}

// --- QR drawing ---

struct QrFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

// Each line feed ends a line instead of separating two: "a\nb\n" gives two lines with no empty
// third one, while an empty line in the middle is kept.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));  // a line without its line feed
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Each character as (upper light, lower light); nullopt for anything not a drawing character.
std::optional<std::vector<std::pair<bool, bool>>> cells(const std::string& l) {
  std::vector<std::pair<bool, bool>> out;
  // The step depends on the character: the block characters take three bytes in UTF-8 and the
  // space takes one.
  for (std::size_t i = 0; i < l.size();) {
    // compare shortens its count to the bytes that are left, so a character cut off at the end of
    // the line matches nothing and ends in nullopt.
    if (l.compare(i, 3, "\u2588") == 0) {
      out.emplace_back(true, true);
      i += 3;
    } else if (l.compare(i, 3, "\u2580") == 0) {
      // The upper half block paints the top of the cell. Painted means light here, so a space
      // stands for two dark modules.
      out.emplace_back(true, false);
      i += 3;
    } else if (l.compare(i, 3, "\u2584") == 0) {
      out.emplace_back(false, true);
      i += 3;
    } else if (l[i] == ' ') {
      out.emplace_back(false, false);
      i += 1;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

TEST(ApiQr, DrawingDecodesToTheEncodedMatrix) {
  // A short address, a long one that needs a larger symbol, and three bytes with a zero in the
  // middle. The last one needs the explicit length, since the constructor would otherwise stop
  // after "a".
  const std::string payloads[] = {
      "http://192.168.1.20:8731/#pair=482913",
      "https://a-rather-long-host-name.example.test:65535/some/deeper/path/to/make/it/grow/"
      "#pair=000000000000000000000000000000000000000000000000000000000000",
      std::string("a\0b", 3),
  };
  for (const std::string& payload : payloads) {
    SCOPED_TRACE(payload);
    // Version 0 lets the library choose the smallest symbol that fits, and level L is its lowest
    // error correction. qr_text has to arrive at the same matrix, so a change to its settings must
    // be made here too.
    std::unique_ptr<QRcode, QrFree> code(
        QRcode_encodeData(static_cast<int>(payload.size()),
                          reinterpret_cast<const unsigned char*>(payload.data()), 0, QR_ECLEVEL_L));
    ASSERT_TRUE(code);
    const int n = code->width;
    // Coordinates outside the symbol are the light border. Inside, the modules lie row by row, one
    // byte each, and the lowest bit is 1 for a dark one.
    auto light = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= n || y >= n) return true;
      return (code->data[y * n + x] & 1) == 0;
    };

    std::string text = api::qr_text(payload);
    ASSERT_TRUE(text.ends_with('\n'));
    auto lines = split_lines(text);
    // Two border rows above and two below give n + 4 rows, drawn two to a line. The width n is
    // odd, so this rounds up: n = 21 makes 25 rows and 13 lines.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>((n + 5) / 2));
    for (std::size_t row = 0; row < lines.size(); ++row) {
      SCOPED_TRACE(row);
      auto drawn = cells(lines[row]);
      ASSERT_TRUE(drawn) << lines[row];
      ASSERT_EQ(drawn->size(), static_cast<std::size_t>(n + 4));
      // The first line covers y = -2 and -1. With n = 21 the last one, row 12, covers 22 and 23,
      // where 22 is the final border row and 23 lies past it; light answers true for both.
      const int y = 2 * static_cast<int>(row) - 2;
      for (int x = -2; x < n + 2; ++x) {
        // Adding 2 moves the border's first column, x = -2, to index 0.
        auto [upper, lower] = (*drawn)[static_cast<std::size_t>(x + 2)];
        ASSERT_EQ(upper, light(x, y)) << "x " << x;
        ASSERT_EQ(lower, light(x, y + 1)) << "x " << x;
      }
    }
    // The border and the half row below it: first and last lines fully light.
    EXPECT_EQ(cells(lines.front()), std::vector(n + 4, std::pair(true, true)));
    EXPECT_EQ(cells(lines.back()), std::vector(n + 4, std::pair(true, true)));
  }
}

// An empty text gives an empty string, not a symbol holding no data. The pair answer without
// addresses below ends up with the same empty qr.
TEST(ApiQr, NothingToEncodeGivesNoDrawing) {
  EXPECT_EQ(api::qr_text(""), "");
}

// The drawing holds the first address with the code appended as a #pair= fragment; the second
// address has no part in it.
TEST(ApiQr, PairAnswerDrawsTheFirstAddress) {
  auto a = api::pair_answer("123456", {"http://10.0.0.2:7000/", "http://10.0.0.3:7000/"});
  EXPECT_EQ(a.code, "123456");
  EXPECT_EQ(a.minutes, 10u);
  EXPECT_EQ(a.qr, api::qr_text("http://10.0.0.2:7000/#pair=123456"));
  // Needed beside the comparison above, which would also hold if both sides were empty.
  EXPECT_FALSE(a.qr.empty());
  EXPECT_EQ(api::pair_answer("123456", {}),
            (api::PairAnswer{.code = "123456", .minutes = 10, .urls = {}, .qr = ""}));
}

// The name is put in quotes, with the quote, backslash, tab, carriage return and line feed written
// as backslash escapes. Other bytes, such as \x01 or the two bytes of é, pass unchanged into the
// error text; escaping them for JSON is left to line.
TEST(ApiErrors, UnknownNamesAreQuotedAndEscaped) {
  struct Case {
    const char* name;
    const char* error;
  } cases[] = {
      {"plain", R"(unknown query "plain")"},
      {"", R"(unknown query "")"},
      {"say \"hi\"", R"(unknown query "say \"hi\"")"},
      {"back\\slash", R"(unknown query "back\\slash")"},
      {"tab\tcr\rlf\n", R"(unknown query "tab\tcr\rlf\n")"},
      {"\x01 caf\xC3\xA9 /", "unknown query \"\x01 caf\xC3\xA9 /\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(api::unknown_query(c.name), (api::ErrorAnswer{.error = c.error}));
  }
  // Actions follow the same quoting rule as queries, with only the leading words different.
  EXPECT_EQ(api::unknown_action("go\"\n"),
            (api::ErrorAnswer{.error = R"(unknown action "go\"\n")"}));
}

}  // namespace
