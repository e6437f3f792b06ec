// The program's own update, end to end: a job run from a program folder of the test's own
// downloads a tarball from a feed over https, puts it over that folder and starts the new
// program; the next start clears what it set aside. And the real program's automatic check of
// the feed, headless.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "feed_server.hpp"
#include "headless_run.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/nginx.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/install.hpp"
#include "kiln_text/hex.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kName = "SkerryDownloadManager-1.0.11-linux-x86_64.tar.gz";

// Stands in for the new program: tells who started it and how, then waits to be let go.
constexpr const char* kNewProgram = R"(#!/bin/sh
echo "$$ $*" > "$UPDATE_TEST_MARKS/started.tmp"
mv "$UPDATE_TEST_MARKS/started.tmp" "$UPDATE_TEST_MARKS/started"
while [ ! -e "$UPDATE_TEST_MARKS/stop" ]; do sleep 0.1; done
)";

bool wait_for(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + headless_run::kGenerous;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
      out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

std::vector<std::string> old_files(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().extension() == ".old") found.push_back(fs::relative(entry.path(), folder));
  std::ranges::sort(found);
  return found;
}

class SelfUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!jvr_test::Nginx::installed() || !jvr_tools::test_hooks_built())
      GTEST_SKIP() << "needs nginx and a build with JVR_TEST_HOOKS";
    server_ = std::make_unique<feed_server::FeedServer>();
    ASSERT_TRUE(server_->up());
    fs::create_directories(marks_);
    fs::create_directories(data_);
  }

  void TearDown() override {
    if (fs::exists(marks_)) jvr_test::write_file(marks_ / "stop", "");
  }

  // The release tarball on the server; its SHA-256.
  std::string publish() {
    const fs::path stage = dir_ / "stage" / "SkerryDownloadManager-1.0.11";
    fs::create_directories(stage / "lib");
    fs::create_directories(stage / "data");
    jvr_test::write_file(stage / "update-probe", kNewProgram);
    fs::permissions(stage / "update-probe", fs::perms::owner_all);
    jvr_test::write_file(stage / "lib" / "libold.so", "new lib");
    jvr_test::write_file(stage / "lib" / "libnew.so", "added lib");
    jvr_test::write_file(stage / "data" / "keep", "the release's");
    const fs::path tarball = dir_ / kName;
    EXPECT_EQ(std::system(("tar -czf '" + tarball.string() + "' -C '" + (dir_ / "stage").string() +
                           "' SkerryDownloadManager-1.0.11")
                              .c_str()),
              0);
    const std::string bytes = jvr_test::read_file(tarball);
    server_->put("/releases/" + std::string(kName), bytes);
    return run("sha256sum '" + tarball.string() + "' | cut -c1-64").substr(0, 64);
  }

  jvr_test::Child::Options env() const {
    auto options = headless_run::clean_env({{"JVR_DATA_DIR", data_.string()},
                                            {"JVR_OFFSCREEN", "1"},
                                            {"SSL_CERT_FILE", server_->ca().string()},
                                            {"UPDATE_TEST_MARKS", marks_.string()}});
    return options;
  }

  std::unique_ptr<feed_server::FeedServer> server_;
  jvr_test::TempDir dir_;
  fs::path program_ = fs::path(JVR_WINDOW_PROGRAM).parent_path().parent_path() /
                      ("update-test-" + std::to_string(::getpid()));
  fs::path data_ = dir_ / "data";
  fs::path marks_ = dir_ / "marks";
};

