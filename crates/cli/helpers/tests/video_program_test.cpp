// The video and playlist subcommands of the real skerrydownloadmanager-cli: the computer's yt-dlp
// on a clip that ffmpeg made and a server on 127.0.0.1 serves, and a scripted yt-dlp first on
// PATH that lists a playlist whose second video is missing, a page that declares its video
// followed without reading any browser; and the readings of their arguments.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "jvr_cli/helpers/video.hpp"
#include "jvr_platform/makers_site.hpp"
#include "jvr_test/channel_app.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_tools/video_files.hpp"
#include "kiln_text/visible.hpp"
#include "run_program.hpp"
#include "subcommands.hpp"
#include "support/shell.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_cli::testing::Ran;
using Json = nlohmann::json;

std::string output_of(const std::string& command) {
  jvr_test::Child child("/bin/sh", {"-c", command});
  std::string out = child.read_all(std::chrono::seconds(120));
  child.wait(std::chrono::seconds(120));
  return out;
}

// clip.mp4 and a.mp4 of one clip, c.mp4 of another (b.mp4 answers 404), and a page of the three.
struct VideoSite {
  jvr_test::TempDir dir;
  jvr_test::HttpServer server;
  fs::path data = dir / "data";
  fs::path clip = dir / "clip.mp4";
  fs::path other = dir / "other.mp4";

  VideoSite() {
    // Noise keeps the clips large enough for the engine to fetch them in pieces.
    for (const auto& [made, tone] : {std::pair{clip, 440}, std::pair{other, 880}}) {
      output_of(
          "ffmpeg -v error -f lavfi -i testsrc=duration=5:size=320x240 -f lavfi -i "
          "sine=frequency=" +
          std::to_string(tone) +
          " -shortest -vf noise=alls=60:allf=t -c:v libx264 -preset ultrafast '" + made.string() +
          "'");
    }
    for (const auto& [name, source] :
         {std::pair{"/clip.mp4", clip}, std::pair{"/a.mp4", clip}, std::pair{"/c.mp4", other}}) {
      server.on(name, [source](const jvr_test::HttpRequest& request) {
        jvr_test::FileResource file;
        file.body = jvr_test::Body::file(source);
        file.content_type = "video/mp4";
        return jvr_test::file_response(file, request);
      });
    }
    auto page = jvr_test::HttpResponse::text(
        200,
        "<html><head><title>Three clips</title></head><body><video src=\"a.mp4\"></video>"
        "<video src=\"b.mp4\"></video><video src=\"c.mp4\"></video></body></html>");
    page.headers.set("Content-Type", "text/html");
    server.on("/list.html", page);
  }

  // The environment that puts a yt-dlp of the script first on PATH, the site's address in
  // JVR_TEST_SITE.
  std::map<std::string, std::string> scripted_ytdlp(std::string_view script) {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    jvr_test::write_file(bin / "yt-dlp", std::string(script));
    fs::permissions(bin / "yt-dlp", fs::perms::owner_all);
    return {{"PATH", bin.string() + ":" + std::getenv("PATH")}, {"JVR_TEST_SITE", server.url("")}};
  }

  Ran cli(const std::vector<std::string>& args, std::map<std::string, std::string> env = {},
          std::optional<fs::path> cwd = std::nullopt) {
    jvr_test::Child::Options options;
    env["JVR_DATA_DIR"] = data.string();
    env["HOME"] = (dir / "home").string();
    options.env = std::move(env);
    options.cwd = std::move(cwd);
    return jvr_cli::testing::run(jvr_cli::testing::launcher_program(), args, options);
  }
};

