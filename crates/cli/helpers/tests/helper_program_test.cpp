// The helper-program subcommands of the real skerrydownloadmanager-cli: the installs from a
// release service of the test's own, with a chosen program and with the publishers out of reach,
// and `gallery-get` with the computer's gallery-dl against a server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "jvr_test/http_server.hpp"
#include "jvr_tools/install.hpp"
#include "run_program.hpp"
#include "support/archives.hpp"
#include "support/release_server.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_cli::testing::launcher_program;
using jvr_cli::testing::Ran;
using Json = nlohmann::json;

// Puts the program's data and the user's folders inside the test's own folder. These keys are
// assigned after the caller's, so a value passed in more for one of them is overwritten.
jvr_test::Child::Options env_for(const fs::path& data,
                                 std::map<std::string, std::string> more = {}) {
  jvr_test::Child::Options options;
  more["JVR_DATA_DIR"] = data.string();
  more["HOME"] = (data / "home").string();
  more["XDG_CONFIG_HOME"] = (data / "home" / ".config").string();
  more["XDG_DATA_HOME"] = (data / "home" / ".local" / "share").string();
  more["XDG_CACHE_HOME"] = (data / "home" / ".cache").string();
  more["XDG_STATE_HOME"] = (data / "home" / ".local" / "state").string();
  options.env = std::move(more);
  return options;
}

Ran cli(const fs::path& data, const std::vector<std::string>& args,
        std::map<std::string, std::string> more = {}) {
  return jvr_cli::testing::run(launcher_program(), args, env_for(data, std::move(more)));
}

// Keeps the first line of the output. If there is no line break, find gives npos and substr
// returns the whole text.
std::string debian_ytdlp_version() {
  jvr_test::Child child("/usr/bin/yt-dlp", {"--version"});
  std::string out = child.read_all(std::chrono::seconds(60));
  child.wait(std::chrono::seconds(60));
  return out.substr(0, out.find('\n'));
}

// Runs the install twice, as JSON and as text, with a programs.json that already names a program.
// The release server has no answers set up, but it records what it is asked, so a fetch would show
// in its list.
TEST(HelperInstalls, AChosenProgramIsTheAnswerAndNothingIsFetched) {
  jvr_test::TempDir data;
  const std::string version = debian_ytdlp_version();
  fs::create_directories(data / "tools");
  // The version is the one the program itself reports, so the test holds whichever yt-dlp is
  // installed on the computer.
  jvr_test::write_file(data / "tools" / "programs.json",
                       Json{{"yt-dlp", {{"version", version}, {"exe", "/usr/bin/yt-dlp"}}}}.dump());
  jvr_test::HttpServer releases;
  const std::map<std::string, std::string> hooks{{"JVR_OFFSCREEN", "1"},
                                                 {"JVR_TEST_RELEASE_BASE", releases.url("")}};
  const Ran json = cli(data.path(), {"--json", "install-ytdlp"}, hooks);
  ASSERT_EQ(json.status, 0) << json.err;
  // The keys are in alphabetical order because nlohmann::json sorts an object's keys when it
  // writes them.
  EXPECT_EQ(json.out,
            R"({"path":"/usr/bin/yt-dlp","tool":"yt-dlp","version":")" + version + "\"}\n");
  const Ran text = cli(data.path(), {"install-ytdlp"}, hooks);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "yt-dlp " + version + " is already installed, nothing downloaded: /usr/bin/yt-dlp\n");
  // Checked after both runs, so it covers the JSON and the text form together.
  EXPECT_TRUE(releases.requests().empty());
}

