// Verified installs against a release service of the test's own over https on 127.0.0.1, with
// checksum lists signed by gpg and archives made by Python.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/nginx.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/chosen.hpp"
#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/gallery_install.hpp"
#include "jvr_tools/install.hpp"
#include "support/archives.hpp"
#include "support/release_server.hpp"
#include "support/shell.hpp"

namespace jvr_tools {
namespace {

namespace fs = std::filesystem;
using testing::Member;
using testing::ReleaseServer;

// The record's path on the test server. publish() puts the record here, and the tests look for the
// same path in the server's log to count how often it was asked for.
constexpr const char* kRecord = "/repos/yt-dlp/yt-dlp/releases/latest";
constexpr const char* kVersion = "2025.10.22";

// Gives only what the command printed. Its exit status is dropped, so a command that fails shows
// up as text that doesn't match.
std::string shell(const std::string& command) {
  return testing::shell(command).out;
}

// A program that prints its version, so running the installed file proves that it may be executed
// and tells which release it came from.
std::string yt_program(const std::string& version) {
  return "#!/bin/sh\necho " + version + "\n";
}

// The program together with its _internal folder. The explicit "_internal/" entry makes the
// archive carry a folder of its own beside the files.
std::vector<Member> folder_build(const std::string& version) {
  return {{"yt-dlp_linux", "exec", yt_program(version)},
          {"_internal/", "dir"},
          {"_internal/base_library.zip", "file", "library"}};
}

// How one yt-dlp release is published.
struct Publish {
  std::string version = kVersion;
  // Built from kVersion and not from the version field, so a case that sets another version has to
  // set the members too, or the program prints the old one.
  std::vector<Member> members = folder_build(kVersion);
  std::string signer = ReleaseServer::kPublisher;
  bool with_signature = true;
  bool other_bytes = false;  // the archive served differs from the one listed
  std::string folder = "/dl";
  // Zero means a real gpg signature. Any other value replaces it with filler bytes, so the signer
  // then plays no part.
  std::size_t signature_size = 0;  // a signature of that many bytes instead of gpg's
  std::size_t record_padding = 0;  // a release record that much longer
};

class Installs : public ::testing::Test {
 protected:
  // One server serves the whole suite. Where nginx or the test hooks are missing, server_ stays
  // null, and SetUp turns that into a skip of each test.
  static void SetUpTestSuite() {
    if (!jvr_test::Nginx::installed() || !test_hooks_built()) return;
    server_ = std::make_unique<ReleaseServer>();
  }
  // Ends the server along with the suite, not when the process destroys its statics.
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    if (!server_) GTEST_SKIP() << "needs nginx and a build with JVR_TEST_HOOKS";
    ASSERT_TRUE(server_->up());
    // The log is shared by the tests of the suite and goes on growing, so each test remembers
    // where its own part begins.
    start_ = server_->log().size();
  }