TEST(VideoSubcommands, TheComputersYtDlpDescribesAClipAndTheEngineSavesIt) {
  VideoSite site;
  const std::string url = site.server.url("/clip.mp4");
  const Ran json = site.cli({"--json", "video-info", url});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.err, "");
  ASSERT_EQ(std::ranges::count(json.out, '\n'), 1) << json.out;
  const Json info = Json::parse(json.out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : info.items())
    keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"choices", "declared", "needs_js_runtime", "subtitles",
                                            "title"}));
  EXPECT_EQ(info["title"], "clip");
  ASSERT_FALSE(info["choices"].empty());
  EXPECT_EQ(info["declared"], nullptr);

  const Ran text = site.cli({"video-info", url});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_TRUE(text.out.starts_with("clip\n  ")) << text.out;
  EXPECT_NE(text.out.find("    -f \"" + info["choices"][0]["format"].get<std::string>() + "\"\n"),
            std::string::npos)
      << text.out;

  const fs::path out = site.dir / "v";
  const Ran got = site.cli({"video-get", url, "-o", out.string()});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, "saved " + (out / "clip.mp4").string() + "\n");
  EXPECT_NE(got.err.find(" KB/s"), std::string::npos) << got.err;
  bool ranged = false;
  std::string seen;
  for (const auto& request : site.server.requests()) {
    ranged = ranged || (request.path() == "/clip.mp4" && request.headers.has("Range"));
    seen += request.method + " " + request.target + " " +
            request.headers.get("Range").value_or("-") + " " +
            request.headers.get("User-Agent").value_or("-") + "\n";
  }
  EXPECT_TRUE(ranged) << "the engine fetches the stream:\n" << seen;
  EXPECT_EQ(output_of("ffprobe -v error -show_entries stream=codec_type -of default=nw=1:nk=1 '" +
                      (out / "clip.mp4").string() + "'"),
            "video\naudio\n");

  // A second run keeps the first file and numbers its own.
  const Ran again = site.cli({"--json", "video-get", url, "-o", out.string()});
  ASSERT_EQ(again.status, 0) << again.err;
  const std::string last = again.out.substr(again.out.rfind('\n', again.out.size() - 2) + 1);
  EXPECT_EQ(Json::parse(last), (Json{{"event", "done"},
                                     {"path", (out / "clip (1).mp4").string()},
                                     {"subtitles", Json::array()},
                                     {"subtitle_problems", Json::array()}}));
  EXPECT_TRUE(again.out.starts_with("{\"downloaded\":")) << again.out;

  // A sound conversion is named for its own format.
  const Ran mp3 = site.cli({"video-get", url, "-f", "mp3:128", "-o", (site.dir / "a").string()});
  ASSERT_EQ(mp3.status, 0) << mp3.err;
  EXPECT_EQ(mp3.out, "saved " + (site.dir / "a" / "clip.mp3").string() + "\n");
}

// The look-up sees the clip (yt-dlp asks once), the engine's fetch is refused with a reason phrase
// that holds terminal controls: the job fails after its progress line began.
TEST(VideoSubcommands, AFailedJobPrintsItsSentenceOnALineOfItsOwn) {
  VideoSite site;
  const std::string reason = "Forbidden \x1b]0;pwned\x07\x1b[31mRED\xc2\x9b";
  auto asked = std::make_shared<std::atomic<int>>(0);
  site.server.on("/refused.mp4", [&site, reason, asked](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    file.body = jvr_test::Body::file(site.clip);
    file.content_type = "video/mp4";
    if ((*asked)++ == 0) return jvr_test::file_response(file, request);
    jvr_test::HttpResponse refused = jvr_test::HttpResponse::text(403, "no");
    refused.reason = reason;
    return refused;
  });
  const std::string url = site.server.url("/refused.mp4");
  const Ran text = site.cli({"video-get", url, "-o", (site.dir / "v").string()});
  EXPECT_EQ(text.status, 1) << text.err;
  const std::size_t error = text.err.find("Error: ");
  ASSERT_NE(error, std::string::npos) << text.err;
  ASSERT_TRUE(error > 0 && text.err.starts_with("\r"))
      << "a progress line came first: " << text.err;
  EXPECT_EQ(text.err[error - 1], '\n') << text.err;
  EXPECT_TRUE(text.err.ends_with("\n")) << text.err;
  EXPECT_EQ(text.err.find("Failed("), std::string::npos) << text.err;
  EXPECT_EQ(text.err.find('\x1b'), std::string::npos) << text.err;
  EXPECT_EQ(text.err.find("\xc2\x9b"), std::string::npos) << text.err;

  *asked = 0;
  const Ran json = site.cli({"--json", "video-get", url, "-o", (site.dir / "w").string()});
  EXPECT_EQ(json.status, 1) << json.err;
  const std::string last = json.out.substr(json.out.rfind('\n', json.out.size() - 2) + 1);
  const Json failed = Json::parse(last, nullptr, false);
  ASSERT_TRUE(failed.is_object()) << json.out;
  const std::string sentence = failed.value("error", "");
  EXPECT_EQ(sentence.find("Failed("), std::string::npos) << sentence;
  EXPECT_EQ(text.err.substr(error),
            "Error: " + kiln_text::visible(sentence, kiln_text::Breaks::Kept) + "\n");
}

