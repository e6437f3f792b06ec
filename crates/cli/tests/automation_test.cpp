// The automation subcommands through the launcher, against a stand-in app on the real
// command channel.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvr_test/channel_app.hpp"
#include "jvr_test/temp_dir.hpp"
#include "run_program.hpp"

namespace jvr_cli {
namespace {

using testing::Ran;

// The delimiter j is needed because the text itself holds a parenthesis followed by a quote, which
// would end a plain raw string.
constexpr const char* kApiOff =
    R"j({"error":"the automation API is off (skerrydownloadmanager-cli api on)","code":"api-off"})j";
constexpr const char* kList =
    R"({"downloads":[],"speed":0,"queues":[],"categories":[],"free":null})";

Ran cli(const jvr_test::TempDir& data, const std::vector<std::string>& args) {
  return testing::run(testing::launcher_program(), args,
                      jvr_test::Child::Options{.env = {{"JVR_DATA_DIR", data.path().string()}}});
}

std::optional<std::string> answers(const jvr_ipc::Command& c) {
  if (c.query == "list") return kList;
  if (c.api) return *c.api ? R"({"api":true})" : R"({"api":false})";
  if (c.pair) {
    return R"({"code":"12345678","minutes":10,"urls":["https://127.0.0.1:8443"],"qr":"#\n"})";
  }
  // One reply for every action, whatever the ids: the command line passes the line on as it came,
  // so the reply need not fit the request.
  if (c.action) return R"({"done":[3],"skipped":[{"id":7,"why":"not running"}]})";
  return std::nullopt;
}

TEST(Automation, EachSubcommandSendsItsRequestAndPrintsTheAnswer) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::string act = R"({"done":[3],"skipped":[{"id":7,"why":"not running"}]})";
  // `status` prints the same with and without --json, because the app's line is already JSON.
  // `pair` is the one case here whose answer is rewritten as text.
  const Case cases[] = {
      {{"status"}, std::string(kList) + "\n"},
      {{"status", "--json"}, std::string(kList) + "\n"},
      {{"pause", "3", "7"}, act + "\n"},
      {{"start", "3"}, act + "\n"},
      {{"remove", "3"}, act + "\n"},
      {{"delete", "3"}, act + "\n"},
      {{"api", "on"}, "{\"api\":true}\n"},
      {{"api", "off"}, "{\"api\":false}\n"},
      {{"pair"},
       "#\n\nOpen https://127.0.0.1:8443 on the phone (or scan the code above),\nthen enter the "
       "code 1234 5678 (it works once, for 10 minutes).\n"},
  };
  jvr_test::TempDir data;
  // One app serves the whole table, so what it received stands in the order of the cases. The
  // checks below go by position, and a case put in the middle shifts them.
  jvr_test::ChannelApp app(data.path(), answers);
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Ran ran = cli(data, c.args);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, c.out);
    EXPECT_EQ(ran.err, "");
    ++sent;
  }
  const auto received = app.received();
  // Asserted, since the indexes below would run past the end of a shorter list.
  ASSERT_EQ(received.size(), sent);
  EXPECT_EQ(received[0].query, "list");
  EXPECT_EQ(received[2].action, "pause");
  EXPECT_EQ(received[2].ids, (std::vector<std::uint64_t>{3, 7}));
  EXPECT_EQ(received[3].action, "start");
  EXPECT_EQ(received[4].action, "remove");
  // The action that run sends as remove_with_files goes over the channel as "delete".
  EXPECT_EQ(received[5].action, "delete");
  EXPECT_EQ(received[6].api, true);
  EXPECT_EQ(received[7].api, false);
  EXPECT_TRUE(received[8].pair);
  jvr_ipc::Command only_list;
  only_list.query = "list";
  // Comparing whole commands also shows that `status` sets nothing besides the query, which the
  // check of the single field would miss.
  EXPECT_EQ(received[0], only_list);
}