// A yt-dlp release as its publisher puts it out: the folder build, its signed checksum list and
// the release record that names them.
void publish_ytdlp(const jvr_tools::testing::ReleaseServer& releases, const std::string& version) {
  // The folder goes away when the function returns, so the archive is read into the server's
  // answers before that.
  jvr_test::TempDir work;
  // The program in the archive is a shell script that prints the version whatever its arguments,
  // which is enough to answer a --version call.
  jvr_tools::testing::make_zip(work / "yt-dlp_linux.zip",
                               {{"yt-dlp_linux", "exec", "#!/bin/sh\necho " + version + "\n"},
                                {"_internal/", "dir"},
                                {"_internal/base_library.zip", "file", "library"}});
  // Taken from the finished archive: a change to the zip after this point would no longer match
  // the list.
  const std::string sums = jvr_tools::testing::sums_of(work.path(), {"yt-dlp_linux.zip"});
  const std::string at = "/dl/yt-dlp/" + version + "/";
  releases.put(at + "yt-dlp_linux.zip", jvr_test::read_file(work / "yt-dlp_linux.zip"));
  releases.put(at + "SHA2-256SUMS", sums);
  // The signature covers the same string that is served as the list, byte for byte. Both must come
  // from sums.
  releases.put(at + "SHA2-256SUMS.sig", releases.sign(sums));
  std::string assets;
  for (const char* name : {"SHA2-256SUMS", "SHA2-256SUMS.sig", "yt-dlp_linux.zip"}) {
    // Puts the separator before an entry unless it is the first, so the joined text forms a valid
    // JSON array with no trailing comma.
    if (!assets.empty()) assets += ", ";
    assets += Json{{"name", name}, {"browser_download_url", releases.url(at + name)}}.dump();
  }
  releases.put("/repos/yt-dlp/yt-dlp/releases/latest",
               R"({"tag_name": ")" + version + R"(", "body": "", "assets": [)" + assets + "]}");
}