// The engine's kept progress of the clip shows bytes past a segment's start.
bool partly_saved(const fs::path& state) {
  std::error_code ec;
  if (!fs::exists(state, ec)) return false;
  const Json saved = Json::parse(jvr_test::read_file(state), nullptr, false);
  if (!saved.is_object() || !saved.contains("segments")) return false;
  for (const Json& segment : saved["segments"])
    if (segment.value("cursor", 0ULL) > segment.value("start", 0ULL)) return true;
  return false;
}

TEST(VideoSubcommands, AKilledVideoGetIsContinuedByTheNextRun) {
  VideoSite site;
  // The first run's transfers stall part way, so that it is killed with its progress kept.
  auto stall = std::make_shared<std::atomic<bool>>(true);
  site.server.on("/big.mp4", [&site, stall](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    file.body = jvr_test::Body::file(site.clip);
    file.content_type = "video/mp4";
    auto response = jvr_test::file_response(file, request);
    if (*stall && request.headers.has("Range")) response.delivery.stall_after = 64 * 1024;
    return response;
  });
  const fs::path out = site.dir / "v";
  const std::string url = site.server.url("/big.mp4");
  jvr_test::Child::Options options;
  options.env = {{"JVR_DATA_DIR", site.data.string()}, {"HOME", (site.dir / "home").string()}};
  jvr_cli::testing::Started first(jvr_cli::testing::launcher_program(),
                                  {"video-get", url, "-o", out.string()}, true, options);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!partly_saved(out / "big.mp4.jvr.json") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(-first.child().pid(), SIGKILL);
  first.finish(std::chrono::seconds(60));
  ASSERT_TRUE(partly_saved(out / "big.mp4.jvr.json")) << "the first run kept its progress";

  *stall = false;
  const Ran again = site.cli({"video-get", url, "-o", out.string()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "saved " + (out / "big.mp4").string() + "\n");
  EXPECT_EQ(jvr_test::read_file(out / "big.mp4"), jvr_test::read_file(site.clip));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(out))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"big.mp4"}) << "no part or state file is left";
}

namespace {

// Processes still running whose command line holds the text.
std::vector<std::string> running_with(const std::string& text) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end while it is looked at.
    std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    std::replace(line.begin(), line.end(), '\0', ' ');
    if (line.find(text) != std::string::npos) found.push_back(pid + ": " + line);
  }
  return found;
}

// Waits until the condition holds, at most two minutes.
bool comes_true(const std::function<bool()>& holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace

// A stop signal sent to the launcher alone, as kill, timeout or a supervisor send it, ends each
// subcommand as Ctrl+C does, with status 130: a video job stops with its progress kept, and the
// same command run again finishes the file; a request to the app ends at once. No helper
// program is left running.
TEST(StopSignals, EachSignalEndsEachSubcommandAsCtrlCDoes) {
  VideoSite site;
  auto slow = std::make_shared<std::atomic<bool>>(true);
  site.server.on("/slow.mp4", [&site, slow](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    file.body = jvr_test::Body::file(site.clip);
    file.content_type = "video/mp4";
    auto response = jvr_test::file_response(file, request);
    if (*slow && request.headers.has("Range")) response.delivery.bytes_per_second = 16 * 1024;
    return response;
  });
  const std::string url = site.server.url("/slow.mp4");

  struct Case {
    const char* name;
    std::vector<std::string> args;
    // For a request to the app: a stand-in app that never answers, so that the request waits
    // until the signal comes.
    bool asks_app;
    // The last line on standard output; none for a command that ends at once.
    std::optional<std::string> stopped_line;
  };
  const fs::path out = site.dir / "out";
  const Case cases[] = {
      {"video-get",
       {"video-get", url, "-o", out.string()},
       false,
       "stopped. continue with the same command"},
      {"status", {"status"}, true, std::nullopt},
      {"pause", {"pause", "1"}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.name) + " " + strsignal(signal));
      fs::remove_all(out);
      *slow = true;
      jvr_test::TempDir own_data;
      // The stand-in app holds the request unanswered until the round is over.
      auto over = std::make_shared<std::atomic<bool>>(false);
      std::optional<jvr_test::ChannelApp> app;
      if (c.asks_app) {
        app.emplace(own_data.path(), [over](const jvr_ipc::Command&) {
          comes_true([&over] { return over->load(); });
          return std::optional<std::string>();
        });
      }
      jvr_test::Child::Options options;
      options.env = {{"JVR_DATA_DIR", (c.asks_app ? own_data.path() : site.data).string()},
                     {"HOME", (site.dir / "home").string()}};
      jvr_cli::testing::Started started(jvr_cli::testing::launcher_program(), c.args, false,
                                        options);
      ASSERT_TRUE(comes_true(
          [&] { return app ? app->wait_for(1) : partly_saved(out / "slow.mp4.jvr.json"); }));
      started.signal_program(signal);
      const Ran stopped = started.finish();
      *over = true;
      EXPECT_EQ(stopped.status, 130) << stopped.out << stopped.err;
      EXPECT_EQ(running_with(url), std::vector<std::string>{}) << "no helper is left";
      if (!c.stopped_line) {
        EXPECT_EQ(stopped.out, "");
        continue;
      }
      const auto lines = jvr_cli::testing::lines_of(stopped.out);
      ASSERT_FALSE(lines.empty()) << stopped.err;
      EXPECT_EQ(lines.back(), *c.stopped_line);
      ASSERT_TRUE(partly_saved(out / "slow.mp4.jvr.json")) << "the progress is kept";

      *slow = false;
      const Ran again = site.cli(c.args);
      ASSERT_EQ(again.status, 0) << again.err;
      EXPECT_EQ(again.out, "saved " + (out / "slow.mp4").string() + "\n");
      EXPECT_TRUE(jvr_test::read_file(out / "slow.mp4") == jvr_test::read_file(site.clip));
    }
  }
}