  // Publishes the release and returns the archive's path on the server.
  std::string publish(const Publish& p) const {
    // Only needed while the archive is made and summed. What the server hands out is put there
    // from memory below, so this folder may go when the method returns.
    jvr_test::TempDir work;
    testing::make_zip(work / "yt-dlp_linux.zip", p.members);
    // A second name that begins with the archive's whole name and comes first in the list. A
    // look-up that matched only the start of a name would take this file's checksum.
    jvr_test::write_file(work / "yt-dlp_linux.zip.old", "older");
    const std::string sums =
        testing::sums_of(work.path(), {"yt-dlp_linux.zip.old", "yt-dlp_linux.zip"});
    const std::string at = p.folder + "/yt-dlp/" + p.version + "/";
    std::string archive = jvr_test::read_file(work / "yt-dlp_linux.zip");
    // Done after the list is made, so the list and its signature stay valid and only the archive
    // differs. A nonzero XOR changes the last byte whatever it was, and the length stays the same,
    // so only the checksum can tell.
    if (p.other_bytes) archive.back() ^= 0x55;
    server_->put(at + "yt-dlp_linux.zip", archive);
    server_->put(at + "SHA2-256SUMS", sums);
    std::string assets = R"({"name": "SHA2-256SUMS", "browser_download_url": ")" +
                         server_->url(at + "SHA2-256SUMS") + R"("})";
    // Leaving the entry out of the record's assets is what makes a release unsigned here, since
    // the installer finds the signature's address through the record.
    if (p.with_signature) {
      server_->put(at + "SHA2-256SUMS.sig", p.signature_size > 0
                                                ? std::string(p.signature_size, '\x89')
                                                : server_->sign(sums, p.signer));
      assets += R"(, {"name": "SHA2-256SUMS.sig", "browser_download_url": ")" +
                server_->url(at + "SHA2-256SUMS.sig") + R"("})";
    }
    assets += R"(, {"name": "yt-dlp_linux.zip", "browser_download_url": ")" +
              server_->url(at + "yt-dlp_linux.zip") + R"("})";
    // The padding goes into the "body" text, so the record stays well-formed JSON of any length
    // and a refusal can only be about its size.
    server_->put(kRecord, R"({"tag_name": ")" + p.version + R"(", "body": ")" +
                              std::string(p.record_padding, 'x') + R"(", "assets": [)" + assets +
                              "]}");
    // The same path that nginx writes to its log, so a test can search the asked paths for it.
    return at + "yt-dlp_linux.zip";
  }

  // Runs the install to its end on the fixture's runtime and blocks the test meanwhile. Tests that
  // need two installs at once spawn coroutines or start a child process instead.
  std::expected<Installed, Error> install(const fs::path& tools,
                                          std::shared_ptr<Progress> progress = nullptr) {
    return runtime_.block_on(
        install_latest(tools, net(jvr_engine::download::Proxy::None{}), std::move(progress)));
  }

  // nginx logs a request once its answer is sent, so the client may hold the answer before the
  // line is there: the paths once at least `at_least` lines have come, within a generous time.
  std::vector<std::string> paths(std::size_t at_least = 0) const {
    // When the time runs out the lines that did come are returned, so the caller's comparison
    // fails and shows them instead of hanging. With at_least left at 0 the loop ends at once and
    // nothing is waited for.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server_->since(start_).size() < at_least && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::string> out;
    for (const auto& line : server_->since(start_))
      out.push_back(line.path);
    return out;
  }

  static std::unique_ptr<ReleaseServer> server_;
  // Index of the first log line that counts for paths(). A test moves it forward to leave earlier
  // requests out.
  std::size_t start_ = 0;
  jvr_engine::rt::Runtime runtime_{2};
  jvr_test::TempDir dir_;
};

// A static member of a non-inline kind needs this one definition outside the class.
std::unique_ptr<ReleaseServer> Installs::server_;

TEST_F(Installs, YtdlpGoesIntoItsVersionFolderAndASecondRunAsksOnlyForTheRecord) {
  const std::string archive = publish({});
  const fs::path tools = dir_ / "tools";
  // Shared with the install, so the counts can still be read here after it has ended.
  auto progress = std::make_shared<Progress>();
  const auto got = install(tools, progress);
  ASSERT_TRUE(got.has_value()) << got.error().text();
  // Taken from the file the server hands out. The counts below must equal it exactly, so the bytes
  // of the record, the list and the signature are not part of the progress.
  const auto size = fs::file_size(server_->file(archive));
  EXPECT_EQ(progress->received.load(), size);
  EXPECT_EQ(progress->total.load(), size);
  const fs::path exe = tools / "yt-dlp" / kVersion / "yt-dlp_linux";
  EXPECT_EQ(*got, (Installed{kVersion, exe}));
  // Compares the whole text, so the indent, the order of the two fields and the missing newline at
  // the end are all part of what is checked.
  EXPECT_EQ(jvr_test::read_file(tools / "yt-dlp/current.json"),
            "{\n  \"version\": \"2025.10.22\",\n  \"exe\": \"" + exe.string() + "\"\n}");
  EXPECT_TRUE(fs::is_directory(tools / "yt-dlp" / kVersion / "_internal"));
  EXPECT_EQ(shell("'" + exe.string() + "' --version"), std::string(kVersion) + "\n");
  struct stat info {};
  ASSERT_EQ(::stat(exe.c_str(), &info), 0);
  // The mask 07777 keeps the set-id and sticky bits in the comparison, so 0755 means exactly that
  // and nothing more.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  // The installed program carries the address of the archive it came from in an extended
  // attribute, not the address of the record.
  EXPECT_NE(shell("getfattr -d '" + exe.string() + "'")
                .find("user.xdg.origin.url=\"" + server_->url(archive) + "\""),
            std::string::npos);
  // A finished install leaves no entry with such a name beside the version folder.
  for (const auto& entry : fs::directory_iterator(tools / "yt-dlp")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("yt-dlp-")) << entry.path();
  }
  // The order matters as much as the count: the list and its signature are fetched before the
  // archive. Waiting for four lines also makes sure none of them arrives late and is counted for
  // the second run.
  EXPECT_EQ(paths(4),
            (std::vector<std::string>{kRecord, "/dl/yt-dlp/2025.10.22/SHA2-256SUMS",
                                      "/dl/yt-dlp/2025.10.22/SHA2-256SUMS.sig", archive}));

  // Set only after all four lines of the first run were seen, so what follows belongs to the
  // second run alone.
  start_ = server_->log().size();
  const auto again = install(tools);
  ASSERT_TRUE(again.has_value()) << again.error().text();
  EXPECT_EQ(*again, *got);
  // The record names the version that is already there, so neither the list nor the archive is
  // fetched again.
  EXPECT_EQ(paths(1), std::vector<std::string>{kRecord});
  EXPECT_TRUE(refreshable(tools));
}

