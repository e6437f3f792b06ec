// The runner's small steps: answer values and the automation request's outcome.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "jvr_cli/run/ask.hpp"
#include "jvr_cli/run/values.hpp"

namespace jvr_cli {
namespace {

// Checks, inside the test process and without a running app, how results are turned into JSON
// values and how the app's answers become printed text or a failure. The value tests compare exact
// JSON text, so order, key names and number forms all count. The answer tests pass a reply, or a
// failed send, straight to answered() or paired() and capture the output stream around the call.
// An answer that carries its own error is printed by the step itself and comes back as an already
// reported failure, so that its text is not carried a second time.
std::vector<std::string> dumped(const std::vector<nlohmann::json>& values) {
  std::vector<std::string> out;
  // Without an indent dump() gives one compact line, and nlohmann::json keeps object keys in
  // alphabetical order, which makes the text fit for an exact comparison.
  for (const auto& value : values)
    out.push_back(value.dump());
  return out;
}

TEST(RunnerValues, SubtitleProblemsKeepTheirOrderAndSortTheirKeys) {
  EXPECT_TRUE(subtitle_problem_values({}).empty());
  const std::vector<SubtitleProblem> problems = {
      {"de", "German", "HTTP 404", false},
      {"pt-BR", "Portuguese (Brazil)", "could not be merged", true},
  };
  // "beside" comes last in the struct but first in the text, because keys are sorted while the
  // list itself is not. The second literal needs the j delimiter: its text contains a bracket
  // followed by a quote, which would end a plain raw string.
  EXPECT_EQ(
      dumped(subtitle_problem_values(problems)),
      (std::vector<std::string>{
          R"({"beside":false,"code":"de","name":"German","reason":"HTTP 404"})",
          R"j({"beside":true,"code":"pt-BR","name":"Portuguese (Brazil)","reason":"could not be merged"})j"}));
}

TEST(RunnerValues, TorrentFilesSkipPaddingButCountIt) {
  struct Case {
    const char* name;
    std::vector<jvr_torrent::FileEntry> files;
    std::vector<std::string> values;
  };
  // An index is the place in the full list, padding included: with ".pad/0" at 0, "album/01.flac"
  // gets 1 and not 0. Renumbering after the skip would make an index point at another file of the
  // torrent.
  const Case cases[] = {
      {"no files", {}, {}},
      {"padding first",
       {{".pad/0", 16, true}, {"album/01.flac", 1000, false}, {"album/cover.jpg", 5, false}},
       {R"({"index":1,"path":"album/01.flac","size":1000})",
        R"({"index":2,"path":"album/cover.jpg","size":5})"}},
      {"padding only", {{".pad/0", 16, true}, {".pad/1", 3, true}}, {}},
      {"padding between",
       {{"a", 1, false}, {".pad/0", 16, true}, {"b", 5000000000, false}},
       {R"({"index":0,"path":"a","size":1})", R"({"index":2,"path":"b","size":5000000000})"}},
  };
  // The 5000000000 in the last case is larger than 32 bits can hold, so it also shows that sizes
  // are not cut.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dumped(torrent_file_values(c.files)), c.values);
  }
}

TEST(RunnerAsk, AFailedRequestSaysTheAppIsNotRunning) {
  const std::string why = "not running: Connection refused";
  EXPECT_EQ(not_running(why),
            Failure::of("Skerry Download Manager isn't running (not running: Connection refused)"));
  // The error carries only "Connection refused"; the words "not running: " in the expected
  // sentence come from its kind.
  const jvr_ipc::SendError refused{jvr_ipc::SendError::Kind::NotRunning, "Connection refused"};
  EXPECT_EQ(answered(std::unexpected(refused)), std::unexpected(not_running(why)));
}

// Only an answer record or "ok" is an answer; everything else fails with its own sentence and
// prints nothing.
TEST(RunnerAsk, RefusalsAndMissingAnswersFailWithTheirSentence) {
  struct Case {
    const char* name;
    // Either the text the app sent back or the error of a send that got none. Refusals such as
    // "denied" are ordinary answers and arrive on the value side.
    std::expected<std::string, jvr_ipc::SendError> outcome;
    std::string message;
  };
  // The words are matched exactly: "timeout" has a sentence of its own, while "Timeout" falls
  // through to the unexpected answer and is quoted back.
  const Case cases[] = {
      {"closing", "gone", "Skerry Download Manager is closing; try again once it has started"},
      {"another start's token", "denied",
       "Skerry Download Manager refused the request: its channel file (ipc.json) is from another "
       "start; restart the app"},
      {"no answer in the app's time", "timeout",
       "Skerry Download Manager is running but didn't answer in time (a dialog may be open in "
       "it); try again"},
      {"too large", "too-large", "Skerry Download Manager refused the request as too large"},
      {"connection closed without an answer", "",
       "Skerry Download Manager is running but didn't answer (no answer)"},
      {"read timed out",
       std::unexpected(jvr_ipc::SendError{jvr_ipc::SendError::Kind::Refused,
                                          "Resource temporarily unavailable (os error 11)"}),
       "Skerry Download Manager is running but didn't answer (refused: Resource temporarily "
       "unavailable (os error 11))"},
      {"a word this side does not know", "Timeout",
       "unexpected answer from Skerry Download Manager: Timeout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStdout();
    const auto result = answered(c.outcome);
    // Fetching the text also ends the capture. GoogleTest allows one capture of a stream at a
    // time, so each must be closed before the next begins.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(result, std::unexpected(Failure::of(c.message)));
  }
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(answered(std::string("ok")).has_value());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ok\n");
}

TEST(RunnerPair, PrintsTheCodeInTwoHalvesAndTheAddressesJoined) {
  struct Case {
    const char* name;
    std::string answer;
    std::string out;
  };
  const Case cases[] = {
      {"two addresses",
       R"({"code":"12345678","minutes":10,"urls":["https://10.0.0.2:8443","https://h.local:8443"],"qr":"##\n"})",
       "##\n\nOpen https://10.0.0.2:8443  or  https://h.local:8443 on the phone (or scan the code "
       "above),\nthen enter the code 1234 5678 (it works once, for 10 minutes).\n"},
      {"one address, a short code", R"({"code":"123","minutes":5,"urls":["https://a:1"],"qr":""})",
       "\nOpen https://a:1 on the phone (or scan the code above),\nthen enter the code   (it "
       "works once, for 5 minutes).\n"},
      {"a cut inside a character", R"({"code":"abc\u00e9f","minutes":1,"urls":[],"qr":""})",
       "\nOpen  on the phone (or scan the code above),\nthen enter the code   (it works once, "
       "for 1 minutes).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(paired(c.answer).has_value());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out);
    // With --json the answer goes out as the app gave it, one line.
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(paired(c.answer, true).has_value());
    // The keys in these answers are not in alphabetical order, so parsing the answer and writing
    // it out again would change the text and fail here.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.answer + "\n");
  }
}

TEST(RunnerPair, AnswersThatAreNoPairingFail) {
  // All that is absent is "qr". The failure names the field and quotes the whole answer after it.
  const std::string missing = R"({"code":"12345678","minutes":10,"urls":[]})";
  EXPECT_EQ(paired(missing),
            std::unexpected(Failure::of("unexpected answer (missing field `qr`): " + missing)));
  // "ok" is a full answer for answered(), but a pairing needs an object with fields, so here it
  // fails.
  const auto ok = paired(std::string("ok"));
  // Must stop the test: error() may only be called when there is no value.
  ASSERT_FALSE(ok.has_value());
  // Only the start and the end are checked, since the middle is the parser's own wording.
  EXPECT_TRUE(ok.error().chain().starts_with("unexpected answer (")) << ok.error().chain();
  EXPECT_TRUE(ok.error().chain().ends_with("): ok")) << ok.error().chain();
  EXPECT_EQ(paired(std::string("timeout")),
            std::unexpected(Failure::of(
                "Skerry Download Manager is running but didn't answer in time (a dialog may be "
                "open in it); try again")));
  ::testing::internal::CaptureStderr();
  // In the text form the sentence goes to standard error, and the code that came with it is not
  // printed.
  EXPECT_EQ(paired(std::string(R"({"error":"the remote control is off","code":"remote-off"})")),
            std::unexpected(Failure(Reported{})));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "the remote control is off\n");
}

TEST(RunnerAsk, AnErrorAnswerIsPrintedAndCountsAsReported) {
  ::testing::internal::CaptureStdout();
  // Both calls share one capture, so the comparison below also fixes the order of the two lines
  // and the line end after each.
  const auto refused =
      answered(std::string(R"({"code":"api-off","error":"the automation API is off"})"));
  const auto listed = answered(std::string(R"({"downloads":[],"speed":0})"));
  const std::string out = ::testing::internal::GetCapturedStdout();
  // The answer was printed like any other, yet the call still fails, so a script can tell a
  // refusal from a result without reading the text.
  EXPECT_EQ(refused, std::unexpected(Failure(Reported{})));
  EXPECT_TRUE(listed.has_value());
  EXPECT_EQ(out,
            "{\"code\":\"api-off\",\"error\":\"the automation API is off\"}\n"
            "{\"downloads\":[],\"speed\":0}\n");
}

}  // namespace
}  // namespace jvr_cli