// The first run downloads, verifies and installs; the second must find that version in place and
// fetch no archive. Both share one data folder, which is what makes the second run differ.
TEST(HelperInstalls, AReleaseIsVerifiedAndInstalledThenFoundAlreadyThere) {
  if (!jvr_test::Nginx::installed() || !jvr_tools::test_hooks_built())
    GTEST_SKIP() << "needs nginx and a build with JVR_TEST_HOOKS";
  // It points this process's environment, which the program inherits, at itself.
  const jvr_tools::testing::ReleaseServer releases;
  ASSERT_TRUE(releases.up());
  publish_ytdlp(releases, "2025.10.22");
  jvr_test::TempDir data;
  // The install is expected in a folder named after its version, under the tool's own folder.
  const fs::path exe = data / "tools" / "yt-dlp" / "2025.10.22" / "yt-dlp_linux";
  const Ran first = cli(data.path(), {"install-ytdlp"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "yt-dlp 2025.10.22 verified and installed: " + exe.string() + "\n");
  EXPECT_EQ(first.err, "");
  EXPECT_TRUE(fs::exists(exe));
  // Marks where the first run's requests end, so the check at the end counts those of the second
  // run alone.
  const std::size_t asked = releases.log().size();
  const Ran again = cli(data.path(), {"install-ytdlp"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out,
            "yt-dlp 2025.10.22 is already installed, nothing downloaded: " + exe.string() + "\n");
  EXPECT_EQ(releases.since(asked).size(), 1u) << "only the release record is read again";
}

// A failed install must exit with 1, leave standard output empty and give its reason on the error
// output. The loop holds both installers to the same rule.
TEST(HelperInstalls, WithThePublishersOutOfReachTheInstallFailsWithItsSentence) {
  jvr_test::TempDir data;
  // Nothing listens there.
  const std::map<std::string, std::string> hooks{{"JVR_OFFSCREEN", "1"},
                                                 {"JVR_TEST_RELEASE_BASE", "http://127.0.0.1:9"}};
  for (const char* command : {"install-ytdlp", "install-gallery-dl"}) {
    const Ran ran = cli(data.path(), {command}, hooks);
    EXPECT_EQ(ran.status, 1) << command;
    EXPECT_EQ(ran.out, "") << command;
    EXPECT_TRUE(ran.err.starts_with("Error: ")) << command << ": " << ran.err;
  }
}

// First an address that is an image, which must be saved unchanged, then a page without a gallery,
// which must be refused with the program's own sentence instead of gallery-dl's output.
TEST(GalleryGet, TheComputersGalleryDlSavesAnImageAndRefusesAPage) {
  jvr_test::TempDir data;
  jvr_test::TempDir out;
  jvr_test::HttpServer server;
  // The eight bytes of the PNG signature and 300 of filling, 308 in all. The signature lets a
  // reader of the first bytes take it for an image, though the rest is no real picture.
  const std::string png = std::string("\x89PNG\r\n\x1a\n") + std::string(300, 'p');
  server.on("/img/a.jpg", [&](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    file.body = png;
    file.content_type = "image/jpeg";
    return jvr_test::file_response(file, request);
  });
  jvr_test::HttpResponse html;
  html.body = "<html><body>no gallery</body></html>";
  server.on("/page.html", html);
  const Ran got =
      cli(data.path(), {"--json", "gallery-get", server.url("/img/a.jpg"), "-o", out.path()});
  ASSERT_EQ(got.status, 0) << got.err;
  // The folder is named after the host, without its port, and the last part of the address.
  const fs::path folder = out / "127.0.0.1 - a.jpg";
  // The bytes reported must equal the size of the body, here 308. The error output is checked
  // apart, for the count of files.
  EXPECT_EQ(got.out, Json({{"bytes", png.size()}, {"folder", folder.string()}}).dump() + "\n");
  EXPECT_NE(got.err.find("gallery-dl saved 1 files (0 already there)"), std::string::npos)
      << got.err;
  // The folder is listed instead of opening a fixed name: the address says .jpg while the content
  // is PNG, so the test doesn't depend on the extension chosen.
  std::vector<fs::path> saved;
  for (const auto& entry : fs::directory_iterator(folder))
    saved.push_back(entry.path());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(jvr_test::read_file(saved[0]), png);

  const Ran page = cli(data.path(), {"gallery-get", server.url("/page.html"), "-o", out.path()});
  EXPECT_EQ(page.status, 1);
  EXPECT_EQ(page.err, "Error: gallery-dl can't read this address\n");
  EXPECT_EQ(page.out, "");
}

// The options' own proxy, saved as the window saves it.
void save_proxy(const fs::path& data, const jvr_test::HttpServer& proxy) {
  // The data folder may not exist yet, and writing the settings into it needs it. The function
  // must run before the program does, or the run starts without the proxy.
  fs::create_directories(data);
  const Json settings{{"proxy_mode", 3},
                      {"proxy_host", "127.0.0.1"},
                      {"proxy_port", std::to_string(proxy.port())},
                      {"proxy_http", true},
                      {"proxy_https", true}};
  jvr_test::write_file(data / "downloads.json",
                       Json{{"version", 2}, {"settings", settings}}.dump());
}

// Every subcommand that reaches the network asks the proxy the options name, and so do the
// helper programs it starts: the site itself hears nothing, and the proxy, which answers for the
// site from the site's own clip, is asked for its address.
TEST(HelperNetwork, EverySubcommandGoesThroughTheSavedProxy) {
  // The cases start all three programs, so the test is skipped as a whole if one is absent.
  if (!fs::exists("/usr/bin/yt-dlp") || !fs::exists("/usr/bin/ffmpeg") ||
      !fs::exists("/usr/bin/gallery-dl"))
    GTEST_SKIP() << "needs Debian's yt-dlp, ffmpeg and gallery-dl";
  jvr_test::TempDir media;
  const fs::path clip = media / "clip.mp4";
  // Makes a real clip of one second, 64 by 48 at 10 frames a second, so about ten frames: small,
  // yet a file that yt-dlp can take as a video.
  jvr_test::Child made("/usr/bin/ffmpeg",
                       {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1",
                        "-c:v", "mpeg4", clip.string()});
  // Reads the output to its end before waiting, so the child can't hang on a full pipe.
  made.read_all(std::chrono::seconds(120));
  ASSERT_EQ(made.wait(std::chrono::seconds(120)), 0);
  jvr_test::write_file(media / "keys.asc", "");
  const auto serve_clip = [clip](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    file.body = jvr_test::Body::file(clip);
    file.content_type = "video/mp4";
    return jvr_test::file_response(file, request);
  };
  jvr_test::HttpServer site;
  // The site could serve the clip itself. A command that went past the proxy would therefore
  // succeed, and the request count is what gives it away.
  site.on("/clip.mp4", serve_clip);
  jvr_test::HttpServer proxy;
  // Registered under the full address, since a client asks an HTTP proxy for the whole URL and not
  // for the path alone.
  proxy.on(site.url("/clip.mp4"), serve_clip);
  // Nothing listens at the release service's address: only the proxy can answer for it.
  const std::string releases = "http://127.0.0.1:9";
  const std::map<std::string, std::string> hooks{
      {"JVR_OFFSCREEN", "1"},
      {"JVR_TEST_RELEASE_BASE", releases},
      {"JVR_TEST_RELEASE_KEYS", (media / "keys.asc").string()}};
  struct Case {
    std::vector<std::string> args;  // "-o" is followed by the case's own folder
    std::string asked;              // the start of the address the proxy is asked for
    // Set where the download has to succeed and its file is compared. For the other cases the exit
    // status isn't looked at: what counts is whom they asked.
    bool saves = false;
  };
  const std::string clip_at = site.url("/clip.mp4");
  std::vector<Case> cases = {
      {{"install-ytdlp"}, releases + "/repos/yt-dlp/"},
      {{"install-ffmpeg"}, releases + "/repos/BtbN/FFmpeg-Builds/"},
      {{"video-info", clip_at}, clip_at},
      {{"video-get", clip_at, "-o"}, clip_at, true},
      {{"playlist-info", clip_at}, clip_at},
      {{"playlist-get", clip_at, "-o"}, clip_at},
      {{"gallery-get", clip_at, "-o"}, clip_at},
  };
  // This case is added just for a build with the test hooks; the other cases run either way.
  if (jvr_tools::test_hooks_built())
    cases.push_back({{"install-gallery-dl"}, releases + "/api/v1/repos/mikf/gallery-dl/"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // New folders for each case, so nothing installed or saved by one command can spare the next
    // its requests.
    jvr_test::TempDir data;
    jvr_test::TempDir out;
    save_proxy(data.path(), proxy);
    // Both servers serve all the cases, so their counts are noted here and compared with those
    // after the run.
    const std::size_t before = proxy.request_count();
    const std::size_t heard = site.request_count();
    std::vector<std::string> args = c.args;
    if (args.back() == "-o") args.push_back(out.path().string());
    const Ran ran = cli(data.path(), args, hooks);
    const auto asked = proxy.requests();
    // One matching request among the new ones is enough, as a helper program may ask for other
    // things too. The begin offset skips what earlier cases asked.
    EXPECT_TRUE(
        std::any_of(asked.begin() + static_cast<std::ptrdiff_t>(before), asked.end(),
                    [&](const jvr_test::HttpRequest& r) { return r.target.starts_with(c.asked); }))
        << ran.err;
    EXPECT_EQ(site.request_count(), heard) << ran.err;
    if (!c.saves) continue;
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(jvr_test::read_file(out / "clip.mp4"), jvr_test::read_file(clip)) << ran.out;
  }
}

// The process whose parent is `parent`, when there is one.
std::optional<pid_t> child_of(pid_t parent) {
  // Walks the process list and returns the first match, so with several children it is whichever
  // is listed first.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Folders with a name of digits alone are processes; the other entries of /proc are passed
    // over.
    if (!std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (name) state ppid ...": the name may hold blanks, never a ')' after its own.
    const auto close = stat.rfind(')');
    // A process may end between the listing and the read. Its stat is then empty, no ')' is found,
    // and the entry is skipped.
    if (close == std::string::npos) continue;
    // For "42 (a b) S 7 ..." the rest is " S 7 ...", so state reads "S" and ppid reads 7, whatever
    // the name holds.
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    if (rest >> state >> ppid && ppid == parent) return std::stoi(name);
  }
  return std::nullopt;
}

// Looks at the files mapped into the process that the launcher started while its download is under
// way, and expects neither library among them.
TEST(HelperLibraries, TheFrontMapsNeitherTheArchiveReaderNorTheTorrentEngineWhileAGetRuns) {
  jvr_test::TempDir data;
  jvr_test::TempDir out;
  jvr_test::HttpServer server;
  jvr_test::HttpResponse stalled;
  stalled.body = jvr_test::Body::pattern(1 << 20);
  // Of the 1,048,576 bytes the server sends 4096 and then stalls, which keeps the download running
  // while its process is examined.
  stalled.delivery.stall_after = 4096;
  server.on("/stalled.bin", stalled);
  jvr_cli::testing::Started get(launcher_program(),
                                {"get", server.url("/stalled.bin"), "-o", out.path().string()},
                                true, env_for(data.path()));
  ASSERT_TRUE(server.wait_for_requests(1, std::chrono::seconds(60)));
  std::optional<pid_t> front;
  // Up to 600 tries with 100 ms between them, about a minute, because the child may not be there
  // yet or may not be readable at once.
  for (int tries = 0; tries < 600 && !front; ++tries) {
    front = child_of(get.child().pid());
    if (!front) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(front.has_value());
  // Read before the interrupt below, since the entry in /proc goes away with the process.
  std::ifstream in("/proc/" + std::to_string(*front) + "/maps");
  const std::string maps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  get.interrupt_group();
  get.finish();
  // Shows that the list was really read. An empty one would pass the two checks after it without
  // proving anything.
  EXPECT_NE(maps.find("skerrydownloadmanager"), std::string::npos) << maps;
  EXPECT_EQ(maps.find("libarchive"), std::string::npos);
  EXPECT_EQ(maps.find("libtorrent"), std::string::npos);
}

}  // namespace