TEST_F(Installs, AnOwnOneFileCopyIsReplacedByTheFolderBuildOfItsVersion) {
  const std::string archive = publish({});
  const fs::path tools = dir_ / "tools";
  const fs::path lone = tools / "yt-dlp" / kVersion / "yt-dlp_linux";
  fs::create_directories(lone.parent_path());
  jvr_test::write_file(lone, yt_program(kVersion));
  // Makes the lone file the current install, with the very version the server offers. By version
  // alone there would be nothing to do, so the download below must come from the kind of build.
  ASSERT_TRUE(make_current(tools / "yt-dlp", {kVersion, lone}).has_value());
  const auto got = install(tools);
  ASSERT_TRUE(got.has_value()) << got.error().text();
  const auto asked = paths();
  EXPECT_NE(std::find(asked.begin(), asked.end(), archive), asked.end());
  EXPECT_FALSE(one_file_build(got->exe));
  // The lone file already occupies the folder named after the version, so the new build goes into
  // one with "-2" added: 2025.10.22-2. The recorded version can stay the same while the folder
  // differs.
  EXPECT_EQ(got->exe, tools / "yt-dlp" / (std::string(kVersion) + "-2") / "yt-dlp_linux");
}

TEST_F(Installs, TheUsersChoiceIsTakenWithNothingAsked) {
  const fs::path tools = dir_ / "tools";
  chosen::Programs programs;
  // One made-up program for each kind, so each of the three installers is shown to look at the
  // choice first.
  for (const Kind kind : {Kind::Ytdlp, Kind::Ffmpeg, Kind::GalleryDl}) {
    const fs::path exe = dir_ / "mine" / program_name(kind);
    fs::create_directories(exe.parent_path());
    jvr_test::write_file(exe, "#!/bin/sh\n");
    programs.of(kind) = Installed{"1.0", exe};
  }
  ASSERT_TRUE(chosen::write(tools, programs).has_value());
  const auto options = net(jvr_engine::download::Proxy::None{});
  // value() throws when the install failed, which fails the test, so no separate check is needed
  // before the comparison.
  EXPECT_EQ(install(tools).value(), programs.ytdlp);
  EXPECT_EQ(runtime_.block_on(ffmpeg::install_latest(tools, options)).value(), programs.ffmpeg);
  EXPECT_EQ(runtime_.block_on(gallery::install_latest(tools, options)).value(),
            programs.gallery_dl);
  // Not even a release record was asked for: the choice is read before any request goes out.
  EXPECT_TRUE(paths().empty());
}