TEST_F(SelfUpdate, ATarballReplacesTheProgramAndTheNextStartClearsWhatItSetAside) {
  // The program folder: the running program, the real program for the next start, and a
  // portable data folder that no update may touch. It lies beside the build's programs, so
  // that they can be linked into it rather than copied.
  fs::remove_all(program_);
  fs::create_directories(program_ / "lib");
  fs::create_directories(program_ / "data");
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } remove{program_};
  fs::create_hard_link(JVR_UPDATE_PROBE, program_ / "update-probe");
  fs::create_hard_link(JVR_WINDOW_PROGRAM, program_ / "skerrydownloadmanager-window");
  jvr_test::write_file(program_ / "lib" / "libold.so", "old lib");
  jvr_test::write_file(program_ / "README", "old readme");
  jvr_test::write_file(program_ / "data" / "keep", "the user's");
  const std::string sha = publish();

  jvr_test::Child job(
      program_ / "update-probe",
      {server_->url(std::string("/releases/") + kName), "127.0.0.1", kName, sha, "targz"}, env());
  const auto said = job.read_line(headless_run::kGenerous);
  ASSERT_EQ(said, std::optional<std::string>("done false"));
  ASSERT_EQ(job.wait(headless_run::kGenerous), 0);

  EXPECT_TRUE(fs::exists(data_ / "updates" / kName));
  EXPECT_EQ(old_files(program_),
            (std::vector<std::string>{"lib/libold.so.old", "update-probe.old"}));
  EXPECT_TRUE(fs::equivalent(program_ / "update-probe.old", JVR_UPDATE_PROBE));
  EXPECT_EQ(jvr_test::read_file(program_ / "update-probe"), kNewProgram);
  EXPECT_EQ(jvr_test::read_file(program_ / "lib" / "libold.so"), "new lib");
  EXPECT_EQ(jvr_test::read_file(program_ / "lib" / "libold.so.old"), "old lib");
  EXPECT_EQ(jvr_test::read_file(program_ / "lib" / "libnew.so"), "added lib");
  EXPECT_EQ(jvr_test::read_file(program_ / "data" / "keep"), "the user's");
  EXPECT_EQ(jvr_test::read_file(program_ / "README"), "old readme");

  // The new program runs, started with "/updated".
  ASSERT_TRUE(headless_run::appears(marks_ / "started"));
  const std::string started = jvr_test::read_file(marks_ / "started");
  const std::string pid = started.substr(0, started.find(' '));
  EXPECT_EQ(started, pid + " /updated\n");
  const std::string args = run("ps -o args= -p " + pid);
  EXPECT_NE(args.find((program_ / "update-probe").string() + " /updated"), std::string::npos)
      << args;
  jvr_test::write_file(marks_ / "stop", "");

  // The next start clears the set-aside files and the downloaded release.
  jvr_test::Child again(program_ / "skerrydownloadmanager-window", {"--headless"}, env());
  EXPECT_TRUE(
      wait_for([&] { return old_files(program_).empty() && !fs::exists(data_ / "updates"); }));
  ASSERT_TRUE(headless_run::switch_api_on(data_).has_value());
  again.kill(SIGTERM);
  EXPECT_EQ(again.wait(headless_run::kGenerous), 0);
  EXPECT_EQ(jvr_test::read_file(program_ / "update-probe"), kNewProgram);
  EXPECT_EQ(jvr_test::read_file(program_ / "data" / "keep"), "the user's");
}

TEST_F(SelfUpdate, TheAutomaticCheckAsksTheFeedOnceAShortWhileAfterTheStart) {
  server_->put("/update.json", R"({"version": "1.0.11", "page": "https://u.example/r"})");
  const fs::path quiet_data = dir_ / "quiet";
  fs::create_directories(quiet_data);
  auto quiet_env = env();
  quiet_env.env["JVR_DATA_DIR"] = quiet_data.string();
  quiet_env.unset_env.push_back("JVR_UPDATE_FEED");
  auto checking_env = env();
  checking_env.env["JVR_UPDATE_FEED"] = server_->url("/update.json");

  // Without a feed of its own a test run asks nobody: it starts first and runs longer than
  // the one that checks.
  auto quiet = headless_run::start({}, quiet_env);
  ASSERT_TRUE(headless_run::switch_api_on(quiet_data).has_value());
  const std::int64_t before = std::time(nullptr);
  auto checking = headless_run::start({}, checking_env);
  ASSERT_TRUE(headless_run::switch_api_on(data_).has_value());
  ASSERT_TRUE(wait_for([&] { return !server_->asked().empty(); }));
  // A few more rounds of the loop, each answered.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(headless_run::list_now(data_).has_value());
  checking->kill(SIGTERM);
  EXPECT_EQ(checking->wait(headless_run::kGenerous), 0);
  quiet->kill(SIGTERM);
  EXPECT_EQ(quiet->wait(headless_run::kGenerous), 0);

  EXPECT_EQ(server_->asked(), (std::vector<std::string>{"/update.json 200"}));
  const auto list = headless_run::list_of(data_);
  ASSERT_TRUE(list.has_value());
  EXPECT_GE(list->settings.update_checked, before + 5);
  const auto quiet_list = headless_run::list_of(quiet_data);
  ASSERT_TRUE(quiet_list.has_value());
  EXPECT_EQ(quiet_list->settings.update_checked, 0);
}

}  // namespace
