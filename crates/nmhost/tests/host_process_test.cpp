/*
 * Runs the host program as a child process and talks to it as a browser does, with framed messages
 * on its input and framed replies on its output. HostProcess gives the child a data and a home
 * folder inside a temporary one, so a test sets up files, runs the host and then looks at the
 * replies, the exit status and the files left behind. WithChannel adds the GUI program's end of
 * the channel, served from the test itself: serve comes before the run, and received reads the
 * commands after it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_run.hpp"
#include "jvr_browser/extension.hpp"
#include "jvr_ipc/server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager_nmhost/services.hpp"

namespace skerrydownloadmanager_nmhost {
namespace {

namespace fs = std::filesystem;
using testing::frame;
using testing::Ran;

// The slash at the end belongs to the caller's address; CallerCheck shows that the same text
// without it is refused.
const std::string kChromeCaller =
    "chrome-extension://" + std::string(jvr_browser::extension::kPackagedId) + "/";
// The user agent says Firefox although the caller is Chrome's, and the tests that log or record a
// browser depend on what it says.
const std::string kHello = R"({"hello":true,"v":"2.0","userAgent":"Mozilla/5.0 Firefox/121.0"})";

// A data folder and a home folder of the test's own.
class HostProcess : public ::testing::Test {
 protected:
  // Both variables point into dir_, which keeps the child away from the settings, logs and home
  // folder of whoever runs the tests.
  jvr_test::Child::Options env() const {
    jvr_test::Child::Options o;
    o.env["JVR_DATA_DIR"] = (dir_ / "data").string();
    o.env["HOME"] = (dir_ / "home").string();
    return o;
  }
  // Empty args mean the Chrome caller, so a run with no arguments at all has to call run_host
  // directly, as CallerCheck does.
  Ran run(std::string_view input, const std::vector<std::string>& args = {}) const {
    return testing::run_host(testing::host_program(),
                             args.empty() ? std::vector{kChromeCaller} : args, input, env());
  }
  fs::path data() const { return dir_ / "data"; }

  // GoogleTest makes a new fixture for each test, so nothing carries over. The "data" folder in it
  // doesn't exist until the test or the host makes it.
  jvr_test::TempDir dir_;
};

TEST_F(HostProcess, CallerCheck) {
  const std::string pkg(jvr_browser::extension::kPackagedId);
  std::string upper = pkg;
  // toupper is defined only for values that fit unsigned char, and a plain char can be negative.
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string firefox(jvr_browser::extension::kFirefoxId);
  // Chrome passes the extension's address first, Firefox a manifest path and then the id, so the
  // id alone is refused. Case counts in ids and in options, and options in the wrong order are
  // taken for a caller. The last case shows the escapes that keep the refusal on one line.
  struct Case {
    std::vector<std::string> args;
    std::string refused;  // empty: accepted
  } cases[] = {
      {{"chrome-extension://" + pkg + "/", "--parent-window=0"}, ""},
      {{"/home/me/.mozilla/native-messaging-hosts/x.json", firefox}, ""},
      {{}, "[]"},
      {{"chrome-extension://" + pkg}, "[\"chrome-extension://" + pkg + "\"]"},
      {{"chrome-extension://" + upper + "/"}, "[\"chrome-extension://" + upper + "/\"]"},
      {{firefox}, "[\"" + firefox + "\"]"},
      {{"--all-users", "--register"}, R"j(["--all-users", "--register"])j"},
      {{"--Register"}, R"j(["--Register"])j"},
      {{"a\"b\\c\nd"}, R"j(["a\"b\\c\nd"])j"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    Ran ran = testing::run_host(testing::host_program(), c.args, frame(kHello), env());
    if (c.refused.empty()) {
      EXPECT_EQ(ran.status, 0);
      EXPECT_EQ(ran.replies.size(), 1u);
      EXPECT_EQ(ran.err, "");
    } else {
      EXPECT_EQ(ran.status, 1);
      // A good frame was waiting on the input, yet a refused caller gets no reply to it.
      EXPECT_TRUE(ran.out.empty());
      EXPECT_EQ(ran.err, "skerrydownloadmanager-nmhost: refusing caller " + c.refused +
                             ": not the Skerry Download Manager extension\n");
    }
  }
  Ran manifests = run("", {"--package-manifests", "--register"});
  EXPECT_EQ(manifests.status, 1);
  EXPECT_EQ(manifests.err,
            "skerrydownloadmanager-nmhost: --package-manifests: the .deb and .rpm are Linux's\n");
}

TEST_F(HostProcess, InputThatEndsAtAFrameBoundaryEndsTheLoop) {
  // The length in front of a frame takes four bytes. Input that stops after none, one or three of
  // them ends the loop quietly. The last string needs its size given, as the literal would
  // otherwise end at the first zero byte.
  for (std::string input : {std::string(), std::string("\x05"), std::string("\x05\x00\x00", 3)}) {
    SCOPED_TRACE(input.size());
    Ran ran = run(input);
    EXPECT_EQ(ran.status, 0);
    EXPECT_TRUE(ran.out.empty());
    EXPECT_EQ(ran.err, "");
  }
}

TEST_F(HostProcess, EveryFrameGetsOneReplyInOrder) {
  // One byte over 1 MiB, while the next string, 2 + 1048574 bytes, is exactly 1 MiB.
  const std::string big(1048577, ' ');
  std::string limit = "{}" + std::string(1048574, ' ');
  Ran ran = run(frame("") + frame(big) + frame(limit) + frame("[false,true]") + frame("\"x\"") +
                frame(R"j({"url":"https://a.example/f.zip","url":"x"})j"));
  EXPECT_EQ(ran.status, 0) << ran.err;
  ASSERT_EQ(ran.replies.size(), 6u);
  EXPECT_TRUE(ran.replies[0].starts_with(R"j({"ok":false,"error":")j"));
  EXPECT_TRUE(ran.replies[0].ends_with(R"j(","why":"refused"})j"));
  EXPECT_EQ(ran.replies[1],
            R"j({"ok":false,"error":"a message of 1048577 bytes","why":"too-large"})j");
  EXPECT_EQ(ran.replies[2],
            R"j({"ok":false,"error":"not an http(s) or ftp(s) URL","why":"refused"})j")
      << "a frame of exactly 1 MiB is read";
  // The array was read as a message by position, since its reply is that of a greeting.
  EXPECT_TRUE(ran.replies[3].starts_with(R"j({"ok":true,"version":"1.0.10",)j"));
  EXPECT_NE(ran.replies[4].find("struct Message"), std::string::npos);
  // A repeated key is refused; neither the first nor the last value wins.
  EXPECT_NE(ran.replies[5].find("duplicate field `url`"), std::string::npos) << ran.replies[5];
}

TEST_F(HostProcess, AFrameThatIsNotUtf8IsRefusedAndTheNextAnswered) {
  // A lone 0xFF, an overlong "/" and a surrogate half: the refusal quotes them.
  const std::string bad[] = {"{\"url\":\"\xff\"}", "{\"url\":\"\xc0\xaf\"}",
                             "{\"url\":\"\xed\xa0\x80\"}", "\xff"};
  std::string input;
  // A good frame follows each bad one, so the eight replies alternate: refusals at even places,
  // greetings at odd ones. A bad frame that threw the reading out of step would break the pattern.
  for (const std::string& b : bad)
    input += frame(b) + frame("[false,true]");
  Ran ran = run(input);
  EXPECT_EQ(ran.status, 0) << ran.err;
  ASSERT_EQ(ran.replies.size(), 8u) << ran.err;
  for (std::size_t i = 0; i < 8; i += 2) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(ran.replies[i].starts_with(R"j({"ok":false,"error":")j")) << ran.replies[i];
    EXPECT_TRUE(ran.replies[i].ends_with(R"j(","why":"refused"})j")) << ran.replies[i];
    EXPECT_TRUE(ran.replies[i + 1].starts_with(R"j({"ok":true,)j")) << ran.replies[i + 1];
  }
}

TEST_F(HostProcess, ACutFrameEndsTheLoop) {
  // The length announces 2,000,000 bytes but only 996 follow. The size alone decides the answer,
  // so the reply is sent although the body never ends.
  std::string cut_big = frame(std::string(2000000, ' ')).substr(0, 1000);
  Ran drained = run(frame("{}") + cut_big);
  EXPECT_EQ(drained.status, 0);
  EXPECT_EQ(drained.replies.size(), 2u) << "the oversized frame is still answered";

  // Here 4 length bytes and 16 of the body arrive. The size is allowed, so the host needs the
  // rest: it gives no reply to this frame and ends with status 1.
  Ran cut = run(frame("{}") + frame(kHello).substr(0, 20));
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.replies.size(), 1u);
  EXPECT_TRUE(cut.err.starts_with("skerrydownloadmanager-nmhost: ")) << cut.err;
}

TEST_F(HostProcess, RecordsTheExtensionAndLogsIntoItsOwnFile) {
  Ran ran =
      run(frame(kHello) + frame(kHello) + frame(R"j({"url":"https://a.example/page.html"})j"));
  ASSERT_EQ(ran.replies.size(), 3u);
  // Two greetings with the same browser and version leave a single line.
  EXPECT_EQ(jvr_test::read_file(data() / "extension-seen"), "Mozilla Firefox\t2.0\n");
  std::string log = jvr_test::read_file(data() / "logs" / std::string(kLogFile));
  EXPECT_NE(log.find("  INFO nmhost jvr_nmhost: browser integration: a browser keeps page.html "
                     "from a.example: its type isn't in Options > File types\n"),
            std::string::npos)
      << log;
  EXPECT_FALSE(fs::exists(data() / "logs" / "jvr.log")) << "the GUI program's log is its own";
}

// A link in place of the host's log, leading nowhere or out of the folder: the lines go to a log
// made anew in the folder, and the link is kept aside.
TEST_F(HostProcess, ALinkInPlaceOfItsLogGoesAsideAndTheLogIsMadeAnew) {
  // The first target lies in a folder that doesn't exist, so opening the link would fail. The
  // second lies in one that does, so opening it would create the file outside.
  for (const char* target : {"gone/nmhost.log", "nmhost.log"}) {
    SCOPED_TRACE(target);
    const fs::path logs = data() / "logs";
    const fs::path log = logs / std::string(kLogFile);
    const fs::path outside = dir_ / "outside";
    // Both rounds share dir_, so the log and the ".bad" link of the first must go before the
    // second.
    fs::remove_all(logs);
    fs::remove_all(outside);
    fs::create_directories(logs);
    fs::create_directories(outside);
    fs::create_symlink(outside / target, log);

    Ran ran = run(frame(kHello) + frame(R"j({"url":"https://a.example/page.html"})j"));
    ASSERT_EQ(ran.replies.size(), 2u);

    // symlink_status looks at the entry itself; status would follow a link and report its target.
    const bool made = fs::symlink_status(log).type() == fs::file_type::regular;
    EXPECT_TRUE(made) << "no log of its own";
    if (made) {
      EXPECT_NE(jvr_test::read_file(log).find("page.html"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(outside / "nmhost.log")) << "written through the link";
    EXPECT_TRUE(fs::is_symlink(logs / (std::string(kLogFile) + ".bad"))) << "not kept aside";
  }
}

TEST_F(HostProcess, SettingsAreReadForEveryMessage) {
  fs::create_directories(data());
  // A wrong type falls back for that one setting: TXT stays the only captured type.
  jvr_test::write_file(data() / "downloads.json",
                       R"j({"settings":{"auto_types":"TXT","capture_min_kb":"big"}})j");
  Ran ran = run(frame(R"j({"rules":true})j") + frame(R"j({"url":"https://a.example/f.zip"})j"));
  ASSERT_EQ(ran.replies.size(), 2u);
  // TXT is the only type, which is why the .zip in the next frame is declined. The size limit of
  // "big" became 0.
  EXPECT_NE(ran.replies[0].find(R"j("types":"TXT","capture":true,)j"), std::string::npos);
  EXPECT_NE(ran.replies[0].find(R"j("minKb":0,)j"), std::string::npos);
  EXPECT_NE(ran.replies[1].find(R"j("declined":"file-type")j"), std::string::npos);

  // The JSON breaks off, so no single setting can be rescued. Capture goes off as a whole, and
  // even the .zip named in the file stays with the browser.
  jvr_test::write_file(data() / "downloads.json", R"j({"settings":{"auto_types":"ZIP",)j");
  ran = run(frame(R"j({"rules":true})j") + frame(R"j({"url":"https://a.example/f.zip"})j"));
  ASSERT_EQ(ran.replies.size(), 2u);
  EXPECT_NE(ran.replies[0].find(R"j("capture":false,)j"), std::string::npos) << ran.replies[0];
  EXPECT_NE(ran.replies[0].find(R"j("captureOff":"settings")j"), std::string::npos);
  EXPECT_EQ(ran.replies[1],
            R"j({"ok":false,"error":"left to the browser by Options (Unreadable)",)j"
            R"j("why":"options","declined":"settings"})j");
}

// The GUI program's side of the channel, served by the test.
class WithChannel : public HostProcess {
 protected:
  // The sender goes to the server and the receiver stays here, so a command the host sends can be
  // read by received. A failed ASSERT_TRUE leaves only this function, not the test that called it.
  void serve(const fs::path& endpoint_file) {
    auto [sender, receiver] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
    receiver_.emplace(std::move(receiver));
    auto served = jvr_ipc::serve_at(endpoint_file, std::move(sender), [] {});
    ASSERT_TRUE(served) << served.error().message;
    server_ = std::move(*served);
  }
  // Gives the commands in the order they came and waits up to 30 s for each; no value means none
  // came. Call serve first, as receiver_ is used without a check.
  std::optional<jvr_ipc::Command> received() {
    auto in = receiver_->recv_for(std::chrono::seconds(30));
    if (!in) return std::nullopt;
    return in->command;
  }

  std::optional<jvr_ipc::Receiver<jvr_ipc::Incoming>> receiver_;
  // Declared after receiver_ and so destroyed before it: the receiving end is still there while
  // the server goes.
  std::unique_ptr<jvr_ipc::Server> server_;
};

TEST_F(WithChannel, ATakenDownloadReachesTheRunningProgram) {
  // This is where the host looks for a running program, so it sends straight away and starts
  // nothing.
  serve(data() / "ipc.json");
  Ran ran = run(frame(R"j({"url":"https://a.example/f.zip","filename":"C:\\d\\f.zip",)j"
                      R"j("size":123,"cookieJar":[{"name":"k","value":"v","hostOnly":true}]})j") +
                frame(R"j({"excludeSite":" b.example "})j"));
  EXPECT_EQ(ran.replies, (std::vector<std::string>{R"j({"ok":true})j", R"j({"ok":true})j"}));
  auto download = received();
  ASSERT_TRUE(download);
  EXPECT_EQ(download->url, "https://a.example/f.zip");
  EXPECT_EQ(download->name, "f.zip");
  EXPECT_EQ(download->size, 123u);
  ASSERT_EQ(download->cookie_jar.size(), 1u);
  EXPECT_TRUE(download->cookie_jar[0].host_only);
  auto exclude = received();
  ASSERT_TRUE(exclude);
  EXPECT_EQ(exclude->exclude_site, "b.example");
}

// A copy of the host in a folder of its own, so that "app-path" can lie beside it.
fs::path host_copy_in(const fs::path& folder) {
  fs::create_directories(folder);
  fs::path copy = folder / "skerrydownloadmanager-nmhost";
  std::error_code ec;
  // A hard link can't cross file systems, so a real copy is made when it fails. If the copy fails
  // too, it throws and the test fails.
  fs::create_hard_link(testing::host_program(), copy, ec);
  if (ec) fs::copy_file(testing::host_program(), copy);
  return copy;
}

TEST_F(WithChannel, StartsTheProgramWhenNoneRuns) {
  // The stand-in for the GUI program publishes the channel the test serves once it is started.
  serve(dir_ / "staged-ipc.json");
  fs::path host = host_copy_in(dir_ / "bin");
  // The space in the name shows that the path from "app-path" is used whole and not split into
  // words.
  fs::path script = dir_ / "start app";
  // At first ipc.json is not in the data folder, so the host finds no program and starts this
  // script. The script makes the folder and copies the endpoint file there, and a later send by
  // the host then gets through.
  jvr_test::write_file(script, "#!/bin/sh\nmkdir -p '" + data().string() + "'\ncp '" +
                                   (dir_ / "staged-ipc.json").string() + "' '" +
                                   (data() / "ipc.json").string() + "'\n");
  // Adds the right to execute, without which the script could not be started.
  fs::permissions(script, fs::perms::owner_all);
  jvr_test::write_file(dir_ / "bin" / "app-path", script.string() + "\n");

  // The message holds an address as well, but open comes first, so no download is sent.
  Ran ran = testing::run_host(host, {kChromeCaller},
                              frame(R"j({"url":"https://a.example/f.zip","open":true})j"), env());
  EXPECT_EQ(ran.replies, std::vector<std::string>{R"j({"ok":true})j"}) << ran.err;
  auto shown = received();
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown, jvr_ipc::Command{}) << "open: a command with no field";
}

TEST_F(HostProcess, AProgramThatCannotStartIsReported) {
  // Neither "app-path" nor a program lies beside this copy, so the start itself fails.
  fs::path host = host_copy_in(dir_ / "bin");
  Ran ran = testing::run_host(host, {kChromeCaller}, frame(R"j({"open":true})j"), env());
  ASSERT_EQ(ran.replies.size(), 1u);
  const std::string expected = R"j({"ok":false,"error":"cannot start )j" +
                               (dir_ / "bin" / "skerrydownloadmanager").string() + ": ";
  // The system's own error text comes between the two checked ends, so it is left out of the
  // comparison.
  EXPECT_TRUE(ran.replies[0].starts_with(expected)) << ran.replies[0];
  EXPECT_TRUE(ran.replies[0].ends_with(R"j(","why":"not-running"})j"));
}

}  // namespace
}  // namespace skerrydownloadmanager_nmhost