TEST_F(Installs, RefusesWhatIsNotThePublishersAndWritesNothingOfIt) {
  // Both archives start from the good build and add one bad member, and both are listed and signed
  // properly. The checksum therefore fits, and only the look at the member names can refuse them.
  auto escaping = folder_build(kVersion);
  escaping.push_back({"../evil", "file", "outside"});
  auto linked = folder_build(kVersion);
  linked.push_back({"_internal/passwd", "symlink", "", "/etc/passwd"});
  struct Case {
    const char* name;
    Publish publish;
    // Compared as a beginning, since some messages go on with the address, which holds the
    // server's port.
    std::string text;
    // Tells at which stage the refusal comes. False means before the archive was requested, true
    // means its bytes or its contents were what gave it away.
    bool archive_asked;
  };
  // The size cases sit just over the limits. 64 * 1024 + 1 is 65537 bytes against 65536, and a
  // padding of 1 << 20 fills 1048576 bytes by itself, so the rest of the record takes it over.
  const Case cases[] = {
      {"a wrong key",
       {.signer = ReleaseServer::kStranger},
       "the release's checksum list is not signed by its publisher's key",
       false},
      {"no signature", {.with_signature = false}, "the release has no SHA2-256SUMS.sig", false},
      {"other bytes",
       {.other_bytes = true},
       "the downloaded program doesn't match its signed checksum",
       true},
      {"a name that climbs",
       {.members = escaping},
       "unexpected release data: unsafe name in the archive",
       true},
      {"a link", {.members = linked}, "unexpected release data: unsafe name in the archive", true},
      {"a signature past 64 KiB",
       {.signature_size = 64 * 1024 + 1},
       "unexpected release data: more than 65536 bytes from ",
       false},
      {"a record past 1 MiB",
       {.record_padding = 1 << 20},
       "unexpected release data: more than 1048576 bytes from ",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, so that nothing an earlier case left behind can satisfy or
    // spoil the checks.
    jvr_test::TempDir dir;
    const fs::path tools = dir / "tools";
    const std::string archive = publish(c.publish);
    // The archive has the same path in every case, so without moving the mark a request from an
    // earlier case would count for this one.
    start_ = server_->log().size();
    const auto got = install(tools);
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(got.error().text().starts_with(c.text)) << got.error().text();
    const auto asked = paths();
    EXPECT_EQ(std::find(asked.begin(), asked.end(), archive) != asked.end(), c.archive_asked);
    EXPECT_FALSE(fs::exists(tools / "yt-dlp/current.json"));
    // "../evil" would land in a different place depending on the folder it is resolved from, so
    // two candidates are checked.
    EXPECT_FALSE(fs::exists(dir / "evil"));
    EXPECT_FALSE(fs::exists(tools / "evil"));
    // A refusal may come before the folder is made, and iterating over a missing folder would
    // throw.
    if (fs::exists(tools / "yt-dlp")) {
      // Nothing of the download or the unpacking stays: only the lock file.
      for (const auto& entry : fs::directory_iterator(tools / "yt-dlp")) {
        EXPECT_EQ(entry.path().filename(), ".install.lock");
      }
    }
  }
}

TEST_F(Installs, TwoInstallsAtOnceMakeOneDownload) {
  const std::string archive = publish({});
  const fs::path tools = dir_ / "tools";
  auto options = net(jvr_engine::download::Proxy::None{});
  std::promise<std::expected<Installed, Error>> first;
  std::promise<std::expected<Installed, Error>> second;
  // Starts one install without waiting for it. The tools path, the options and the promise are
  // captured by reference, which holds because both results are awaited before the test leaves
  // their scope.
  auto run = [&](std::promise<std::expected<Installed, Error>>& done) {
    asio::co_spawn(
        runtime_.executor(),
        [&]() -> asio::awaitable<void> { done.set_value(co_await install_latest(tools, options)); },
        asio::detached);
  };
  // Both are started before either result is asked for, so they can overlap on the runtime's two
  // threads.
  run(first);
  run(second);
  const auto a = first.get_future().get();
  const auto b = second.get_future().get();
  ASSERT_TRUE(a.has_value()) << a.error().text();
  ASSERT_TRUE(b.has_value()) << b.error().text();
  EXPECT_EQ(*a, *b);
  const auto asked = paths();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), archive), 1);
  // The second install takes over the result of the first instead of starting afresh, so even the
  // record is asked for once only.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), std::string(kRecord)), 1);
}