TEST(VideoSubcommands, AListPageIsNamedAndEveryRefusalGivesItsCause) {
  VideoSite site;
  const std::string page = site.server.url("/list.html");
  const fs::path empty = site.dir / "empty";
  fs::create_directories(empty);
  const std::map<std::string, std::string> without{{"PATH", empty.string()}};
  const std::string missing = "Error: yt-dlp is not installed (install-ytdlp)\n";
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"video-info", page},
       {},
       0,
       "Three clips: a list of videos, 3 videos; see playlist-info\n",
       ""},
      {{"--json", "video-info", page}, {}, 0, "{\"list\":\"Three clips\",\"total\":3}\n", ""},
      {{"video-get", page, "-o", (site.dir / "v").string()},
       {},
       1,
       "",
       "Error: yt-dlp failed: the address is a list of videos (Three clips)\n"},
      {{"video-info", page}, without, 1, "", missing},
      {{"video-get", page}, without, 1, "", missing},
      {{"playlist-info", page}, without, 1, "", missing},
      {{"playlist-get", page}, without, 1, "", missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + (c.env.empty() ? "" : " without yt-dlp"));
    const Ran ran = site.cli(c.args, c.env);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.out, c.out);
    EXPECT_EQ(ran.err, c.err);
  }
  EXPECT_FALSE(fs::exists(site.dir / "v")) << "nothing is saved for a list page";
}

// Lists the fixture's three entries (two of one title) and leaves the videos to the computer's.
constexpr std::string_view kListingScript = R"sh(#!/bin/sh
case " $* " in *" --flat-playlist "*)
  printf '%s\n' "$*" >> "$0.log"
  for entry in a:First b:Second c:First; do
    n=$((n+1))
    printf '{"url":"%s/%s.mp4","title":"%s","playlist_index":%d,"playlist_count":3,"playlist_title":"Clips"}\n' \
      "$JVR_TEST_SITE" "${entry%%:*}" "${entry#*:}" $n
  done
  exit 0;;
esac
exec /usr/bin/yt-dlp "$@"
)sh";

