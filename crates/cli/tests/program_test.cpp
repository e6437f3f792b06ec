// The GUI program's command-line mode, through the launcher as a user runs it.

#include <stdlib.h>

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "jvr_test/child.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/nginx.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"
#include "run_program.hpp"

namespace jvr_cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Ran;
using testing::Started;

// Runs the built programs as child processes and judges them by exit status, by what they print on
// each output stream and by the files left on disk. Tests start a local server where one is
// needed, run a download into a temporary folder of their own, then compare the result with the
// same generated byte pattern the server sent, so no sample files are needed. Status 0 stands for
// success or a pause, 1 for a failed run and 2 for arguments that are refused. The interrupt tests
// start the program in a process group of its own, poll the disk until the download has got far
// enough, and only then signal it.
jvr_test::FileResource file_of(std::uint64_t size, std::uint64_t bytes_per_second = 0) {
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(size);
  // The tag is the same at each call, so a file served again at another speed still counts as the
  // same version when a paused download is continued.
  file.etag = "\"v1\"";
  file.delivery.bytes_per_second = bytes_per_second;
  return file;
}

// The "saved" line's path, when the output ends with one for a file of that many MB.
std::optional<fs::path> saved_path(const std::string& out, const std::string& size) {
  // For "saved /tmp/x/file.bin (1.00 MB) in 0.3s" the first group is the path and the second "1.00
  // MB". The path group is greedy, so spaces and brackets inside a path stay part of it.
  static const std::regex kSaved(R"(saved (.+) \(([0-9]+\.[0-9]{2} MB)\) in [0-9]+\.[0-9]s)");
  const auto lines = testing::lines_of(out);
  std::smatch match;
  // The empty check comes first because back() needs at least one line. The whole line has to
  // match, so a saved line glued to the end of a progress line is not accepted.
  if (lines.empty() || !std::regex_match(lines.back(), match, kSaved)) return std::nullopt;
  if (match[2] != size) return std::nullopt;
  return fs::path(match[1].str());
}

