// Every kind of channel answer, and what a tool makes of it.

#include <gtest/gtest.h>

#include "jvr_mcp/server.hpp"
#include "scripted.hpp"

namespace jvr_mcp {
namespace {

using testing::line;
using testing::Scripted;

// The full sentence is repeated here instead of shared with the server, so a change of its wording
// makes these tests fail.
constexpr const char* kApiOff =
    "Skerry Download Manager's automation API is off. Ask the user to turn it on once with "
    "`skerrydownloadmanager-cli api on` (it stays on), then try again.";

// Calls call() directly with an empty command, so that only the reading of the answer is under
// test and no tool adds its own wording.
TEST(Call, EveryAnswerBecomesASuccessOrAFailureSentence) {
  struct Case {
    const char* name;
    Scripted::Answer answer;
    Outcome outcome;
  };
  // Holds id 3 twice and a skipped id; the answer must come through character for character,
  // without being parsed and written again.
  const std::string act = R"({"done":[3,3],"skipped":[{"id":9,"why":"no such download"}]})";
  // The status words must match exactly: "GONE" and " timeout" are unknown answers, and the second
  // shows two spaces in the message, one from the sentence and one from the answer. For an error
  // record the code counts, not the text: with "api-off" the text "whatever" is dropped. A record
  // with "errors" but no "error" is no error record and passes as a success.
  const Case cases[] = {
      {"act answer passes unchanged", line(act), Outcome::success(act)},
      {"ok", line("ok"), Outcome::success("ok")},
      {"gone", line("gone"),
       Outcome::failure("Skerry Download Manager is closing; try again once it has started.")},
      {"denied", line("denied"),
       Outcome::failure("Skerry Download Manager refused the request: its channel file "
                        "(ipc.json) is from another start. Ask the user to restart the app.")},
      {"timeout", line("timeout"),
       Outcome::failure("Skerry Download Manager didn't answer in time (a dialog may be open in "
                        "it); try again.")},
      {"too-large is a refusal", line("too-large"),
       Outcome::failure("Skerry Download Manager refused the request as too large.")},
      {"an empty line is no answer", line(""),
       Outcome::failure("Skerry Download Manager is running but didn't answer. Try again; if it "
                        "keeps happening, ask the user to restart the app. (no answer)")},
      {"words match exactly", line("GONE"),
       Outcome::failure("Skerry Download Manager gave an answer this server doesn't know: GONE")},
      {"a leading space is no word", line(" timeout"),
       Outcome::failure(
           "Skerry Download Manager gave an answer this server doesn't know:  timeout")},
      {"api-off whatever the text", line(R"({"error":"whatever","code":"api-off"})"),
       Outcome::failure(kApiOff)},
      {"another code", line(R"({"error":"no such queue","code":"unknown-queue"})"),
       Outcome::failure("Skerry Download Manager: no such queue")},
      {"a null code is none", line(R"({"error":"unknown action \"x\"","code":null})"),
       Outcome::failure("Skerry Download Manager: unknown action \"x\"")},
      {"an object without error passes", line(R"({"errors":"x"})"),
       Outcome::success(R"({"errors":"x"})")},
      {"not running", testing::not_running(),
       Outcome::failure("Skerry Download Manager isn't running. Ask the user to start it, then try "
                        "again. (not running: No such file or directory (os error 2))")},
      {"running but the exchange failed",
       std::unexpected(jvr_ipc::SendError{jvr_ipc::SendError::Kind::Refused,
                                          "Resource temporarily unavailable (os error 11)"}),
       Outcome::failure("Skerry Download Manager is running but didn't answer. Try again; if it "
                        "keeps happening, ask the user to restart the app. (refused: Resource "
                        "temporarily unavailable (os error 11))")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto script = std::make_shared<Scripted>(c.answer);
    EXPECT_EQ(testing::server_of(script).call(jvr_ipc::Command{}), c.outcome);
  }
}

// What each tool sends: one command with only its own fields set.
TEST(Call, EachToolSendsItsOneCommand) {
  // The tool is called by its public name with raw JSON, so the test covers the name lookup, the
  // argument reader and the building of the command together.
  struct Case {
    const char* tool;
    nlohmann::json arguments;
    jvr_ipc::Command command;
  };
  // Fields not set here keep their defaults, so the comparison also catches a tool that sets one
  // too many.
  const auto action = [](std::string name, std::vector<std::uint64_t> ids) {
    jvr_ipc::Command c;
    c.action = std::move(name);
    c.ids = std::move(ids);
    return c;
  };
  // start_queue is the one tool here that sets two fields: the action and the flag.
  jvr_ipc::Command queue = action("start_queue", {});
  queue.start_queue = true;
  jvr_ipc::Command list;
  list.query = "list";
  // Ids keep their order and duplicates, and 18446744073709551615, the largest 64-bit unsigned
  // value, must arrive without loss. Unknown arguments such as "force" are ignored. delete_files
  // turns "remove" into "delete", and its absence means the same as false. The null in the last
  // row is read like an empty object.
  const Case cases[] = {
      {"pause_downloads", {{"ids", {3, 3, 9}}}, action("pause", {3, 3, 9})},
      {"pause_downloads", {{"ids", {1}}, {"force", true}}, action("pause", {1})},
      {"resume_downloads",
       {{"ids", {18446744073709551615ull}}},
       action("start", {18446744073709551615ull})},
      {"remove_downloads", {{"ids", {4}}}, action("remove", {4})},
      {"remove_downloads", {{"ids", {4}}, {"delete_files", false}}, action("remove", {4})},
      {"remove_downloads", {{"ids", {4, 2}}, {"delete_files", true}}, action("delete", {4, 2})},
      {"start_queue", {{"anything", 1}}, queue},
      {"list_downloads", nullptr, list},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments.dump());
    // list_downloads has to read this as a list; the other tools accept it as a record without an
    // error. One answer therefore serves every row.
    auto script = std::make_shared<Scripted>(line(R"({"downloads":[],"speed":0})"));
    auto called = testing::server_of(script).call_tool(c.tool, c.arguments);
    // Shows only that the arguments were read: an Outcome marked as failed would pass here as
    // well.
    ASSERT_TRUE(called.has_value()) << called.error().message;
    // Must stop the test when it fails, because front() on an empty list is undefined.
    ASSERT_EQ(script->commands().size(), 1u);
    EXPECT_EQ(script->commands().front(), c.command);
  }
}

// These failures come back as a CallError and not as a failed Outcome, since no tool method has
// run.
TEST(Call, ArgumentsThatDoNotReadAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* tool;
    nlohmann::json arguments;
    const char* message;
  };
  // Null arguments count as an empty object, which is why the first row complains about a missing
  // field and not about the type. An explicit null for ids or delete_files is refused, though
  // leaving delete_files out is allowed. Rows that give only the prefix leave the reader's exact
  // wording open.
  const Case cases[] = {
      {"pause_downloads", nullptr, "failed to deserialize parameters: missing field `ids`"},
      {"pause_downloads", {{"ids", {"3"}}}, "failed to deserialize parameters: "},
      {"pause_downloads", {{"ids", {-1}}}, "failed to deserialize parameters: "},
      {"pause_downloads", {{"ids", {1.5}}}, "failed to deserialize parameters: "},
      {"resume_downloads", {{"ids", nullptr}}, "failed to deserialize parameters: "},
      {"remove_downloads",
       {{"ids", {1}}, {"delete_files", nullptr}},
       "failed to deserialize parameters: "},
      {"add_download", {{"later", true}}, "failed to deserialize parameters: missing field `url`"},
      {"add_download",
       {{"url", "http://a.example/"}, {"later", "yes"}},
       "failed to deserialize parameters: "},
      {"list_downloads", {{"limit", -1}}, "failed to deserialize parameters: "},
      {"list_downloads", {{"status", 5}}, "failed to deserialize parameters: "},
      {"no_such_tool", nullptr, "Unknown tool: no_such_tool"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments.dump());
    // "ok" would make the pause, resume and remove tools succeed, so their failure must come from
    // the arguments.
    auto script = std::make_shared<Scripted>(line("ok"));
    auto called = testing::server_of(script).call_tool(c.tool, c.arguments);
    ASSERT_FALSE(called.has_value());
    EXPECT_EQ(called.error().code, -32602);
    // A prefix match, because several rows hold only the start of the message.
    EXPECT_TRUE(called.error().message.starts_with(c.message)) << called.error().message;
    EXPECT_TRUE(script->commands().empty());
  }
}