TEST(PlaylistSubcommands, ListsAsTheyComeAndSavesEveryVideoThatIsThere) {
  VideoSite site;
  const std::string page = site.server.url("/list.html");
  const Ran listed = site.cli({"playlist-info", page});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // Each of the page's videos is listed at its own address.
  std::string rows;
  for (const char* name : {"a", "b", "c"}) {
    const int i = name[0] - 'a' + 1;
    rows += "     " + std::to_string(i) + "     --:--  Three clips (" + std::to_string(i) + ")  " +
            site.server.url(std::string("/") + name + ".mp4") + "\n";
  }
  EXPECT_EQ(listed.out, rows);
  EXPECT_EQ(listed.err, "Three clips: 3 listed of 3\n");
  const Ran one = site.cli({"playlist-info", "--count", "0", page});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, rows.substr(0, rows.find('\n') + 1));

  // The computer's yt-dlp on the page: each entry fetches its own video, the missing one fails.
  const fs::path own = site.dir / "own";
  const Ran page_got = site.cli({"playlist-get", page, "-o", own.string()});
  EXPECT_EQ(page_got.status, 1);
  EXPECT_EQ(page_got.err, "Error: 1 of 3 videos failed\n");
  const fs::path clips = own / "Three clips";
  ASSERT_TRUE(page_got.out.starts_with("[1/3] saved " + (clips / "Three clips (1).mp4").string() +
                                       "\n[2/3] failed: Three clips (2) ("))
      << page_got.out;
  EXPECT_EQ(page_got.out.find("Failed("), std::string::npos) << page_got.out;
  EXPECT_TRUE(
      page_got.out.ends_with(")\n[3/3] saved " + (clips / "Three clips (3).mp4").string() + "\n"))
      << page_got.out;
  EXPECT_EQ(jvr_test::read_file(clips / "Three clips (1).mp4"), jvr_test::read_file(site.clip));
  EXPECT_EQ(jvr_test::read_file(clips / "Three clips (3).mp4"), jvr_test::read_file(site.other));
  EXPECT_FALSE(fs::exists(clips / "Three clips (2).mp4"));

  const auto scripted = site.scripted_ytdlp(kListingScript);
  const fs::path out = site.dir / "p";
  const Ran got = site.cli({"playlist-get", page, "-o", out.string()}, scripted);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.err, "Error: 1 of 3 videos failed\n");
  const fs::path folder = out / "Clips";
  const std::string first = "[1/3] saved " + (folder / "First.mp4").string() + "\n";
  const std::string third = "[3/3] saved " + (folder / "First (1).mp4").string() + "\n";
  ASSERT_TRUE(got.out.starts_with(first + "[2/3] failed: Second (")) << got.out;
  EXPECT_EQ(got.out.find("Failed("), std::string::npos) << got.out;
  EXPECT_TRUE(got.out.ends_with(")\n" + third)) << got.out;
  EXPECT_NE(got.out.find("404"), std::string::npos) << got.out;
  EXPECT_TRUE(fs::exists(folder / "First.mp4"));
  EXPECT_TRUE(fs::exists(folder / "First (1).mp4"));
  EXPECT_NE(jvr_test::read_file(site.dir / "bin" / "yt-dlp.log").find("--playlist-items 1:"),
            std::string::npos);

  // The same command again, as a stopped run is told to go on: the saved videos are told saved
  // and stay as they were, and only the failed entry is tried again (its try noted in the runs'
  // record, and dropped from it again).
  const auto listing = [&] {
    std::map<std::string, fs::file_time_type> files;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename() != ".jvr-videos.json")
        files[e.path().filename().string()] = e.last_write_time();
    return files;
  };
  const auto before = listing();
  const Ran again = site.cli({"playlist-get", page, "-o", out.string()}, scripted);
  EXPECT_EQ(again.status, 1);
  ASSERT_TRUE(again.out.starts_with(first + "[2/3] failed: Second (")) << again.out;
  EXPECT_TRUE(again.out.ends_with(")\n" + third)) << again.out;
  EXPECT_EQ(listing(), before);
}

// The computer's yt-dlp and ffmpeg, which the runs below drive.
bool video_tools_missing() {
  return output_of("command -v yt-dlp >/dev/null && command -v ffmpeg >/dev/null && echo yes") !=
         "yes\n";
}