TEST(Automation, AnErrorAnswerIsPrintedAndFails) {
  jvr_test::TempDir data;
  jvr_test::ChannelApp app(data.path(), [](const jvr_ipc::Command&) { return kApiOff; });
  // The second entry stands for `status --json`; the arguments begin with `status` in both rounds.
  for (const char* command : {"status", "--json"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args{"status"};
    if (std::string(command) == "--json") args.push_back("--json");
    const Ran ran = cli(data, args);
    EXPECT_EQ(ran.status, 1);
    // The error object goes to standard output and standard error stays empty: the failure is
    // Reported, so main_with adds no sentence of its own.
    EXPECT_EQ(ran.out, std::string(kApiOff) + "\n");
    EXPECT_EQ(ran.err, "");
  }
}

TEST(Automation, RefusalsAndSilenceFailWithASentence) {
  struct Case {
    const char* name;
    std::function<void(jvr_test::ChannelApp&)> spoil;
    std::string err;
  };
  const Case cases[] = {
      {"closing", [](jvr_test::ChannelApp& app) { app.stop_listening(); },
       "Error: Skerry Download Manager is closing; try again once it has started\n"},
      {"another start's token", [](jvr_test::ChannelApp& app) { app.spoil_token(); },
       "Error: Skerry Download Manager refused the request: its channel file (ipc.json) is from "
       "another start; restart the app\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder and app for each case, so that what one case spoils does not reach the next.
    jvr_test::TempDir data;
    jvr_test::ChannelApp app(data.path(), answers);
    c.spoil(app);
    const Ran ran = cli(data, {"pause", "1"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, c.err);
  }
  struct Word {
    const char* word;
    std::string err;
  };
  const Word words[] = {
      {"too-large", "Error: Skerry Download Manager refused the request as too large\n"},
      {"timeout",
       "Error: Skerry Download Manager is running but didn't answer in time (a dialog may be "
       "open in it); try again\n"},
  };
  for (const auto& w : words) {
    SCOPED_TRACE(w.word);
    jvr_test::TempDir data;
    // Replies with the bare word, which must come out as a sentence on standard error and not be
    // printed as an answer.
    jvr_test::FixedAnswer app(data.path(), w.word);
    const Ran ran = cli(data, {"status"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, w.err);
  }
}

TEST(Automation, TellsANotRunningAppFromOneThatDoesNotAnswer) {
  jvr_test::TempDir data;
  // No app is started in this folder, so these commands find none to ask.
  for (const char* command : {"status", "pause", "start", "remove", "delete", "pair", "api"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args{command};
    if (std::string(command) == "api") args.push_back("on");
    // These four need an id to get past the grammar; without one they would end with status 2
    // before looking for the app.
    if (args.size() == 1 && std::string(command) != "status" && std::string(command) != "pair") {
      args.push_back("1");
    }
    const Ran ran = cli(data, args);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_TRUE(ran.err.starts_with("Error: Skerry Download Manager isn't running (not running: "))
        << ran.err;
  }
  // --json puts the same sentence into the error object.
  const Ran json = cli(data, {"--json", "status"});
  EXPECT_EQ(json.status, 1);
  EXPECT_TRUE(
      json.out.starts_with(R"({"error":"Skerry Download Manager isn't running (not running: )"))
      << json.out;

  // Now something listens in the same folder but gives no answer, which must be told apart from an
  // app that isn't running.
  jvr_test::FixedAnswer silent(data.path(), std::nullopt);
  const Ran ran = cli(data, {"status"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_TRUE(
      ran.err.starts_with("Error: Skerry Download Manager is running but didn't answer "
                          "(refused: "))
      << ran.err;
}

TEST(Automation, ArgumentsTheGrammarRefuses) {
  jvr_test::TempDir data;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"pause"}, {"api", "maybe"}, {"start", "x"}}) {
    SCOPED_TRACE(args.front());
    const Ran ran = cli(data, args);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_FALSE(ran.err.empty());
  }
}

}  // namespace
}  // namespace jvr_cli