// An empty list is a valid argument, so the call itself has a value; the refusal is a failed
// Outcome from act(), which all three tools share.
TEST(Call, EmptyIdsFailWithoutTouchingTheChannel) {
  // If a command were sent, the text would be the one for an app that isn't running, so the exact
  // comparison below would notice.
  auto script = std::make_shared<Scripted>(testing::not_running());
  const Server server = testing::server_of(script);
  for (const char* tool : {"pause_downloads", "resume_downloads", "remove_downloads"}) {
    SCOPED_TRACE(tool);
    auto called = server.call_tool(tool, {{"ids", nlohmann::json::array()}});
    ASSERT_TRUE(called.has_value());
    EXPECT_EQ(*called, Outcome::failure("No download ids given (list_downloads shows them)."));
  }
  // One script serves all three tools, so this single check covers them together.
  EXPECT_TRUE(script->commands().empty());
}

// Any success from the app gives the same sentence, whether it is a record or a bare "ok"; its own
// text is dropped. A failure keeps the text from call(), so the queue is never reported as started
// after a refusal or a timeout.
TEST(Call, StartQueueSaysStartedOnlyWhenTheAppTookIt) {
  struct Case {
    Scripted::Answer answer;
    Outcome outcome;
  };
  const Case cases[] = {
      {line(R"({"done":[],"skipped":[]})"), Outcome::success("Started the main download queue.")},
      {line("ok"), Outcome::success("Started the main download queue.")},
      {line(
           R"j({"error":"the automation API is off (skerrydownloadmanager-cli api on)","code":"api-off"})j"),
       Outcome::failure(kApiOff)},
      {line(R"({"error":"no such queue","code":"unknown-queue"})"),
       Outcome::failure("Skerry Download Manager: no such queue")},
      {line("timeout"),
       Outcome::failure("Skerry Download Manager didn't answer in time (a dialog may be open in "
                        "it); try again.")},
  };
  for (const auto& c : cases) {
    // The rows have no name, so the expected text marks them; the first two share theirs.
    SCOPED_TRACE(c.outcome.text);
    auto script = std::make_shared<Scripted>(c.answer);
    EXPECT_EQ(testing::server_of(script).start_queue(), c.outcome);
  }
}

}  // namespace
}  // namespace jvr_mcp