// A yt-dlp first on PATH that lists the entries ("a:First" is a.mp4 titled First) as a list
// titled Clips and leaves the videos to the computer's.
std::string listing_script(const std::vector<std::string>& entries) {
  std::string words;
  for (const auto& entry : entries)
    words += " " + entry;
  return "#!/bin/sh\n"
         "case \" $* \" in *\" --flat-playlist \"*)\n"
         "  for entry in" +
         words +
         "; do\n"
         "    n=$((n+1))\n"
         "    printf '{\"url\":\"%s/%s.mp4\",\"title\":\"%s\",\"playlist_index\":%d,"
         "\"playlist_count\":" +
         std::to_string(entries.size()) +
         ",\"playlist_title\":\"Clips\"}\\n' \"$JVR_TEST_SITE\" \"${entry%%:*}\" \"${entry#*:}\" "
         "$n\n"
         "  done\n"
         "  exit 0;;\n"
         "esac\n"
         "exec /usr/bin/yt-dlp \"$@\"\n";
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

// A file of the video's name that no run of the program recorded is the user's, whatever it
// holds and whatever lies beside it: it stays as it was, the run saves under the next free name
// and says so, and no run tells the user's file saved.
TEST(VideoNames, AUsersFileOfTheNameStaysAndTheRunTakesTheNextFreeName) {
  if (video_tools_missing()) GTEST_SKIP() << "needs the computer's yt-dlp and ffmpeg";
  VideoSite site;
  const fs::path recording = site.dir / "recording.ts";
  output_of("ffmpeg -v error -f lavfi -i testsrc=duration=1:size=160x120 -f mpegts '" +
            recording.string() + "'");
  const std::string ts = jvr_test::read_file(recording);
  ASSERT_TRUE(ts.size() > 376 && ts[0] == 0x47 && ts[188] == 0x47) << "ffmpeg made MPEG-TS";

  struct Users {
    const char* name;
    std::string video;
    std::vector<std::pair<std::string, std::string>> beside;  // what follows the video's name
  };
  const Users users[] = {
      {"a recording in MPEG-TS saved as .mp4", ts, {}},
      {"a video beside a browser's stale .part", "mine", {{".part", "half of it"}}},
      {"a video beside a .ytdl", "mine", {{".ytdl", "{}"}}},
      {"a video alone", "mine", {}},
  };
  struct Road {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const char* folder;  // below the output folder
    const char* stem;    // of the user's file
    // The lines of a run, for the folder the files are in.
    std::function<std::string(const fs::path&)> said;
    fs::path served;  // what the run saves under the free name
  };
  const auto scripted = site.scripted_ytdlp(listing_script({"a:First", "c:Second", "a:Third"}));
  const std::string page = site.server.url("/list.html");
  const Road roads[] = {
      {"video-get",
       {"video-get", site.server.url("/clip.mp4")},
       {},
       "",
       "clip",
       [](const fs::path& in) { return "saved " + (in / "clip (1).mp4").string() + "\n"; },
       site.clip},
      {"playlist-get",
       {"playlist-get", page},
       scripted,
       "Clips",
       "Second",
       [](const fs::path& in) {
         return "[1/3] saved " + (in / "First.mp4").string() + "\n[2/3] saved " +
                (in / "Second (1).mp4").string() + "\n[3/3] saved " + (in / "Third.mp4").string() +
                "\n";
       },
       site.other},
  };
  int round = 0;
  for (const Road& road : roads) {
    for (const Users& user : users) {
      SCOPED_TRACE(std::string(road.name) + ", " + user.name);
      const fs::path out = site.dir / ("out" + std::to_string(++round));
      const fs::path folder = out / road.folder;
      fs::create_directories(folder);
      std::map<fs::path, std::string> theirs{
          {folder / (std::string(road.stem) + ".mp4"), user.video}};
      for (const auto& [suffix, body] : user.beside)
        theirs[folder / (std::string(road.stem) + ".mp4" + suffix)] = body;
      for (const auto& [file, body] : theirs)
        jvr_test::write_file(file, body);

      std::vector<std::string> args = road.args;
      args.insert(args.end(), {"-o", out.string()});
      const Ran got = site.cli(args, road.env);
      EXPECT_EQ(got.status, 0) << got.err;
      EXPECT_EQ(got.out, road.said(folder));
      for (const auto& [file, body] : theirs)
        EXPECT_TRUE(jvr_test::read_file(file) == body) << file << " is the user's as it was";
      const fs::path own = folder / (std::string(road.stem) + " (1).mp4");
      EXPECT_TRUE(fs::exists(own) && jvr_test::read_file(own) == jvr_test::read_file(road.served))
          << own << " holds the page's video\n"
          << got.err;
      if (std::string_view(road.name) != "playlist-get") continue;

      // The same command again tells saved what its runs saved, and only that.
      const Ran again = site.cli(args, road.env);
      EXPECT_EQ(again.status, 0) << again.err;
      EXPECT_EQ(again.out, road.said(folder));
      for (const auto& [file, body] : theirs)
        EXPECT_TRUE(jvr_test::read_file(file) == body) << file << " is the user's as it was";
    }
  }
}

// "." and "x/." name the folders "" and "x" name: the engine's saved file is the one asked for.
TEST(VideoNames, EverySpellingOfTheOutputFolderSavesOneFileInIt) {
  if (video_tools_missing()) GTEST_SKIP() << "needs the computer's yt-dlp and ffmpeg";
  VideoSite site;
  const auto scripted = site.scripted_ytdlp(listing_script({"a:First"}));
  struct Spelling {
    const char* name;
    std::optional<std::string> output;
    const char* below;  // the folder it names, below the current one
  };
  const Spelling spellings[] = {
      {"no folder", std::nullopt, ""},
      {".", ".", ""},
      {"./x", "./x", "x"},
      {"x/.", "x/.", "x"},
  };
  struct Road {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const char* folder;
    std::vector<std::string> left;
    const char* said;  // before the saved file's path
  };
  const Road roads[] = {
      {"video-get", {"video-get", site.server.url("/clip.mp4")}, {}, "", {"clip.mp4"}, "saved "},
      {"playlist-get",
       {"playlist-get", site.server.url("/list.html")},
       scripted,
       "Clips",
       {std::string(jvr_tools::video::kRunsRecord), "First.mp4"},
       "[1/1] saved "},
  };
  int round = 0;
  for (const Road& road : roads) {
    for (const Spelling& spelling : spellings) {
      SCOPED_TRACE(std::string(road.name) + " " + spelling.name);
      const fs::path cwd = site.dir / ("in" + std::to_string(++round));
      fs::create_directories(cwd);
      std::vector<std::string> args = road.args;
      if (spelling.output) args.insert(args.end(), {"-o", *spelling.output});
      const Ran got = site.cli(args, road.env, cwd);
      EXPECT_EQ(got.status, 0) << got.err;
      fs::path folder = fs::canonical(cwd);
      for (const char* part : {spelling.below, road.folder})
        if (*part != '\0') folder /= part;
      EXPECT_EQ(names_in(folder), road.left);
      EXPECT_EQ(got.out, road.said + (folder / road.left.back()).string() + "\n");
    }
  }
}

// Titles that hold terminal controls, written as JSON escapes the way yt-dlp writes them.
constexpr std::string_view kHostileListing = R"sh(#!/bin/sh
case " $* " in *" --flat-playlist "*)
  printf '{"url":"%s/a.mp4","title":"\\u001b]0;pwned\\u0007\\u001b[31mRED\\u007fC1\\u009b2J\\u202etxt.exe","playlist_index":1,"playlist_count":1,"playlist_title":"\\u001b[2JList"}\n' "$JVR_TEST_SITE"
  exit 0;;
