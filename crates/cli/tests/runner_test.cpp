// The runner's small steps: answer values and the automation request's outcome.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "jvr_cli/run/ask.hpp"
#include "jvr_cli/run/values.hpp"

namespace jvr_cli {
namespace {

std::vector<std::string> dumped(const std::vector<nlohmann::json>& values) {
  std::vector<std::string> out;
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
  EXPECT_EQ(
      dumped(subtitle_problem_values(problems)),
      (std::vector<std::string>{
          R"({"beside":false,"code":"de","name":"German","reason":"HTTP 404"})",
          R"j({"beside":true,"code":"pt-BR","name":"Portuguese (Brazil)","reason":"could not be merged"})j"}));
}

TEST(RunnerValues, TorrentFilesSkipPaddingButCountIt) {
  struct Case {
    const char* name;
    std::vector<TorrentFileEntry> files;
    std::vector<std::string> values;
  };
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dumped(torrent_file_values(c.files)), c.values);
  }
}

TEST(RunnerAsk, AFailedRequestSaysTheAppIsNotRunning) {
  const std::string why = "not running: Connection refused";
  EXPECT_EQ(not_running(why),
            Failure::of("Skerry Download Manager isn't running (not running: Connection refused)"));
  EXPECT_EQ(answered(std::unexpected(why)), std::unexpected(not_running(why)));
}

TEST(RunnerAsk, AnErrorAnswerIsPrintedAndCountsAsReported) {
  testing::internal::CaptureStdout();
  const auto refused = answered(R"({"code":"api-off","error":"the automation API is off"})");
  const auto listed = answered(R"({"downloads":[],"speed":0})");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(refused, std::unexpected(Failure(Reported{})));
  EXPECT_TRUE(listed.has_value());
  EXPECT_EQ(out,
            "{\"code\":\"api-off\",\"error\":\"the automation API is off\"}\n"
            "{\"downloads\":[],\"speed\":0}\n");
}

}  // namespace
}  // namespace jvr_cli