TEST(ModeChoice, OnlyAWellFormedFirstSwitchRunsTheCommandLine) {
  // The windowed starts below are refused before they open a window or look for a copy of
  // the program running on this machine to hand their command line to.
  ::setenv("SDL_VIDEODRIVER", "jvr-test-none", 1);
  jvr_test::TempDir data;
  // A named string, so that the pointer from c_str() stays valid for as long as own_data lives.
  const std::string data_dir = data.path().string();
  jvr_test::ScopedEnv own_data("JVR_DATA_DIR", data_dir.c_str());
  Ran version = testing::run(testing::app_program(), {"--cli", "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "jvr-cli 1.0.10\n");

  // The number after the switch may not be empty, negative, followed by other characters, or too
  // large: 4294967296 is 2^32, one more than an unsigned 32-bit number holds.
  for (const char* bad : {"--cli=", "--cli=-5", "--cli=12a", "--cli=4294967296"}) {
    SCOPED_TRACE(bad);
    Ran window = testing::run(testing::app_program(), {bad, "--version"});
    EXPECT_EQ(window.status, 2);
    // The valid --version after the bad switch is not answered either: the first argument alone
    // decides the mode.
    EXPECT_EQ(window.out, "");
    EXPECT_TRUE(window.err.starts_with(std::string("skerrydownloadmanager: ") + bad +
                                       " is not an argument it takes"))
        << window.err;
  }

  // The program file's name plays no part.
  jvr_test::TempDir dir;
  fs::create_symlink(testing::app_program(), dir / "jvr-cli");
  // Without --cli in front, --version is refused with the same status as a malformed switch,
  // although the link carries the command-line name.
  Ran named = testing::run(dir / "jvr-cli", {"--version"});
  EXPECT_EQ(named.status, 2);
  EXPECT_EQ(named.out, "");
}

TEST(ModeChoice, TheCommandLineEndsWhenItsLauncherEnds) {
  jvr_test::HttpServer server;
  // At 64 KiB a second one connection would need 128 seconds for these 8 MiB, so the run cannot
  // finish before the one-second launcher does.
  server.on_file("/slow.bin", file_of(8 << 20, 64 << 10));
  jvr_test::TempDir dir;
  jvr_test::Child launcher("/bin/sleep", {"1"});
  // The switch carries the process id to watch. Here that is the sleep started above, which is not
  // the real parent of the run.
  Ran ran =
      testing::run(testing::app_program(), {"--cli=" + std::to_string(launcher.pid()), "get",
                                            server.url("/slow.bin"), "-o", dir.path().string()});
  EXPECT_EQ(ran.status, 1);
  // Ended from outside, not by a failure of its own.
  EXPECT_EQ(ran.err, "");
  // Status 0 shows that the sleep ran to its own end and was not stopped by the program watching
  // it.
  EXPECT_EQ(launcher.wait(), 0);
}

TEST(Get, UsageErrorsAndFailuresGiveTheirStatusesAndTexts) {
  jvr_test::HttpServer server;
  server.on("/missing", jvr_test::HttpResponse::text(404, "no such file"));
  jvr_test::TempDir dir;
  // A port picked as free has no server behind it, so this address fails at connecting, while
  // /missing fails with an HTTP answer.
  const std::string nowhere =
      "http://127.0.0.1:" + std::to_string(jvr_test::free_loopback_port()) + "/file";

  // The space makes the address invalid before any request, which is a usage error (2) and not a
  // failed download (1).
  Ran bad_url = testing::run(testing::launcher_program(), {"get", "http://exa mple/"});
  EXPECT_EQ(bad_url.status, 2);
  EXPECT_EQ(bad_url.out, "");
  EXPECT_NE(bad_url.err.find("invalid value 'http://exa mple/'"), std::string::npos) << bad_url.err;

  for (const auto& address : {nowhere, server.url("/missing")}) {
    SCOPED_TRACE(address);
    Ran text =
        testing::run(testing::launcher_program(), {"get", address, "-o", dir.path().string()});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out.find("saved"), std::string::npos) << text.out;
    const auto err = testing::lines_of(text.err);
    // An assertion that stops the test, since err[0] is read below.
    ASSERT_EQ(err.size(), 1u) << text.err;
    EXPECT_TRUE(err[0].starts_with("Error: ")) << text.err;

    Ran json = testing::run(testing::launcher_program(),
                            {"--json", "get", address, "-o", dir.path().string()});
    EXPECT_EQ(json.status, 1);
    // With --json the error moves to standard output, so a caller has a single stream to read.
    EXPECT_EQ(json.err, "");
    const auto out = testing::lines_of(json.out);
    ASSERT_FALSE(out.empty());
    // Progress objects, then the one error object with the sentence of the text form.
    const auto last = nlohmann::json::parse(out.back());
    ASSERT_TRUE(last.is_object());
    EXPECT_EQ(last.size(), 1u);
    // The same sentence; figures such as a connect time in it may differ from run to run.
    const std::string sentence = err[0].substr(7);
    // The sentence is the text line without its first seven characters, the length of "Error: ".
    // Only the first 20 characters are compared, which leaves out the parts that vary.
    EXPECT_EQ(last.value("error", "").substr(0, 20), sentence.substr(0, 20)) << sentence;
  }
  // Neither the text run nor the JSON run may save the body of the 404 answer under the name from
  // the address.
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(Get, SavesTheFileFromNginxAndSaysWhere) {
  if (!jvr_test::Nginx::installed()) GTEST_SKIP() << "no nginx";
  // 3158073 bytes, which is 3.01 when divided by 1048576: the saved line counts in units of 2^20
  // bytes.
  const std::uint64_t size = (3 << 20) + 12345;
  jvr_test::TempDir www;
  jvr_test::write_pattern_file(www / "file.bin", size);
  // Declared after the folder it serves, so it is destroyed before that folder is.
  jvr_test::Nginx nginx({.root = www.path()});
  ASSERT_TRUE(nginx.up()) << nginx.errors();
  jvr_test::TempDir dir;
  Ran ran = testing::run(testing::launcher_program(),
                         {"get", nginx.url("/file.bin"), "-o", dir.path().string(), "-c", "4"});
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_EQ(ran.err, "");
  // Text progress is redrawn in place with carriage returns, so the output begins with one.
  EXPECT_TRUE(ran.out.starts_with("\r")) << ran.out;
  auto path = saved_path(ran.out, "3.01 MB");
  ASSERT_TRUE(path.has_value()) << ran.out;
  // Compares the files themselves and not the spelling of the paths, so a temporary folder reached
  // through a link still matches.
  EXPECT_TRUE(fs::equivalent(*path, dir / "file.bin"));
  // A plain EXPECT_TRUE keeps a mismatch from printing megabytes of bytes into the test log.
  EXPECT_TRUE(jvr_test::read_file(dir / "file.bin") == jvr_test::pattern_bytes(0, size));
  EXPECT_FALSE(fs::exists(dir / "file.bin.jvr.json"));
}

TEST(Get, JsonGivesProgressObjectsAndOneDoneObject) {
  const std::uint64_t size = 1 << 20;
  jvr_test::HttpServer server;
  server.on_file("/file.bin", file_of(size));
  jvr_test::TempDir dir;
  // Nothing exists at this path and it has no slash at its end, so it is taken as the name of the
  // file and not as a folder.
  const fs::path target = dir / "named.bin";
  Ran ran = testing::run(testing::launcher_program(),
                         {"get", server.url("/file.bin"), "--json", "-o", target.string()});
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_EQ(ran.err, "");
  const auto lines = testing::lines_of(ran.out);
  // Two lines are the least that can hold one progress object and the closing done object.
  ASSERT_GE(lines.size(), 2u);
  // Written as i + 1 < size so that the last line, the done object, is left for the checks after
  // the loop.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const auto progress = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(progress.value("event", ""), "progress") << lines[i];
    for (const char* key : {"connections", "downloaded", "segments", "size", "speed"})
      EXPECT_TRUE(progress.contains(key)) << key;
  }
  const auto done = nlohmann::json::parse(lines.back());
  EXPECT_EQ(done.value("event", ""), "done");
  EXPECT_EQ(done.value("size", std::uint64_t{0}), size);
  EXPECT_TRUE(fs::equivalent(done.value("path", ""), target));
  EXPECT_TRUE(done["seconds"].is_number());
  EXPECT_TRUE(jvr_test::read_file(target) == jvr_test::pattern_bytes(0, size));
}

// The address carries a sign-in: every request sends it, the state file never holds the
// password, and the resume signs in with what the state kept sealed.
TEST(Get, CtrlCPausesAndResumeFinishes) {
  const std::uint64_t size = 6 << 20;
  jvr_test::HttpServer server;
  server.on_file("/file.bin", file_of(size, 128 << 10));
  jvr_test::TempDir dir;
  // The seal folder lies beside the output folder, so the search for the password below does not
  // read it. The variable stays set through both runs, so the resume finds the same folder.
  const jvr_test::ScopedEnv seal("JVR_TEST_SEAL_DIR", (dir / "seal").c_str());
  const fs::path out = dir / "out";
  fs::create_directory(out);
  std::string address = server.url("/file.bin");
  address.insert(address.find("//") + 2, "alice:secret@");
  // The last argument gives the run its own process group. Without it the signal sent to the group
  // would not be aimed at the launcher and its children alone.
  Started started(testing::launcher_program(), {"get", address, "-o", out.string(), "-c", "2"},
                  true);
  // Interrupt once the run has saved a state to resume from; a fixed pause after the first
  // request can end before that on a loaded machine.
  const fs::path state = out / "file.bin.jvr.json";
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  std::error_code error;
  // The error_code form keeps a failing file check from throwing while the run is still going. If
  // the deadline passes, the assertions below report it.
  while (!fs::exists(state, error) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  started.interrupt_group();
  Ran paused = started.finish();
  // A pause asked for by the user is a success, not a failure.
  ASSERT_EQ(paused.status, 0) << paused.out << paused.err;
  EXPECT_NE(paused.out.find("\npausing…\n"), std::string::npos) << paused.out;
  const std::string resume_line = "  skerrydownloadmanager-cli resume \"" + state.string() + "\"";
  const auto lines = testing::lines_of(paused.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "paused. continue with:");
  EXPECT_EQ(lines.back(), resume_line);
  ASSERT_TRUE(fs::exists(state));
  for (const auto& entry : fs::directory_iterator(out)) {
    // The part file holds the downloaded bytes; the search is for the password in everything else
    // the run left in the folder.
    if (entry.path().extension() == ".part") continue;
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(jvr_test::read_file(entry.path()).find("secret"), std::string::npos);
  }
  EXPECT_EQ(paused.out.find("secret"), std::string::npos) << paused.out;

  // The rest at full speed.
  server.on_file("/file.bin", file_of(size));
  // Counted before the resume so that the check below can prove the resume itself sent requests.
  // Otherwise the header loop might look only at those of the first run.
  const std::size_t asked_before = server.request_count();
  Ran resumed = testing::run(testing::launcher_program(), {"resume", state.string()});
  ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
  // The saved line gives the size of the whole file, not of the part fetched after the pause.
  auto path = saved_path(resumed.out, "6.00 MB");
  ASSERT_TRUE(path.has_value()) << resumed.out;
  EXPECT_TRUE(fs::equivalent(*path, out / "file.bin"));
  EXPECT_TRUE(jvr_test::read_file(out / "file.bin") == jvr_test::pattern_bytes(0, size));
  EXPECT_FALSE(fs::exists(state));
  const auto requests = server.requests();
  ASSERT_GT(requests.size(), asked_before);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    // A request without the header gives an empty text here, so it fails the comparison instead of
    // throwing.
    EXPECT_EQ(requests[i].headers.get("Authorization").value_or(""),
              "Basic YWxpY2U6c2VjcmV0");  // alice:secret
  }
}

TEST(Get, AnOutputEndingInASlashIsAFolderMadeForTheFile) {
  const std::uint64_t size = 1 << 20;
  jvr_test::HttpServer server;
  server.on_file("/file.bin", file_of(size));
  jvr_test::TempDir dir;
  const fs::path folder = dir / "new" / "deeper";
  // The slash is added by hand because the path object ends in "deeper"; it is what marks the
  // missing path as a folder.
  Ran ran = testing::run(testing::launcher_program(),
                         {"get", server.url("/file.bin"), "-o", folder.string() + "/"});
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  auto path = saved_path(ran.out, "1.00 MB");
  ASSERT_TRUE(path.has_value()) << ran.out;
  ASSERT_TRUE(fs::is_regular_file(folder / "file.bin")) << ran.out;
  EXPECT_TRUE(fs::equivalent(*path, folder / "file.bin"));
  EXPECT_TRUE(jvr_test::read_file(folder / "file.bin") == jvr_test::pattern_bytes(0, size));
  // Exactly one entry: the finished file, with no part or state file next to it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// The saved line names the file as a user writes its path: no "." steps from the output given.
TEST(Get, TheSavedPathHasNoDotSteps) {
  const std::uint64_t size = 1 << 20;
  jvr_test::HttpServer server;
  server.on_file("/file.bin", file_of(size));
  // The first three name folders and the last names the file itself, so both ways of building the
  // path are covered.
  for (const char* output : {"./", ".", "./sub/./", "./sub/./named.bin"}) {
    SCOPED_TRACE(output);
    jvr_test::TempDir dir;
    fs::create_directory(dir / "sub");
    jvr_test::Child::Options in_dir;
    // Sets the folder for the child only, so the relative outputs land there and the test process
    // keeps its own.
    in_dir.cwd = dir.path();
    Ran ran = testing::run(testing::launcher_program(),
                           {"get", server.url("/file.bin"), "-o", output}, in_dir);
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    auto path = saved_path(ran.out, "1.00 MB");
    ASSERT_TRUE(path.has_value()) << ran.out;
    EXPECT_EQ(path->string().find("/./"), std::string::npos) << *path;
    // The test reads the file through this path from another working folder, so a relative one
    // would not lead to it.
    EXPECT_TRUE(path->is_absolute()) << *path;
    EXPECT_TRUE(jvr_test::read_file(*path) == jvr_test::pattern_bytes(0, size));
  }
}

// A run that fails with no state file beside its part file leaves neither behind: the bytes
// could never be continued.
TEST(Get, AFailedDownloadWithoutAStateLeavesNoPartFile) {
  jvr_test::HttpServer server;
  jvr_test::HttpResponse cut;
  cut.body = jvr_test::Body::pattern(4 << 20);
  cut.delivery.framing = jvr_test::Framing::kChunked;
  cut.delivery.cut_after = 1 << 20;
  // A chunked body ends with a zero-length chunk. Leaving that out after 1 MiB of the 4 lets the
  // client tell a broken transfer from a complete one.
  cut.delivery.last_chunk = false;
  server.on("/cut.bin", cut);
  jvr_test::TempDir dir;
  Ran ran = testing::run(testing::launcher_program(),
                         {"get", server.url("/cut.bin"), "-o", dir.path().string()});
  EXPECT_EQ(ran.status, 1) << ran.out << ran.err;
  EXPECT_FALSE(fs::exists(dir / "cut.bin.jvr.part"));
  EXPECT_FALSE(fs::exists(dir / "cut.bin.jvr.json"));
  EXPECT_FALSE(fs::exists(dir / "cut.bin"));
}

// However few open files the process is given, a run ends with the file or with its failure,
// and never leaves a part file without the state file that tells what of it is written.
TEST(Get, NoLimitOfOpenFilesLeavesAPartFileWithoutItsState) {
  const std::uint64_t size = 5'000'000;
  jvr_test::HttpServer server;
  // A pace per connection, so that the run opens every connection it may.
  server.on_file("/big.bin", file_of(size, 4 << 20));
  // The standard streams already take three descriptors, so the lowest limits cannot hold the 16
  // connections asked for below.
  for (const int limit : {16, 20, 24, 32, 64}) {
    SCOPED_TRACE(limit);
    jvr_test::TempDir dir;
    // In the script $0 is the launcher, $1 the limit, $2 the address and $3 the folder. The limit
    // is set in the shell and kept across exec, so it binds the program but not this test or its
    // server.
    jvr_test::Child run("/bin/sh",
                        {"-c", "ulimit -n \"$1\" && exec \"$0\" get \"$2\" -o \"$3\" -c 16 2>&1",
                         testing::launcher_program().string(), std::to_string(limit),
                         server.url("/big.bin"), dir.path().string()});
    const std::string out = run.read_all(90s);
    const std::optional<int> status = run.wait(90s);
    // A run that does not end in time has no status; it equals neither 0 nor 1 and is reported as
    // -1.
    ASSERT_TRUE(status == 0 || status == 1) << status.value_or(-1) << " " << out;
    if (status == 0) {
      EXPECT_TRUE(jvr_test::read_file(dir / "big.bin") == jvr_test::pattern_bytes(0, size));
    } else {
      EXPECT_FALSE(fs::exists(dir / "big.bin")) << out;
    }
    // Both or neither: a failed run may keep the pair to continue from, but not one half of it.
    EXPECT_EQ(fs::exists(dir / "big.bin.jvr.part"), fs::exists(dir / "big.bin.jvr.json")) << out;
  }
}

// Without a size the run keeps no state file: Ctrl+C offers no resume command for one.
TEST(Get, CtrlCOnADownloadOfUnknownSizeOffersNoResume) {
  jvr_test::HttpServer server;
  jvr_test::HttpResponse chunked;
  chunked.body = jvr_test::Body::pattern(6 << 20);
  chunked.delivery.framing = jvr_test::Framing::kChunked;
  // At this pace the 6 MiB take 48 seconds, which leaves time to interrupt the run halfway.
  chunked.delivery.bytes_per_second = 128 << 10;
  server.on("/stream.bin", chunked);
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    jvr_test::TempDir dir;
    std::vector<std::string> args{"get", server.url("/stream.bin"), "-o", dir.path().string()};
    if (json) args.insert(args.begin(), "--json");
    Started started(testing::launcher_program(), args, true);
    // Interrupt once bytes have reached the part file.
    const fs::path part = dir / "stream.bin.jvr.part";
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::error_code error;
    // The size is asked for only once the file exists; an empty part file does not yet count as
    // progress.
    while ((!fs::exists(part, error) || fs::file_size(part, error) == 0) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    started.interrupt_group();
    Ran stopped = started.finish();
    ASSERT_EQ(stopped.status, 0) << stopped.out << stopped.err;
    EXPECT_EQ(stopped.out.find("cli resume"), std::string::npos) << stopped.out;
    EXPECT_FALSE(fs::exists(dir / "stream.bin.jvr.json"));
    const auto lines = testing::lines_of(stopped.out);
    ASSERT_FALSE(lines.empty());
    if (json) {
      const auto last = nlohmann::json::parse(lines.back());
      EXPECT_EQ(last.value("event", ""), "paused");
      // The event is still called paused; the null state is what tells a caller that there is no
      // file to resume from.
      EXPECT_TRUE(last["state"].is_null()) << lines.back();
    } else {
      EXPECT_EQ(lines.back(),
                "stopped. this download can't be resumed: getting it again starts over");
    }
  }
}

TEST(Resume, AStateFileThatIsNotThereFailsWithTheEnginesSentence) {
  jvr_test::TempDir dir;
  Ran ran =
      testing::run(testing::launcher_program(), {"resume", (dir / "none.bin.jvr.json").string()});
  EXPECT_EQ(ran.status, 1);
  // The failure comes before any progress is printed, so standard output stays empty.
  EXPECT_EQ(ran.out, "");
  EXPECT_TRUE(ran.err.starts_with("Error: ")) << ran.err;
}

}  // namespace
}  // namespace jvr_cli