esac
exec /usr/bin/yt-dlp "$@"
)sh";

TEST(PlaylistSubcommands, TitlesFromTheSiteReadWithVisibleEscapes) {
  VideoSite site;
  const auto scripted = site.scripted_ytdlp(kHostileListing);
  const std::string page = site.server.url("/list.html");
  const Ran text = site.cli({"playlist-info", page}, scripted);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "     1     --:--  \\x1b]0;pwned\\x07\\x1b[31mRED\\x7fC1\\u{9b}2J\\u{202e}txt.exe  " +
                site.server.url("/a.mp4") + "\n");
  EXPECT_EQ(text.err, "\\x1b[2JList: 1 listed of 1\n");

  const Ran json = site.cli({"--json", "playlist-info", page}, scripted);
  ASSERT_EQ(json.status, 0) << json.err;
  for (const char c : json.out) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE((byte >= 0x20 && byte != 0x7f) || c == '\n') << json.out;
  }
  EXPECT_EQ(json.out.find("\xc2\x9b"), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find("\xe2\x80\xae"), std::string::npos) << json.out;
  const Json entry = Json::parse(json.out.substr(0, json.out.find('\n')));
  EXPECT_EQ(entry["title"],
            "\x1b]0;pwned\x07\x1b[31mRED\x7f"
            "C1\xc2\x9b"
            "2J\xe2\x80\xaetxt.exe");
}

