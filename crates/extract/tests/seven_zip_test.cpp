// The 7-Zip runner against the real 7zz and against stand-ins that record what they were given.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "jvr_extract/extract.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_extract {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kSevenZip = "/usr/bin/7zz";
const std::string kSevenHead("7z\xBC\xAF\x27\x1C\0\x04", 8);

void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  jvr_test::write_file(path, bytes);
}

fs::path script(const fs::path& path, const std::string& body) {
  put(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

bool shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// Whether any process of the group (or the process) is still there once the killed ones
// have been reaped by whoever inherited them.
bool alive(pid_t id) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (::kill(id, 0) == 0 || errno != ESRCH) {
    if (std::chrono::steady_clock::now() > deadline) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

pid_t read_pid(const fs::path& file) {
  return static_cast<pid_t>(std::stol(jvr_test::read_file(file)));
}

bool waits_for(const fs::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(SevenZipRunner, APasswordGoesToItsInputAndNeverOnItsCommandLine) {
  jvr_test::TempDir dir;
  jvr_test::write_file(dir / "a.7z", kSevenHead);
  const fs::path program = script(dir / "record",
                                  "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                                  "cat > \"$0.input\"\n");
  struct Case {
    std::optional<std::string> password;
    std::string input;
    bool bare_p;
  };
  for (const Case& c : {Case{"s3cret pw", "s3cret pw\n", false}, Case{{}, "", true}}) {
    SCOPED_TRACE(c.password.value_or("(none)"));
    const fs::path target = dir / (c.password ? "with" : "without");
    fs::create_directory(target);
    auto report = extract(dir / "a.7z",
                          Policy{.target = target, .password = c.password, .seven_zip = program});
    ASSERT_TRUE(report.has_value()) << report.error().describe();
    EXPECT_EQ(jvr_test::read_file(dir / "record.input"), c.input);
    const std::string args = jvr_test::read_file(dir / "record.args");
    EXPECT_EQ(args.find("s3cret"), std::string::npos) << args;
    EXPECT_EQ(args.find("\n-p\n") != std::string::npos, c.bare_p) << args;
  }
}

TEST(SevenZipRunner, TheRealProgramTakesThePasswordOnItsInput) {
  jvr_test::TempDir dir;
  put(dir / "in" / "a.txt", "hidden");
  ASSERT_TRUE(shell("cd '" + (dir / "in").string() + "' && " + kSevenZip +
                    " a -bd -mhe=on -pright ../e.7z a.txt >/dev/null"));
  for (const char* password : {"wrong", "right"}) {
    SCOPED_TRACE(password);
    const fs::path target = dir / password;
    fs::create_directory(target);
    auto report = extract(dir / "e.7z",
                          Policy{.target = target, .password = password, .seven_zip = kSevenZip});
    if (std::string(password) == "wrong") {
      ASSERT_FALSE(report.has_value());
      EXPECT_EQ(report.error().describe(), "wrong password");
      EXPECT_TRUE(fs::is_empty(target));
    } else {
      ASSERT_TRUE(report.has_value()) << report.error().describe();
      EXPECT_EQ(jvr_test::read_file(target / "a.txt"), "hidden");
    }
  }
}

TEST(SevenZipRunner, PastTheByteLimitItIsKilledAndLeavesNothing) {
  jvr_test::TempDir dir;
  ASSERT_TRUE(shell("head -c 1073741824 /dev/zero | " + std::string(kSevenZip) +
                    " a -bd -mx=1 -si'zeros.bin' '" + (dir / "z.7z").string() + "' >/dev/null"));
  const fs::path wrapper =
      script(dir / "7zz", "echo $$ > \"$0.pid\"\nexec " + std::string(kSevenZip) + " \"$@\"\n");
  const fs::path target = dir / "out";
  fs::create_directory(target);
  auto report =
      extract(dir / "z.7z", Policy{.target = target, .seven_zip = wrapper, .max_bytes = 16 << 20});
  ASSERT_FALSE(report.has_value());
  const auto* too_big = report.error().get<Error::TooBig>();
  ASSERT_NE(too_big, nullptr) << report.error().describe();
  EXPECT_EQ(too_big->limit, 16u << 20);
  EXPECT_GT(too_big->size, 16u << 20);
  EXPECT_FALSE(alive(-read_pid(dir / "7zz.pid")));
  EXPECT_TRUE(fs::is_empty(target));
}

TEST(SevenZipRunner, PastTheEntryLimitItIsKilled) {
  jvr_test::TempDir dir;
  const fs::path program = script(
      dir / "many", "i=0\nwhile [ $i -lt 20 ]; do : > f$i; i=$((i+1)); done\nexec sleep 600\n");
  jvr_test::write_file(dir / "a.7z", kSevenHead);
  const fs::path target = dir / "out";
  fs::create_directory(target);
  auto report =
      extract(dir / "a.7z", Policy{.target = target, .seven_zip = program, .max_entries = 10});
  ASSERT_FALSE(report.has_value());
  EXPECT_TRUE(report.error().is<Error::TooManyEntries>()) << report.error().describe();
  EXPECT_TRUE(fs::is_empty(target));
}

TEST(SevenZipRunner, TheStopFlagEndsItsWholeProcessGroup) {
  jvr_test::TempDir dir;
  jvr_test::write_file(dir / "a.7z", kSevenHead);
  const fs::path program = script(dir / "slow",
                                  "echo one > one.txt\necho $$ > \"$0.tmp\"\n"
                                  "mv \"$0.tmp\" \"$0.pid\"\nsleep 600 &\nwait\n");
  const fs::path target = dir / "out";
  fs::create_directory(target);
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // Once the program has written its file and its group it is surely running: then stop it.
  std::thread stopper([&] {
    EXPECT_TRUE(waits_for(dir / "slow.pid"));
    stop->store(true);
  });
  auto report = extract(dir / "a.7z", Policy{.target = target, .seven_zip = program, .stop = stop});
  stopper.join();
  ASSERT_FALSE(report.has_value());
  EXPECT_TRUE(report.error().is<Error::Stopped>()) << report.error().describe();
  EXPECT_FALSE(alive(-read_pid(dir / "slow.pid")));
  EXPECT_TRUE(fs::is_empty(target));
}

TEST(SevenZipRunner, AZipThatTheReaderCannotDecodeGoesTo7Zip) {
  jvr_test::TempDir dir;
  put(dir / "in" / "text.txt", std::string(50000, 'd'));
  ASSERT_TRUE(shell("cd '" + (dir / "in").string() + "' && " + kSevenZip +
                    " a -bd -tzip -mm=Deflate64 ../d64.zip text.txt >/dev/null"));
  const fs::path target = dir / "out";
  fs::create_directory(target);
  auto report = extract(dir / "d64.zip", Policy{.target = target, .seven_zip = kSevenZip});
  ASSERT_TRUE(report.has_value()) << report.error().describe();
  EXPECT_EQ(report->files, 1u);
  EXPECT_EQ(jvr_test::read_file(target / "text.txt"), std::string(50000, 'd'));
}

TEST(SevenZipRunner, ALinkedFolderLeadsNothingOutside) {
  jvr_test::TempDir dir;
  const fs::path outside = dir / "outside";
  fs::create_directories(outside);
  fs::create_directories(dir / "links");
  fs::create_symlink(outside, dir / "links" / "d");
  put(dir / "real" / "d" / "f", "through");
  const fs::path archive = dir / "ld.7z";
  ASSERT_TRUE(shell("cd '" + (dir / "links").string() + "' && " + kSevenZip + " a -bd -snl '" +
                    archive.string() + "' d >/dev/null && cd '" + (dir / "real").string() +
                    "' && " + kSevenZip + " a -bd '" + archive.string() + "' d/f >/dev/null"));
  const fs::path target = dir / "out";
  fs::create_directory(target);
  auto report = extract(archive, Policy{.target = target, .seven_zip = kSevenZip});
  EXPECT_FALSE(fs::exists(outside / "f"));
  if (report) {
    EXPECT_FALSE(fs::is_symlink(target / "d"));
    EXPECT_FALSE(report->skipped.empty());
  }
}

TEST(SevenZipRunner, ASplitSetEndingEarlyLacksTheVolumeAfterItsLast) {
  jvr_test::TempDir dir;
  std::string random(300000, '\0');
  for (std::size_t i = 0; i < random.size(); ++i)
    random[i] = static_cast<char>((i * 2654435761u) >> 13);
  put(dir / "in" / "r.bin", random);
  ASSERT_TRUE(shell("cd '" + (dir / "in").string() + "' && " + kSevenZip +
                    " a -bd -mx=0 -v100k ../s.7z r.bin >/dev/null && rm ../s.7z.003"));
  const fs::path target = dir / "out";
  fs::create_directory(target);
  auto report = extract(dir / "s.7z.001", Policy{.target = target, .seven_zip = kSevenZip});
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error().describe(), "volume 3 is missing");
  EXPECT_TRUE(fs::is_empty(target));
}

TEST(SevenZipRunner, FoundInTheAbsoluteFoldersOfPath) {
  jvr_test::TempDir dir;
  script(dir / "a" / "7z", "exit 0\n");
  script(dir / "b" / "7zz", "exit 0\n");
  put(dir / "c" / "7za", "not runnable");
  const std::string a = (dir / "a").string();
  const std::string b = (dir / "b").string();
  const std::string c = (dir / "c").string();
  EXPECT_EQ(external::find_7zip(a + ":" + b), dir / "a" / "7z");
  EXPECT_EQ(external::find_7zip("relative:" + c + ":" + b), dir / "b" / "7zz");
  EXPECT_EQ(external::find_7zip(c), std::nullopt);
  EXPECT_EQ(external::find_7zip(""), std::nullopt);
}

}  // namespace
}  // namespace jvr_extract
