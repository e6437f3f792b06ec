// The real skerrydownloadmanager-mcp program, spoken to on its standard input and output,
// against a stand-in app on the real command channel.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "jvr_platform/makers_site.hpp"
#include "jvr_test/channel_app.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_mcp {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// What the app sends back for any command while its automation switch is off.
constexpr const char* kApiOffAnswer =
    R"j({"error":"the automation API is off (skerrydownloadmanager-cli api on)","code":"api-off"})j";

// The program with its standard error in a file and the data folder given.
class Mcp {
 public:
  explicit Mcp(const fs::path& data_dir, std::vector<std::string> args = {})
      : child_("/bin/sh", shell_args(std::move(args)),
               jvr_test::Child::Options{.env = {{"JVR_DATA_DIR", data_dir.string()}}}) {}

  // Writes one message without waiting. `end` lets a test finish the line with "\r\n" as well.
  void send(const std::string& line, const char* end = "\n") { child_.write_input(line + end); }
  // Sends a request and takes the next output line as its answer without comparing ids. This works
  // only in lockstep: one request at a time, with nothing left unread. Notifications get no answer
  // and must go through `send`.
  json ask(int id, const std::string& method, json params = json::object()) {
    send(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}}
             .dump());
    return next();
  }
  // Gives null when no line comes, so a caller's `.at(...)` then throws rather than going on.
  json next() {
    auto line = child_.read_line(60s);
    if (!line) {
      ADD_FAILURE() << "no answer";
      return json();
    }
    return json::parse(*line);
  }
  // The tool's text and whether it is an error.
  std::pair<std::string, bool> call(int id, const std::string& tool, json arguments) {
    // A refusal by a tool still arrives as a `result`, with `isError` true. A protocol-level
    // `error` has no `result`, so the next line would throw on it.
    json answer = ask(id, "tools/call", {{"name", tool}, {"arguments", std::move(arguments)}});
    const json& result = answer.at("result");
    EXPECT_EQ(result.at("content").size(), 1u);
    return {result.at("content")[0].at("text").get<std::string>(),
            result.at("isError").get<bool>()};
  }
  // The start-up exchange, needed once before tools are used. It takes id 0, so tests number their
  // own requests from 1. The answer to `initialize` is read here, and the notification after it
  // has none, so the output is left empty for the next `ask`.
  void start() {
    send(json{{"jsonrpc", "2.0"},
              {"id", 0},
              {"method", "initialize"},
              {"params", {{"protocolVersion", "2025-06-18"}, {"capabilities", json::object()}}}}
             .dump(),
         "\r\n");
    EXPECT_EQ(next().at("result").at("protocolVersion"), "2025-06-18");
    send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  }
  // Ends the input and gives the exit status, what else came on standard output, and what
  // came on standard error.
  struct End {
    std::optional<int> status;
    std::string out;
    std::string err;
  };
  // Closing the input is what makes the program finish, so it comes first. The output is drained
  // before waiting, since a child blocked on a full pipe would never exit, and the error file is
  // read last, when nothing writes to it any more. Nothing can be sent afterwards.
  End end() {
    child_.close_input();
    End e;
    e.out = child_.read_all(60s);
    e.status = child_.wait(60s);
    e.err = jvr_test::read_file(err_);
    return e;
  }

 private:
  // With `sh -c`, the first word after the script becomes `$0` and the rest `"$@"`, so the
  // program's arguments arrive unsplit and need no quoting. `exec` replaces the shell, so the exit
  // status and the pipes are the program's own.
  std::vector<std::string> shell_args(std::vector<std::string> args) {
    std::vector<std::string> out{"-c", "exec \"$0\" \"$@\" 2>'" + err_.string() + "'",
                                 JVR_MCP_PROGRAM};
    out.insert(out.end(), args.begin(), args.end());
    return out;
  }

  // The order of these three matters: members are initialised as declared, `err_` is built from
  // `errors_`, and starting `child_` calls `shell_args`, which reads `err_`. Destruction runs
  // backwards, so the child goes before the folder that holds its error file.
  jvr_test::TempDir errors_;
  fs::path err_ = errors_ / "stderr";
  jvr_test::Child child_;
};

