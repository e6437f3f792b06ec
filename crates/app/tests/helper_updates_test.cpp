// The daily check of the video helpers in the real headless program: failures go to standard
// error and never to the log, and copies of the system's own are left alone.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>

#include "headless_run.hpp"
#include "jvr_test/ports.hpp"

namespace {

using namespace headless_run;

// An own yt-dlp recorded in the data folder's tools/yt-dlp/current.json.
void own_ytdlp(const fs::path& data) {
  const fs::path folder = data / "tools" / "yt-dlp" / "2020.01.01";
  fs::create_directories(folder);
  jvr_test::write_file(folder / "yt-dlp", "#!/bin/sh\nexit 0\n");
  fs::permissions(folder / "yt-dlp", fs::perms::owner_all);
  jvr_test::write_file(
      data / "tools" / "yt-dlp" / "current.json",
      "{\n  \"version\": \"2020.01.01\",\n  \"exe\": \"" + (folder / "yt-dlp").string() + "\"\n}");
}

std::unique_ptr<jvr_test::Child> program(const fs::path& data, const std::string& release_base) {
  return start({"--data", data.string()}, clean_env({{"JVR_OFFSCREEN", "1"},
                                                     {"JVR_TEST_RELEASE_BASE", release_base},
                                                     {"PATH", "/usr/bin:/bin"}}));
}

// The first line of the program's output that holds the text, within a generous time.
std::optional<std::string> line_with(jvr_test::Child& child, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  while (std::chrono::steady_clock::now() < deadline) {
    auto line = child.read_line(std::chrono::seconds(5));
    if (line && line->find(text) != std::string::npos) return line;
  }
  return std::nullopt;
}

TEST(HelperUpdates, AFailedCheckIsToldOnStandardErrorAndSystemCopiesAreLeftAlone) {
  // Only Debian's yt-dlp and ffmpeg: nothing to ask the release server.
  jvr_test::TempDir system_data;
  jvr_test::HttpServer releases;
  auto system_only =
      program(system_data.path(), "https://127.0.0.1:" + std::to_string(releases.port()));
  ASSERT_TRUE(switch_api_on(system_data.path()));

  jvr_test::TempDir data;
  own_ytdlp(data.path());
  auto own =
      program(data.path(), "https://127.0.0.1:" + std::to_string(jvr_test::free_loopback_port()));
  const auto told = line_with(*own, "yt-dlp update check (1/3): ");
  ASSERT_TRUE(told.has_value());
  EXPECT_TRUE(told->starts_with("yt-dlp update check (1/3): ")) << *told;
  // Stopped, so that everything it logged is on disk.
  own->kill(SIGTERM);
  EXPECT_EQ(own->wait(kGenerous), 0);
  const std::string log = jvr_test::read_file(data / "logs" / "jvr.log");
  EXPECT_EQ(log.find("update check"), std::string::npos) << log;

  // The system-only program started first: its first round is over by now.
  ASSERT_TRUE(switch_api_on(system_data.path()));
  EXPECT_EQ(releases.connection_count(), 0U);
  EXPECT_EQ(releases.request_count(), 0U);
}

}  // namespace