TEST_F(Installs, AKilledInstallGoesOnWithARangeRequest) {
  Publish slow;
  slow.folder = "/slow";
  // The big member, together with the /slow folder, makes the download last long enough to be
  // caught in the middle.
  slow.members.push_back({"_internal/big.bin", "file", "", "", 7, 3 << 20});
  const std::string archive = publish(slow);
  const fs::path tools = dir_ / "tools";
  {
    // A process of its own, because the install has to die as a whole. A coroutine in this process
    // could not be stopped without running its clean-up.
    jvr_test::Child child(jvr_test::helper_program("tools_install_child"), {tools.string()});
    // Killed once its state file says part of the archive is on disk.
    bool partway = false;
    // At most 6000 rounds of 10 ms, about a minute, before the test gives up.
    for (int i = 0; i < 6000 && !partway; ++i) {
      if (fs::exists(tools / "yt-dlp")) {
        for (const auto& entry : fs::directory_iterator(tools / "yt-dlp")) {
          if (!entry.path().string().ends_with(".jvr.json")) continue;
          // The child may be writing this file at the same moment. A state that can't be read
          // counts as not yet partway, and the next round tries again.
          const auto state = jvr_engine::state::ResumeState::load(entry.path());
          partway = state && state->downloaded() > 0;
        }
      }
      if (!partway) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(partway);
    // SIGKILL can't be caught, so the child gets no chance to tidy up or to save anything more.
    // What the next run finds is what was on disk at that moment.
    child.kill(SIGKILL);
    // After this the child is gone for certain, so it can't write to the folder while the second
    // install works in it.
    child.wait();
  }
  // nginx logs the killed run's request only once it sees the connection close; that line
  // belongs before the new run's.
  const auto logged_killed = [&] {
    for (const auto& line : server_->since(start_))
      if (line.path == archive) return true;
    return false;
  };
  for (int i = 0; i < 3000 && !logged_killed(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(logged_killed()) << "the killed run's request never reached the log";
  // Moved past the killed run's request, which the test has just seen in the log. That request is
  // not the resumed one and would fail the range check below.
  start_ = server_->log().size();
  const auto got = install(tools);
  ASSERT_TRUE(got.has_value()) << got.error().text();
  // The archive is asked for once more, from where the killed run stopped.
  bool ranged = false;
  for (const auto& line : server_->since(start_)) {
    if (line.path != archive) continue;
    ASSERT_TRUE(line.range.starts_with("bytes=")) << line.range;
    // Skips the six characters of "bytes=", and stoull stops at the dash.
    const std::uint64_t from = std::stoull(line.range.substr(6));
    EXPECT_GT(from, 0u) << line.range;
    // The number must be followed directly by the dash. For "bytes=1048576-" the number has 7
    // digits, so the dash is expected at 6 + 7 = 13.
    EXPECT_EQ(line.range.find('-'), 6 + std::to_string(from).size()) << line.range;
    ranged = true;
  }
  // The checks in the loop run only for archive requests, so without this the test would pass if
  // there had been none.
  EXPECT_TRUE(ranged);
  // The last member unpacks only if the old part and the new part join into the listed archive.
  EXPECT_TRUE(fs::is_regular_file(tools / "yt-dlp" / kVersion / "_internal/big.bin"));
}

TEST_F(Installs, AnInstallInAnotherProcessIsWaitedForNotRepeated) {
  Publish slow;
  slow.folder = "/slow";
  slow.members.push_back({"_internal/big.bin", "file", "", "", 11, 1 << 20});
  const std::string archive = publish(slow);
  const fs::path tools = dir_ / "tools";
  jvr_test::Child child(jvr_test::helper_program("tools_install_child"), {tools.string()});
  // The child holds the install's lock once its download has begun.
  bool begun = false;
  for (int i = 0; i < 6000 && !begun; ++i) {
    // The error code keeps a missing folder from throwing. The child may not have made it yet, and
    // its files may come and go while this loop walks over them.
    std::error_code ec;
    for (fs::directory_iterator it(tools / "yt-dlp", ec), end; !ec && it != end; it.increment(ec)) {
      begun = begun || it->path().string().ends_with(".jvr.part");
    }
    if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(begun);
  // Begins while the child is still downloading, so it has to wait for the lock and then take the
  // child's result.
  const auto got = install(tools);
  ASSERT_TRUE(got.has_value()) << got.error().text();
  // The child prints the version when its install is done. The long limit allows for the slow
  // download on a busy machine.
  EXPECT_EQ(child.read_line(std::chrono::seconds(120)), std::string(kVersion));
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(got->version, kVersion);
  const auto asked = paths();
  // One archive request for both processes is the proof that this side waited and did not download
  // for itself.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), archive), 1);
  // This side asks for the release record too unless the other install ended before it looked,
  // which a loaded machine may let happen.
  const auto records = std::count(asked.begin(), asked.end(), std::string(kRecord));
  EXPECT_TRUE(records == 1 || records == 2) << records;
}

TEST_F(Installs, TheServiceHookCountsOnlyInTheOffScreenMode) {
  {
    // Inherits this process's environment, in which the off-screen mode is on, so the child names
    // the test server as its service.
    jvr_test::Child child(jvr_test::helper_program("tools_install_child"), {"--service"});
    EXPECT_EQ(child.read_line(), server_->base());
  }
  jvr_test::Child::Options plain;
  // Only this one variable is taken away. The rest of the environment stays, yet the child goes
  // back to the public address.
  plain.unset_env = {"JVR_OFFSCREEN"};
  jvr_test::Child child(jvr_test::helper_program("tools_install_child"), {"--service"}, plain);
  EXPECT_EQ(child.read_line(), "https://api.github.com");
}

TEST_F(Installs, GalleryDlComesAsItsOneFileBuild) {
  const std::string at = "/dl/gallery-dl/v1.30.0/";
  const std::string program = "#!/bin/sh\necho 1.30.0\n";
  server_->put(at + "gallery-dl.bin", program);
  jvr_test::TempDir work;
  // The same text as the server hands out, written to disk only so that its checksum can be worked
  // out.
  jvr_test::write_file(work / "gallery-dl.bin", program);
  const std::string sums = testing::sums_of(work.path(), {"gallery-dl.bin"});
  server_->put(at + "SHA256SUMS", sums);
  server_->put(at + "SHA256SUMS.sig", server_->sign(sums));
  // This release service has another path layout than the one used for yt-dlp, while the record's
  // fields are the same.
  server_->put("/api/v1/repos/mikf/gallery-dl/releases/latest",
               R"({"tag_name": "v1.30.0", "assets": [)"
               R"({"name": "SHA256SUMS", "browser_download_url": ")" +
                   server_->url(at + "SHA256SUMS") +
                   R"("},)"
                   R"({"name": "SHA256SUMS.sig", "browser_download_url": ")" +
                   server_->url(at + "SHA256SUMS.sig") +
                   R"("},)"
                   R"({"name": "gallery-dl.bin", "browser_download_url": ")" +
                   server_->url(at + "gallery-dl.bin") + R"("}]})");
  const fs::path tools = dir_ / "tools";
  const auto got =
      runtime_.block_on(gallery::install_latest(tools, net(jvr_engine::download::Proxy::None{})));
  ASSERT_TRUE(got.has_value()) << got.error().text();
  // The tag is v1.30.0, but the folder and the version lose the leading "v".
  const fs::path exe = tools / "gallery-dl/1.30.0/gallery-dl.bin";
  EXPECT_EQ(*got, (Installed{"1.30.0", exe}));
  EXPECT_EQ(shell("'" + exe.string() + "'"), "1.30.0\n");
  // Reads the install back from disk, which must give the same version and path as the install
  // itself returned.
  EXPECT_EQ(gallery::installed(tools), *got);
  // The download's working name is made from the file's listed checksum. It is rebuilt here from
  // the same list to show that the file is gone after the install. The look-up may be dereferenced
  // because the list names that file.
  EXPECT_FALSE(
      fs::exists(tools / "gallery-dl" /
                 ("gallery-dl-" + digest_stem(*sum_for(sums, "gallery-dl.bin")) + ".download")));
}