// Input that ends at once is a failure with status 1 when the program serves, as the next test
// shows. Status 0 and an empty standard error here mean that it never got that far.
TEST(Program, VersionAndUsageNeverReadTheInput) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The end of the text depends on the build: a help page if `makers_site()` has a value,
  // otherwise the README.
  const std::string usage =
      "skerrydownloadmanager-mcp: Skerry Download Manager's MCP server, for AI assistants. The "
      "assistant starts it (no arguments) and talks to it on stdin and stdout. Setup: " +
      (jvr_platform::makers_site() ? *jvr_platform::makers_site() + "/help/ai-assistants.html"
                                   : std::string("the README")) +
      "\n";
  // The first argument decides and later ones are ignored. Case counts: `-V` prints the version,
  // while `-v` and `--Version` print the usage text, also with status 0.
  const Case cases[] = {
      {{"--version"}, "skerrydownloadmanager-mcp 1.0.10\n"},
      {{"-V"}, "skerrydownloadmanager-mcp 1.0.10\n"},
      {{"--version", "more", "args"}, "skerrydownloadmanager-mcp 1.0.10\n"},
      {{"--Version"}, usage},
      {{"-v"}, usage},
      {{"--help"}, usage},
  };
  jvr_test::TempDir data;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    Mcp mcp(data.path(), c.args);
    auto e = mcp.end();
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.out, c.out);
    EXPECT_EQ(e.err, "");
  }
}

TEST(Program, InputEndingBeforeInitializeIsAFailure) {
  jvr_test::TempDir data;
  Mcp mcp(data.path());
  auto e = mcp.end();
  EXPECT_EQ(e.status, 1);
  // The message goes to standard error only; standard output is kept for protocol lines.
  EXPECT_EQ(e.out, "");
  EXPECT_TRUE(e.err.starts_with("Error: ")) << e.err;
}

// A line that does not read gets the parse error, before and after the start-up exchange, and
// the next request is served; blank lines get nothing.
TEST(Program, ALineThatDoesNotReadIsAnsweredWithTheParseError) {
  // The id is null even for a broken line that contains `"id":7`, because nothing in a line that
  // doesn't parse is used.
  const json parse_error = {{"jsonrpc", "2.0"},
                            {"id", nullptr},
                            {"error", {{"code", -32700}, {"message", "Parse error"}}}};
  // In turn: plain text, JSON without its closing brace, a byte that is not valid UTF-8 inside a
  // string, and a line that opens with the UTF-16 byte order mark.
  const std::string unreadable[] = {
      "this is not JSON",
      R"({"jsonrpc":"2.0","id":7,"method":"ping")",
      "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"p\xffing\"}",
      "\xfe\xff{}",
  };
  jvr_test::TempDir data;
  Mcp mcp(data.path());
  mcp.send("this is not JSON");
  EXPECT_EQ(mcp.next(), parse_error);
  mcp.start();
  int id = 1;
  for (const std::string& line : unreadable) {
    SCOPED_TRACE(line);
    // A blank line must be silent. If it were answered, one line too many would be waiting, and
    // the ping below would read a leftover instead of its own answer.
    mcp.send("");
    mcp.send(line, "\r\n");
    EXPECT_EQ(mcp.next(), parse_error);
    EXPECT_EQ(mcp.ask(id, "ping"),
              (json{{"jsonrpc", "2.0"}, {"id", id}, {"result", json::object()}}));
    ++id;
  }
  EXPECT_EQ(mcp.ask(id, "tools/list").at("result").at("tools").size(), 6u);
  auto e = mcp.end();
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.out, "");
  EXPECT_EQ(e.err, "");
}

