// A second start of the program hands its command line to the copy that runs, here a headless
// one, and says so when nobody takes it.
#include <gtest/gtest.h>

#include <csignal>

#include "headless_run.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"
#include "torrent_seeder.hpp"

namespace {

using namespace headless_run;
namespace api = jvr_ipc::api;

// A second start of the program with its output and errors, against the data folder.
std::pair<std::optional<int>, std::string> second_start(const fs::path& data,
                                                        const std::vector<std::string>& args) {
  std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" 2>&1", JVR_APP_PROGRAM};
  shell.insert(shell.end(), args.begin(), args.end());
  jvr_test::Child program(
      "/bin/sh", shell,
      clean_env({{"JVR_DATA_DIR", data.string()}, {"SDL_VIDEODRIVER", "jvr-test-none"}}));
  const auto status = program.wait(kGenerous);
  return {status, program.read_all()};
}

api::ListAnswer listed(const fs::path& data) {
  jvr_ipc::Command list;
  list.query = "list";
  const auto line = jvr_ipc::exchange_at(data / "ipc.json", list, 30s);
  EXPECT_TRUE(line.has_value());
  auto answer = api::read<api::ListAnswer>(line.value_or(""));
  EXPECT_TRUE(answer.has_value());
  return answer.value_or(api::ListAnswer{});
}

TEST(HandOver, ASecondStartAddsItsAddressOnceAndOnlyIntoAllowedFolders) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path downloads = tmp / "downloads";
  fs::create_directories(downloads / "sub");
  fs::create_directories(tmp / "elsewhere");
  // Nobody can be asked headless: the setting keeps the download already listed.
  auto settings = skerrydownloadmanager::settings::Settings::defaults();
  settings.duplicate_action = 3;
  fs::create_directories(data);
  const auto bytes = store::encode(data / "downloads.json", 1, {}, std::nullopt, settings, {});
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(store::write(data / "downloads.json", *bytes));
  auto program = start({"--data", data.string(), "--downloads", downloads.string()});
  ASSERT_TRUE(switch_api_on(data).has_value());

  // Queued (/a), so nothing is fetched from the unused port.
  const std::string address = "http://127.0.0.1:9/files/report.pdf";
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    const auto [status, out] = second_start(data, {"/a", "/d", address});
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "");
  }
  auto list = listed(data);
  ASSERT_EQ(list.downloads.size(), 1u);  // the second arrival kept the existing download
  EXPECT_EQ(list.downloads[0].url, address);
  EXPECT_EQ(list.downloads[0].status, "Queued");

  const auto [refused, out] = second_start(
      data, {"/a", "/p", (tmp / "elsewhere").string(), "/d", "http://127.0.0.1:9/other.bin"});
  // The running copy refuses the folder, and this start says so.
  EXPECT_EQ(refused, 1) << out;
  EXPECT_TRUE(out.starts_with("Error: the folder ")) << out;
  EXPECT_TRUE(out.ends_with(" is not inside the download folders\n")) << out;
  const auto [inside, out2] = second_start(
      data, {"/a", "/p", (downloads / "sub").string(), "/d", "http://127.0.0.1:9/third.bin"});
  EXPECT_EQ(inside, 0) << out2;
  list = listed(data);
  ASSERT_EQ(list.downloads.size(), 2u);
  EXPECT_EQ(list.downloads[1].url, "http://127.0.0.1:9/third.bin");
  EXPECT_EQ(fs::path(list.downloads[1].path).parent_path(), downloads / "sub");

  program->kill(SIGINT);
  EXPECT_EQ(program->wait(kGenerous), 0);
  const std::string log = jvr_test::read_file(data / "logs" / "jvr.log");
  EXPECT_NE(log.find("\"code\":\"bad-folder\""), std::string::npos) << log;
}

// What the running copy refuses at once reaches the second start, which ends with it; a magnet
// link's file list takes time, so that start ends as soon as the copy has it.
TEST(HandOver, ARefusalOfTheRunningCopyEndsTheSecondStartWithItsSentence) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path downloads = tmp / "downloads";
  fs::create_directories(downloads);
  const fs::path bad = tmp / "bad.torrent";
  jvr_test::write_file(bad, "this is no torrent");
  const fs::path no_info = tmp / "Bencoded.TORRENT";
  jvr_test::write_file(no_info, "d4:spam4:eggse");
  // The magnet's look-up asks nobody beyond this computer.
  save_settings(data, quiet_torrents());
  auto program = start({"--data", data.string(), "--downloads", downloads.string()});
  ASSERT_TRUE(switch_api_on(data).has_value());

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string refusal;  // empty: taken
  };
  const Case cases[] = {
      {"a file that is no torrent",
       {"/d", bad.string(), "/n"},
       "this is not a magnet link or a .torrent file"},
      // The engine's own sentence, whatever its words.
      {"a dictionary without a torrent's parts, named in capitals", {no_info.string()}, ""},
      {"a magnet link nobody serves",
       {"/d", "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=x"},
       ""},
      {"an address", {"/a", "/d", "http://127.0.0.1:9/f.bin"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [status, out] = second_start(data, c.args);
    const bool refused = !c.refusal.empty() || c.args.front() == no_info.string();
    EXPECT_EQ(status, refused ? 1 : 0) << out;
    if (!refused) {
      EXPECT_EQ(out, "");
    } else {
      EXPECT_TRUE(out.starts_with("Error: " + c.refusal)) << out;
      EXPECT_GT(out.size(), std::string("Error: \n").size()) << out;
      EXPECT_TRUE(out.ends_with("\n")) << out;
    }
  }
  const auto list = listed(data);
  ASSERT_EQ(list.downloads.size(), 1u);
  EXPECT_EQ(list.downloads[0].url, "http://127.0.0.1:9/f.bin");

  program->kill(SIGINT);
  EXPECT_EQ(program->wait(kGenerous), 0);
  const std::string log = jvr_test::read_file(data / "logs" / "jvr.log");
  EXPECT_NE(log.find("\"code\":\"not-a-torrent\""), std::string::npos) << log;
}

TEST(HandOver, NobodyToTakeTheCommandEndsWithAnError) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  {
    SCOPED_TRACE("nothing runs and no window can open");
    const auto [status, out] = second_start(data, {"/d", "https://a.example/f.zip"});
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(out.starts_with("Error: ")) << out;
  }
  {
    SCOPED_TRACE("an exit with nothing running");
    const auto [status, out] = second_start(data, {"/exit"});
    EXPECT_EQ(status, 0) << out;
  }
  {
    SCOPED_TRACE("the running copy cannot be reached");
    auto program = start({"--data", data.string()});
    ASSERT_TRUE(switch_api_on(data).has_value());
    fs::remove(data / "ipc.json");
    const auto [status, out] = second_start(data, {"/d", "https://a.example/f.zip"});
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(
        out.starts_with("Error: the running Skerry Download Manager did not take the "
                        "command"))
        << out;
    program->kill(SIGINT);
    EXPECT_EQ(program->wait(kGenerous), 0);
  }
}

}  // namespace