TEST_F(Installs, FfmpegTakesTheNewestReleaseWithAChecksumList) {
  const std::string name = "ffmpeg-n7.1-latest-linux64-lgpl-7.1.tar.xz";
  const std::string top = "ffmpeg-n7.1-latest-linux64-lgpl-7.1/";
  jvr_test::TempDir work;
  // Only the two programs are meant to come out. The link, the manual, the library and the name
  // that climbs are passed over, whereas in a yt-dlp archive a link or a climbing name refuses the
  // whole release.
  testing::make_tar_xz(work / name,
                       {{top, "dir"},
                        {top + "bin/ffmpeg", "exec", "#!/bin/sh\necho ffmpeg version n7.1\n"},
                        {top + "bin/ffprobe", "exec", "#!/bin/sh\n"},
                        {top + "bin/ffplay-link", "symlink", "", "/bin/sh"},
                        {top + "doc/ffmpeg.txt", "file", "manual"},
                        {top + "lib/libavcodec.a", "file", "library"},
                        {"../bin/escaped", "exec", "outside"}});
  const std::string sums = testing::sums_of(work.path(), {name});
  const std::string older = "/dl/ffmpeg/autobuild-2025-01-15/";
  const std::string newest = "/dl/ffmpeg/autobuild-2025-01-20/";
  server_->put(older + name, jvr_test::read_file(work / name));
  // No signature is put beside this list, unlike for the other two programs.
  server_->put(older + "checksums.sha256", sums);
  // The newest release has a build but no checksum list. Its content is no archive at all, so
  // taking it by mistake could not go unnoticed.
  server_->put(newest + name, "not this one");
  const auto asset = [&](const std::string& at, const std::string& file) {
    return R"({"name": ")" + file + R"(", "browser_download_url": ")" + server_->url(at + file) +
           R"("})";
  };
  // Newest first, so the installer has to step over the first entry and go on to the second.
  server_->put("/repos/BtbN/FFmpeg-Builds/releases",
               "[{\"published_at\": \"2025-01-20T12:00:00Z\", \"assets\": [" + asset(newest, name) +
                   "]}, {\"published_at\": \"2025-01-15T12:55:41Z\", " + "\"assets\": [" +
                   asset(older, name) + ", " + asset(older, "checksums.sha256") + "]}]");
  const fs::path tools = dir_ / "tools";
  const auto got =
      runtime_.block_on(ffmpeg::install_latest(tools, net(jvr_engine::download::Proxy::None{})));
  ASSERT_TRUE(got.has_value()) << got.error().text();
  // The version joins 7.1 from the build's name with the release's day, so 2025-01-15 becomes
  // 7.1.20250115. The programs lie directly in this folder, without the archive's top folder or
  // its bin.
  const fs::path folder = tools / "ffmpeg/7.1.20250115";
  EXPECT_EQ(*got, (Installed{"7.1.20250115", folder / "ffmpeg"}));
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files.push_back(entry.path().filename().string());
    struct stat info {};
    // lstat and not stat, so that a link would show as a link and not as the file it points to.
    ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0755u);
  }
  // A directory is listed in no particular order.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"ffmpeg", "ffprobe"}));
  // Where "../bin/escaped" would end up if it were resolved from the ffmpeg folder.
  EXPECT_FALSE(fs::exists(tools / "bin"));
  EXPECT_EQ(ffmpeg::installed(tools), *got);
  for (const auto& entry : fs::directory_iterator(tools / "ffmpeg")) {
    EXPECT_FALSE(entry.path().string().ends_with(".tar.xz")) << entry.path();
  }
}