// A small app: a list of two downloads, actions done on every id, adds numbered from 30.
std::optional<std::string> small_app(const jvr_ipc::Command& c) {
  // A command carries either a query or an action. The two special actions are tested before the
  // general branch, which would otherwise take them too and answer with the ids: pausing {1} gives
  // {"done":[1],"skipped":[]}. Anything else is left without an answer.
  if (c.query == "list") {
    return R"({"downloads":[)"
           R"({"id":1,"file":"a.iso","url":"http://127.0.0.1/a.iso","path":"/d/a.iso",)"
           R"("status":"Downloading","size":100,"downloaded":40,"speed":20,"added":null,)"
           R"("category":"general"},)"
           R"({"id":2,"file":"b.zip","url":"http://127.0.0.1/b.zip","path":"/d/b.zip",)"
           R"("status":"Stopped","size":null,"downloaded":0,"speed":0,"added":null,)"
           R"("category":"general"}],"speed":20,"queues":[],"categories":[],"free":null})";
  }
  if (c.action == "add") return R"({"id":30,"pending":false})";
  if (c.action == "start_queue") return R"({"done":[],"skipped":[]})";
  if (c.action) {
    json done = c.ids;
    return json{{"done", done}, {"skipped", json::array()}}.dump();
  }
  return std::nullopt;
}

TEST(Program, AScriptedSessionDrivesEveryTool) {
  jvr_test::TempDir data;
  jvr_test::ChannelApp app(data.path(), small_app);
  Mcp mcp(data.path());
  mcp.start();
  json listed = mcp.ask(1, "tools/list");
  EXPECT_EQ(listed.at("result").at("tools").size(), 6u);

  // The spaces around the address are on purpose: both the answer and the command received by the
  // app must have it trimmed.
  auto [added, add_failed] = mcp.call(2, "add_download", {{"url", "  http://127.0.0.1/c.bin "}});
  EXPECT_FALSE(add_failed);
  EXPECT_EQ(added,
            "Added http://127.0.0.1/c.bin as download 30. list_downloads shows its status "
            "and progress.");

  auto [list, list_failed] = mcp.call(3, "list_downloads", {{"status", "downloading"}});
  EXPECT_FALSE(list_failed);
  EXPECT_EQ(list,
            R"({"downloads":[{"added":null,"category":"general","downloaded":40,"file":"a.iso",)"
            R"("id":1,"path":"/d/a.iso","size":100,"speed":20,"status":"Downloading",)"
            R"("url":"http://127.0.0.1/a.iso"}],"matching":1,"speed":20})");

  EXPECT_EQ(mcp.call(4, "pause_downloads", {{"ids", {1}}}),
            std::make_pair(std::string(R"({"done":[1],"skipped":[]})"), false));
  EXPECT_EQ(mcp.call(5, "resume_downloads", {{"ids", {1}}}),
            std::make_pair(std::string(R"({"done":[1],"skipped":[]})"), false));
  EXPECT_EQ(mcp.call(6, "remove_downloads", {{"ids", {2}}, {"delete_files", true}}),
            std::make_pair(std::string(R"({"done":[2],"skipped":[]})"), false));
  // The app answers with empty lists here too, but this tool turns them into a sentence.
  EXPECT_EQ(mcp.call(7, "start_queue", json::object()),
            std::make_pair(std::string("Started the main download queue."), false));

  const auto received = app.received();
  // One command for each of the six tool calls and none for tools/list. It is an ASSERT because
  // the lines below index into the vector.
  ASSERT_EQ(received.size(), 6u);
  EXPECT_EQ(received[0].url, "http://127.0.0.1/c.bin");
  EXPECT_EQ(received[0].action, "add");
  // Index 3 is the resume call and index 4 the remove call; the app's own words for them are
  // "start" and "delete".
  EXPECT_EQ(received[3].action, "start");
  EXPECT_EQ(received[4].action, "delete");
  EXPECT_EQ(received[4].ids, std::vector<std::uint64_t>{2});

  auto e = mcp.end();
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.out, "");
  EXPECT_EQ(e.err, "");
}

TEST(Program, WithTheAutomationSwitchOffEveryToolSaysSo) {
  jvr_test::TempDir data;
  jvr_test::ChannelApp app(data.path(), [](const jvr_ipc::Command&) { return kApiOffAnswer; });
  Mcp mcp(data.path());
  mcp.start();
  // The arguments are valid for each tool, so the failure comes from the app's answer and not from
  // a check of the arguments.
  const std::pair<const char*, json> calls[] = {
      {"list_downloads", json::object()},   {"add_download", {{"url", "http://127.0.0.1/a"}}},
      {"pause_downloads", {{"ids", {1}}}},  {"resume_downloads", {{"ids", {1}}}},
      {"remove_downloads", {{"ids", {1}}}}, {"start_queue", json::object()},
  };
  int id = 1;
  for (const auto& [tool, arguments] : calls) {
    SCOPED_TRACE(tool);
    EXPECT_EQ(mcp.call(id++, tool, arguments),
              std::make_pair(std::string("Skerry Download Manager's automation API is off. Ask "
                                         "the user to turn it on once with "
                                         "`skerrydownloadmanager-cli api on` (it stays on), then "
                                         "try again."),
                             true));
  }
  EXPECT_EQ(mcp.end().status, 0);
}

