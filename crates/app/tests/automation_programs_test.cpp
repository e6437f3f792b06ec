// The automation programs against the real headless program: the MCP server and the command
// line's subcommands add, list, pause, resume, complete and remove a download from a local
// server, and both say so when the automation switch is off.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>

#include "headless_run.hpp"
#include "mcp_session.hpp"

namespace {

using namespace headless_run;
using mcp_session::Mcp;
using Json = nlohmann::json;

constexpr std::uint64_t kMovieSize = 2 * 1024 * 1024;

// What one run of the command line left behind; the status is optional because waiting for the
// child may end without one.
struct Ran {
  std::optional<int> status;
  std::string out;
};

// The launcher's automation subcommand, its standard error joined to its output.
Ran cli(const fs::path& data, const std::vector<std::string>& args) {
  // The shell gets the launcher as $0 and the arguments as $@, so they pass through without being
  // split or expanded again. exec puts the launcher in the shell's place, which makes the exit
  // status its own.
  std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" 2>&1", JVR_CLI_LAUNCHER};
  shell.insert(shell.end(), args.begin(), args.end());
  jvr_test::Child child("/bin/sh", shell, clean_env({{"JVR_DATA_DIR", data.string()}}));
  Ran ran;
  // Reads to the end before waiting: a child with more output than the pipe holds would block and
  // not exit.
  ran.out = child.read_all(kGenerous);
  ran.status = child.wait(kGenerous);
  return ran;
}

// For id 7 this is {"done":[7],"skipped":[]}. It is compared as text, so spacing and key order
// count too.
std::string acted(std::uint64_t id) {
  return R"({"done":[)" + std::to_string(id) + R"(],"skipped":[]})";
}