TEST_F(Installs, FfmpegRefusesABuildTheRecordOrTheHostDoNotVouchFor) {
  const std::string name = "ffmpeg-n7.1-latest-linux64-lgpl-7.1.tar.xz";
  const std::string at = "/dl/ffmpeg/autobuild-2025-02-01/";
  jvr_test::TempDir work;
  testing::make_tar_xz(work / name, {{"x/bin/ffmpeg", "exec", "#!/bin/sh\n"}});
  const std::string sums = testing::sums_of(work.path(), {name});
  // The archive and its list on the server are in order, so each refusal below comes from what the
  // record says about the build.
  server_->put(at + name, jvr_test::read_file(work / name));
  server_->put(at + "checksums.sha256", sums);
  struct Case {
    const char* name;
    std::string build_url;
    std::string digest;
    std::string text;
  };
  // The first case keeps the right address and changes only the digest, so the record and the list
  // disagree. The other two change the address: one its scheme, the other its host name. An empty
  // digest leaves that field out of the record.
  const Case cases[] = {
      {"another digest in the record", server_->url(at + name), "sha256:" + std::string(64, '0'),
       "the downloaded program doesn't match its signed checksum"},
      {"plain http", "http://127.0.0.1:1" + at + name, "",
       "unexpected release data: build outside the release host"},
      {"another host", "https://localhost:1" + at + name, "",
       "unexpected release data: build outside the release host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The object is left open here so that the digest can be added. Its closing brace comes with
    // the record below.
    std::string build =
        R"({"name": ")" + name + R"(", "browser_download_url": ")" + c.build_url + R"(")";
    if (!c.digest.empty()) build += R"(, "digest": ")" + c.digest + R"(")";
    server_->put("/repos/BtbN/FFmpeg-Builds/releases",
                 "[{\"published_at\": \"2025-02-01T00:00:00Z\", \"assets\": [" + build +
                     "}, {\"name\": \"checksums.sha256\", \"browser_download_url\": \"" +
                     server_->url(at + "checksums.sha256") + "\"}]}]");
    jvr_test::TempDir dir;
    start_ = server_->log().size();
    const auto got = runtime_.block_on(
        ffmpeg::install_latest(dir / "tools", net(jvr_engine::download::Proxy::None{})));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().text(), c.text);
    // The build was never requested from this server, even where the message speaks of a
    // downloaded program: the two digests are compared beforehand.
    for (const auto& line : server_->since(start_)) {
      EXPECT_NE(line.path, at + name);
    }
    EXPECT_FALSE(fs::exists(dir / "tools/ffmpeg/current.json"));
  }
}