TEST(Program, TellsANotRunningAppFromOneThatDoesNotAnswer) {
  jvr_test::TempDir data;
  {
    // No instance: the start-up exchange and the catalogue still work.
    Mcp mcp(data.path());
    mcp.start();
    EXPECT_EQ(mcp.ask(1, "tools/list").at("result").at("tools").size(), 6u);
    auto [text, failed] = mcp.call(2, "list_downloads", json::object());
    EXPECT_TRUE(failed);
    // The check stops at the open bracket, since the detail after it depends on the system.
    EXPECT_TRUE(
        text.starts_with("Skerry Download Manager isn't running. Ask the user to start "
                         "it, then try again. (not running: "))
        << text;
    EXPECT_EQ(mcp.end().status, 0);
  }
  {
    // Running, but the request is never answered.
    jvr_test::ChannelApp app(data.path(), [](const jvr_ipc::Command&) { return std::nullopt; });
    Mcp mcp(data.path());
    mcp.start();
    auto [text, failed] = mcp.call(1, "pause_downloads", {{"ids", {1}}});
    EXPECT_TRUE(failed);
    // Checked in pieces, because the words between may vary. The program has to give up by itself
    // within the 60 seconds that `next` waits, or the call ends as "no answer".
    EXPECT_TRUE(text.starts_with("Skerry Download Manager ")) << text;
    EXPECT_NE(text.find("didn't answer"), std::string::npos) << text;
    EXPECT_EQ(text.find("isn't running"), std::string::npos) << text;
    EXPECT_EQ(mcp.end().status, 0);
  }
}

TEST(Program, TheChannelsRefusalsAreToolErrors) {
  // `spoil` damages a working channel before the program starts. The app underneath would carry
  // out the pause normally, so the error can come only from what was spoiled.
  struct Case {
    const char* name;
    std::function<void(jvr_test::ChannelApp&)> spoil;
    const char* text;
  };
  const Case cases[] = {
      {"closing", [](jvr_test::ChannelApp& app) { app.stop_listening(); },
       "Skerry Download Manager is closing; try again once it has started."},
      {"another start's token", [](jvr_test::ChannelApp& app) { app.spoil_token(); },
       "Skerry Download Manager refused the request: its channel file (ipc.json) is from "
       "another start. Ask the user to restart the app."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir data;
    jvr_test::ChannelApp app(data.path(), small_app);
    c.spoil(app);
    Mcp mcp(data.path());
    mcp.start();
    EXPECT_EQ(mcp.call(1, "pause_downloads", {{"ids", {1}}}),
              std::make_pair(std::string(c.text), true));
    EXPECT_EQ(mcp.end().status, 0);
  }
  // These refusals come as a bare word in place of a JSON answer, and each has its own sentence
  // for the assistant.
  struct Word {
    const char* word;
    const char* text;
  };
  const Word words[] = {
      {"too-large", "Skerry Download Manager refused the request as too large."},
      {"timeout",
       "Skerry Download Manager didn't answer in time (a dialog may be open in it); try again."},
  };
  for (const auto& w : words) {
    SCOPED_TRACE(w.word);
    jvr_test::TempDir data;
    jvr_test::FixedAnswer app(data.path(), w.word);
    Mcp mcp(data.path());
    mcp.start();
    EXPECT_EQ(mcp.call(1, "remove_downloads", {{"ids", {1}}}),
              std::make_pair(std::string(w.text), true));
    // A refused call doesn't end the session: the program still finishes with status 0 when its
    // input closes.
    EXPECT_EQ(mcp.end().status, 0);
  }
}

}  // namespace
}  // namespace jvr_mcp