// Runs inside a mount namespace of its own whose /etc/hosts points the test hosts at 127.0.0.1:
// a declared video on a loopback address is never followed.
TEST(VideoOnTestHosts, ADeclaredVideoIsSavedWithoutReadingABrowsersProfile) {
  if (std::getenv("JVR_VIDEO_HOSTS") == nullptr) GTEST_SKIP() << "run by the test below";
  VideoSite site;
  const std::string port = std::to_string(site.server.port());
  const std::string media = "http://media.test:" + port + "/clip.mp4";
  auto page = jvr_test::HttpResponse::text(
      200,
      "<html><head><title>Clip | Site</title><meta property=\"og:title\" content=\"Clip | "
      "Site\"><meta property=\"og:video\" content=\"" +
          media + "\"></head><body>a clip</body></html>");
  page.headers.set("Content-Type", "text/html; charset=utf-8");
  site.server.on("/clip.html", page);
  // Profiles a cookie reader would open.
  const fs::path home = site.dir / "home";
  for (const fs::path& profile :
       {home / ".config/chromium/Default/Cookies", home / ".mozilla/firefox/a/cookies.sqlite"}) {
    fs::create_directories(profile.parent_path());
    jvr_test::write_file(profile, "cookies");
  }
  const fs::path trace = site.dir / "openat.log";
  const fs::path out = site.dir / "v";
  // The leak checker cannot run under a tracer.
  jvr_test::Child::Options options;
  options.env = {{"JVR_DATA_DIR", site.data.string()},
                 {"HOME", home.string()},
                 {"ASAN_OPTIONS", "detect_leaks=0"}};
  // Only the traced calls stop the program: the tracer slows it little.
  jvr_cli::testing::Started traced(
      "/usr/bin/strace",
      {"-f", "--seccomp-bpf", "-qq", "-e", "trace=openat", "-o", trace.string(),
       jvr_cli::testing::launcher_program().string(), "video-get",
       "http://site.test:" + port + "/clip.html", "-o", out.string()},
      false, options);
  const Ran got = traced.finish(std::chrono::seconds(300));
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, "saved " + (out / "Clip.mp4").string() + "\n");
  EXPECT_NE(got.err.find("the page declares its video: " + media + "\n"), std::string::npos)
      << got.err;
  const std::string opened = jvr_test::read_file(trace);
  EXPECT_NE(opened.find("yt_dlp"), std::string::npos) << "the tracer follows yt-dlp";
  EXPECT_EQ(opened.find(".config/chromium"), std::string::npos);
  EXPECT_EQ(opened.find(".mozilla"), std::string::npos);
}

TEST(VideoOnTestHosts, RunsInAMountNamespaceWithTheTestHosts) {
  if (std::getenv("JVR_VIDEO_HOSTS") != nullptr) GTEST_SKIP() << "the inner run";
  jvr_test::TempDir dir;
  jvr_test::write_file(dir / "hosts", "127.0.0.1 localhost site.test media.test\n");
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  // Without root a user namespace grants the mount.
  const std::string unshare = ::geteuid() == 0 ? "unshare -m" : "unshare -rm";
  const auto ran = jvr_tools::testing::shell(
      "JVR_VIDEO_HOSTS=1 " + unshare +
      " sh -c 'mount --bind \"$0\" /etc/hosts && exec \"$1\" "
      "--gtest_filter=VideoOnTestHosts.ADeclaredVideoIsSavedWithoutReadingABrowsersProfile' '" +
      (dir / "hosts").string() + "' '" + self + "' 2>&1");
  EXPECT_TRUE(ran.ok) << ran.out;
  EXPECT_NE(ran.out.find("[  PASSED  ] 1 test"), std::string::npos) << ran.out;
}

TEST(VideoArguments, SubtitleLanguagesAreReadAsTyped) {
  struct Case {
    const char* subs;
    std::vector<std::string> langs;
  };
  const Case cases[] = {
      {"none", {}},
      {"", {}},
      {" , ,, ", {}},
      {"en, FR,,none", {"en", "FR"}},
      {"ALL", {"all"}},
      {"NONE,de", {"de"}},
      {"en,en", {"en", "en"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subs);
    EXPECT_EQ(jvr_cli::subs_arg(c.subs, true, false),
              (jvr_tools::video::Subs{c.langs, true, false}));
  }
  EXPECT_EQ(jvr_cli::subs_arg("en", false, true), (jvr_tools::video::Subs{{"en"}, false, true}));
}

TEST(VideoArguments, AnEndedJobIsNamedInTheUsersWords) {
  namespace video = jvr_tools::video;
  struct Case {
    video::State state;
    std::string words;
  };
  const Case cases[] = {
      {{video::State::Stopped{}}, "the video's download stopped before it was complete"},
      {{video::State::Failed{"yt-dlp failed: HTTP Error 404"}}, "yt-dlp failed: HTTP Error 404"},
      // The console shows the controls of a message as escapes by itself.
      {{video::State::Failed{"a \"b\" \\ c\nd\te\x01"}}, "a \"b\" \\ c\nd\te\x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(jvr_cli::state_words(c.state), c.words);
  }
  // The help page is named only by a build with a site.
  EXPECT_EQ(jvr_cli::js_runtime_note().ends_with("/help/video.html#javascript-runtime)"),
            jvr_platform::makers_site().has_value());
  EXPECT_EQ(jvr_cli::js_runtime_note().find(".example"), std::string::npos);
}

}  // namespace