TEST_F(Installs, ABuildThatARedirectSendsOverPlainHttpIsNotTaken) {
  const std::string name = "ffmpeg-n7.1-latest-linux64-lgpl-7.1.tar.xz";
  jvr_test::TempDir work;
  testing::make_tar_xz(work / name, {{"x/bin/ffmpeg", "exec", "#!/bin/sh\n"}});
  const std::string sums = testing::sums_of(work.path(), {name});
  jvr_test::HttpServer plain;
  // The plain server holds the very archive that the list describes, so its checksum would fit and
  // only the way it travels can be the reason to refuse it.
  plain.on_file("/" + name, {jvr_test::Body(jvr_test::read_file(work / name))});
  const std::string at = "/dl/ffmpeg/autobuild-2025-03-01/";
  server_->put(at + "checksums.sha256", sums);
  // The record's address is https on the release host and passes the check made on addresses. The
  // server answers this path with a redirect to plain http on the given port.
  const std::string build = "/to-http/" + std::to_string(plain.port()) + "/" + name;
  server_->put("/repos/BtbN/FFmpeg-Builds/releases",
               "[{\"published_at\": \"2025-03-01T00:00:00Z\", \"assets\": [{\"name\": \"" + name +
                   "\", \"browser_download_url\": \"" + server_->url(build) +
                   "\"}, {\"name\": \"checksums.sha256\", \"browser_download_url\": \"" +
                   server_->url(at + "checksums.sha256") + "\"}]}]");
  const fs::path tools = dir_ / "tools";
  const auto got =
      runtime_.block_on(ffmpeg::install_latest(tools, net(jvr_engine::download::Proxy::None{})));
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().text(),
            "unexpected release data: a redirect left https for " + plain.url("/" + name));
  // The redirect's target is judged before it is followed, so the plain server never hears of it.
  EXPECT_EQ(plain.request_count(), 0u);
  EXPECT_FALSE(fs::exists(tools / "ffmpeg/current.json"));
  // The folder has to exist here, since iterating over a missing one would throw: the install got
  // as far as taking its lock and left nothing else.
  for (const auto& entry : fs::directory_iterator(tools / "ffmpeg")) {
    EXPECT_EQ(entry.path().filename(), ".install.lock");
  }
}

}  // namespace
}  // namespace jvr_tools