// Whether the command line's list ends up empty.
bool until_none_listed(const fs::path& data) {
  const auto end = std::chrono::steady_clock::now() + kGenerous;
  while (std::chrono::steady_clock::now() < end) {
    // Parsing without exceptions turns an error message or empty output into a value that isn't an
    // object, and the loop just tries again.
    const Json list = Json::parse(cli(data, {"status", "--json"}).out, nullptr, false);
    if (list.is_object() && list["downloads"].empty()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// Starts the program on folders below tmp. XDG_DATA_HOME is among them, so deleted files land in
// the trash under tmp/xdg, where the tests look for them, and not in the user's own.
std::unique_ptr<jvr_test::Child> run(const fs::path& tmp) {
  fs::create_directories(tmp / "downloads");
  return start({"--data", (tmp / "data").string(), "--downloads", (tmp / "downloads").string()},
               clean_env({{"XDG_DATA_HOME", (tmp / "xdg").string()}}));
}

// Compared word for word with each tool's answer, so a change to the program's message has to be
// made here too.
const char* const kApiOffTool =
    "Skerry Download Manager's automation API is off. Ask the user to turn it on once with "
    "`skerrydownloadmanager-cli api on` (it stays on), then try again.";

// Takes one download through its whole life over a single session, then turns the switch off under
// that session and tries each tool.
TEST(AutomationPrograms, AnMcpSessionDrivesADownloadFromStartToRemoval) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  SlowFile origin("/files/movie.bin", kMovieSize);
  auto program = run(tmp.path());
  ASSERT_TRUE(switch_api_on(data).has_value());
  {
    Mcp mcp(data);
    // The same six tools are called at the end with the switch off; a new tool needs both places
    // changed.
    EXPECT_EQ(mcp.ask("tools/list")["result"]["tools"].size(), 6u);

    const std::string url = origin.server.url("/files/movie.bin");
    const auto [added, add_failed] = mcp.call("add_download", {{"url", url}});
    ASSERT_FALSE(add_failed) << added;
    std::smatch m;
    // The id comes back only inside this sentence, so it is parsed out of it. The match covers the
    // whole answer, and a change of wording fails here.
    ASSERT_TRUE(std::regex_match(added, m,
                                 std::regex("Added (.*) as download ([0-9]+)\\. list_downloads "
                                            "shows its status and progress\\.")))
        << added;
    EXPECT_EQ(m[1], url);
    const std::uint64_t id = std::stoull(m[2]);

    // No start is asked for: the added download begins by itself. Waiting for some bytes as well
    // makes sure the pause below meets a transfer already under way.
    const auto moving = mcp.download_when(id, [](const Json& d) {
      return d["status"] == "Downloading" && d["downloaded"].get<std::uint64_t>() > 0;
    });
    ASSERT_TRUE(moving) << "never listed as downloading";
    EXPECT_EQ((*moving)["url"], url);
    EXPECT_EQ((*moving)["size"], kMovieSize);

    // The pair holds the answer's text and whether the call failed.
    EXPECT_EQ(mcp.call("pause_downloads", {{"ids", {id}}}), std::make_pair(acted(id), false));
    ASSERT_TRUE(mcp.download_when(id, [](const Json& d) { return d["status"] == "Stopped"; }));

    // The origin is slow up to here, which leaves time to catch the download halfway and pause it;
    // the rest may come at full speed.
    origin.slow = false;
    EXPECT_EQ(mcp.call("resume_downloads", {{"ids", {id}}}), std::make_pair(acted(id), false));
    const auto complete =
        mcp.download_when(id, [](const Json& d) { return d["status"] == "Complete"; });
    ASSERT_TRUE(complete) << "never completed";
    const fs::path dest = (*complete)["path"].get<std::string>();
    EXPECT_EQ(dest.parent_path(), tmp / "downloads");
    // Compares each byte, since a resume that joined its parts wrongly could still give a file of
    // the right size.
    EXPECT_TRUE(jvr_test::read_file(dest) == jvr_test::pattern_bytes(0, kMovieSize));

    // Deleting moves the file: it goes from the downloads folder and turns up whole in the trash,
    // under the same name.
    EXPECT_EQ(mcp.call("remove_downloads", {{"ids", {id}}, {"delete_files", true}}),
              std::make_pair(acted(id), false));
    EXPECT_TRUE(mcp.listed_none());
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_TRUE(jvr_test::read_file(tmp / "xdg" / "Trash" / "files" / dest.filename()) ==
                jvr_test::pattern_bytes(0, kMovieSize));

    // With the switch off every tool says so.
    EXPECT_EQ(cli(data, {"api", "off"}).status, 0);
    // The id belongs to a download already removed. The expected answer is still the one about the
    // switch, so that is checked before the id.
    const std::pair<const char*, Json> calls[] = {
        {"list_downloads", Json::object()},    {"add_download", {{"url", url}}},
        {"pause_downloads", {{"ids", {id}}}},  {"resume_downloads", {{"ids", {id}}}},
        {"remove_downloads", {{"ids", {id}}}}, {"start_queue", Json::object()},
    };
    for (const auto& [tool, arguments] : calls) {
      SCOPED_TRACE(tool);
      EXPECT_EQ(mcp.call(tool, arguments), std::make_pair(std::string(kApiOffTool), true));
    }
  }
  // The session ended with the block above, before the program it talks to. SIGTERM must lead to
  // an orderly stop with status 0.
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

TEST(AutomationPrograms, TheCommandLineDrivesADownloadAndFailsWhereTheAppRefuses) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  SlowFile origin("/files/movie.bin", kMovieSize);
  auto program = run(tmp.path());
  // The program is up once it answers; the switch is still off.
  ASSERT_TRUE(appears(data / "ipc.json"));
  // The file's presence doesn't prove that requests are answered yet, so the status is asked for
  // until the refusal itself comes back.
  Ran off;
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  do {
    off = cli(data, {"status"});
  } while (off.out.find("api-off") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline);
  // A refusal is an ordinary answer in JSON, yet the exit status is 1 so that scripts can tell.
  EXPECT_EQ(off.status, 1) << off.out;
  EXPECT_NE(off.out.find(R"("code":"api-off")"), std::string::npos) << off.out;

  const Ran on = cli(data, {"api", "on"});
  EXPECT_EQ(on.status, 0) << on.out;
  EXPECT_EQ(on.out, "{\"api\":true}\n");

  add(data, origin.server.url("/files/movie.bin"));
  add(data, origin.server.url("/files/other.bin"));
  // The listed download of that file name once `done` holds for it.
  const auto listed = [&](const std::string& file,
                          const std::function<bool(const Json&)>& done) -> std::optional<Json> {
    // Runs the command line anew each round and gives nothing once the time is up. Error output is
    // mixed into the text, so a round counts only if the status is 0 and the whole text parses as
    // an object.
    const auto end = std::chrono::steady_clock::now() + kGenerous;
    while (std::chrono::steady_clock::now() < end) {
      const Ran status = cli(data, {"status", "--json"});
      const Json list = Json::parse(status.out, nullptr, false);
      if (status.status == 0 && list.is_object())
        for (const Json& d : list["downloads"])
          if (d["file"] == file && done(d)) return d;
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  };
  // Here the download waits as Queued until it is started by its id, unlike the one added over MCP
  // above.
  const auto movie = listed("movie.bin", [](const Json& d) { return d["status"] == "Queued"; });
  const auto other = listed("other.bin", [](const Json&) { return true; });
  ASSERT_TRUE(movie && other);
  const std::string id = std::to_string((*movie)["id"].get<std::uint64_t>());

  const Ran started = cli(data, {"start", id});
  EXPECT_EQ(started.status, 0) << started.out;
  // The same answer as the MCP tool gives, with a line end added.
  EXPECT_EQ(started.out, acted(std::stoull(id)) + "\n");
  ASSERT_TRUE(listed("movie.bin", [](const Json& d) {
    return d["status"] == "Downloading" && d["downloaded"].get<std::uint64_t>() > 0;
  }));
  EXPECT_EQ(cli(data, {"pause", id}).status, 0);
  ASSERT_TRUE(listed("movie.bin", [](const Json& d) { return d["status"] == "Stopped"; }));
  origin.slow = false;
  // Start also takes up a stopped download again; the command line is given no separate word for
  // it here.
  EXPECT_EQ(cli(data, {"start", id}).status, 0);
  const auto complete =
      listed("movie.bin", [](const Json& d) { return d["status"] == "Complete"; });
  ASSERT_TRUE(complete);
  const fs::path dest = (*complete)["path"].get<std::string>();
  EXPECT_TRUE(jvr_test::read_file(dest) == jvr_test::pattern_bytes(0, kMovieSize));

  // Remove keeps the file, delete sends it to the trash.
  const std::string other_id = std::to_string((*other)["id"].get<std::uint64_t>());
  // other.bin was added for this: it is removed without having been started, while movie.bin is
  // finished and has a file to delete.
  EXPECT_EQ(cli(data, {"remove", other_id}).status, 0);
  EXPECT_EQ(cli(data, {"delete", id}).status, 0);
  EXPECT_TRUE(until_none_listed(data)) << "the removed downloads stayed listed";
  EXPECT_FALSE(fs::exists(dest));
  EXPECT_TRUE(jvr_test::read_file(tmp / "xdg" / "Trash" / "files" / dest.filename()) ==
              jvr_test::pattern_bytes(0, kMovieSize));

  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
  // Gone: the subcommands fail and say so.
  const Ran gone = cli(data, {"status"});
  EXPECT_EQ(gone.status, 1);
  // Checks just the beginning, so advice after it can change freely.
  EXPECT_TRUE(gone.out.starts_with("Error: Skerry Download Manager isn't running")) << gone.out;
}

}  // namespace
