// Video rows in the real program, headless: yt-dlp on media that ffmpeg made and a server on
// 127.0.0.1 serves, and a scripted yt-dlp first on PATH for the argument lists, the refusals
// before any run and a pause in the middle of one.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "headless_run.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace {

namespace fs = std::filesystem;
namespace model = skerrydownloadmanager::model;
using namespace headless_run;
using Json = nlohmann::json;
using skerrydownloadmanager::settings::Settings;

struct Ran {
  std::optional<int> status;
  std::string out;
};

std::string shell_out(const std::string& command) {
  jvr_test::Child child("/bin/sh", {"-c", command + " 2>&1"}, clean_env());
  std::string out = child.read_all(kGenerous);
  child.wait(kGenerous);
  return out;
}

Ran cli(const fs::path& data, const std::vector<std::string>& args) {
  std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" 2>&1", JVR_CLI_LAUNCHER};
  shell.insert(shell.end(), args.begin(), args.end());
  jvr_test::Child child("/bin/sh", shell, clean_env({{"JVR_DATA_DIR", data.string()}}));
  Ran ran;
  ran.out = child.read_all(kGenerous);
  ran.status = child.wait(kGenerous);
  return ran;
}

model::Item video_row(std::uint64_t id, const std::string& url, const fs::path& dest,
                      const std::string& selector) {
  model::Item row =
      model::Item::make(id, *jvr_engine::url::Url::parse(url), dest, model::Category::Tag::Video);
  row.video = model::VideoSpec{selector, {}, {}, true};
  row.status = model::Status::Stopped;
  return row;
}

void write_list(const fs::path& data, const std::vector<model::Item>& rows,
                const std::function<void(Settings&)>& change = {}) {
  Settings settings = Settings::defaults();
  settings.automation_api = true;
  settings.show_progress = false;
  if (change) change(settings);
  fs::create_directories(data);
  const auto bytes =
      store::encode(data / "downloads.json", rows.size() + 1, rows, std::nullopt, settings, {});
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(store::write(data / "downloads.json", *bytes));
}

struct VideoProgram {
  jvr_test::TempDir tmp;
  fs::path data = tmp / "data";
  fs::path out = tmp / "out";
  std::unique_ptr<jvr_test::Child> child;

  VideoProgram() { fs::create_directories(out); }
  void start(const std::optional<fs::path>& first_on_path = std::nullopt) {
    std::map<std::string, std::string> env{{"XDG_DATA_HOME", (tmp / "xdg").string()}};
    if (first_on_path) {
      const char* path = std::getenv("PATH");
      env["PATH"] = first_on_path->string() + ":" + (path ? path : "/usr/bin:/bin");
    }
    child =
        headless_run::start({"--data", data.string(), "--downloads", out.string()}, clean_env(env));
    ASSERT_TRUE(appears(data / "ipc.json"));
    ASSERT_EQ(cli(data, {"api", "on"}).status, 0);
  }
  ~VideoProgram() {
    if (!child) return;
    child->kill(SIGTERM);
    EXPECT_EQ(child->wait(kGenerous), 0);
  }
  // The listed download once `done` holds for it.
  std::optional<Json> listed(std::uint64_t id, const std::function<bool(const Json&)>& done) {
    const auto end = std::chrono::steady_clock::now() + kGenerous;
    while (std::chrono::steady_clock::now() < end) {
      const Ran status = cli(data, {"status", "--json"});
      const Json list = Json::parse(status.out, nullptr, false);
      if (status.status == 0 && list.is_object())
        for (const Json& d : list["downloads"])
          if (d["id"] == id && done(d)) return d;
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }
  std::optional<store::ListFile> saved(const std::function<bool(const model::Item&)>& done) {
    return saved_when(
        data, [&](const store::ListFile& f) { return !f.items.empty() && done(f.items[0]); });
  }
};

bool logged(const model::Item& row, std::string_view text) {
  for (const auto line : row.log)
    if (line.text.find(text) != std::string_view::npos) return true;
  return false;
}

TEST(VideoJobs, ASoundTrackIsSavedAsMp3UnderItsOwnName) {
  VideoProgram program;
  const fs::path clip = program.tmp / "clip.mp4";
  shell_out(
      "ffmpeg -v error -f lavfi -i sine=frequency=440:duration=2 -f lavfi -i "
      "testsrc=size=160x120:rate=10:duration=2 -c:v mpeg4 -c:a aac -shortest '" +
      clip.string() + "'");
  ASSERT_TRUE(fs::exists(clip));
  jvr_test::HttpServer server;
  server.on("/50%25%20off.mp4", [&](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    file.body = jvr_test::Body::file(clip);
    file.content_type = "video/mp4";
    return jvr_test::file_response(file, request);
  });
  write_list(program.data, {video_row(1, server.url("/50%25%20off.mp4"),
                                      program.out / "50% off.mp4", "mp3:192")});
  program.start();
  EXPECT_EQ(cli(program.data, {"start", "1"}).status, 0);
  const auto done = program.listed(
      1, [](const Json& d) { return d["status"] == "Complete" || d["status"] == "Error"; });
  ASSERT_TRUE(done);
  ASSERT_EQ((*done)["status"], "Complete") << done->dump();
  const fs::path mp3 = program.out / "50% off.mp3";
  EXPECT_EQ((*done)["path"], mp3.string());
  EXPECT_FALSE(fs::exists(program.out / "50%% off.mp3"));
  EXPECT_EQ(shell_out("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of "
                      "default=nw=1:nk=1 '" +
                      mp3.string() + "'"),
            "mp3\n");
  const auto list =
      program.saved([](const model::Item& r) { return r.status == model::Status::Complete; });
  ASSERT_TRUE(list);
  EXPECT_TRUE(logged(list->items[0], "Started with yt-dlp system (mp3:192)"));
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(program.out))
    left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"50% off.mp3"}) << "yt-dlp's leftovers are removed";
}

TEST(VideoJobs, TheFullHdLineOfAnHlsMasterIsSavedAsMp4) {
  VideoProgram program;
  const fs::path hls = program.tmp / "hls";
  fs::create_directories(hls);
  shell_out("cd '" + hls.string() +
            "' && ffmpeg -v error -f lavfi -i testsrc=size=1920x1080:rate=5:duration=2 -f lavfi "
            "-i sine=frequency=440:duration=2 -c:v libx264 -preset ultrafast -c:a aac -shortest "
            "-f hls -hls_time 1 -hls_playlist_type vod -hls_segment_filename 'seg%d.ts' "
            "v1080.m3u8");
  jvr_test::write_file(hls / "master.m3u8",
                       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=1920x1080,"
                       "CODECS=\"avc1.640028,mp4a.40.2\"\nv1080.m3u8\n");
  jvr_test::HttpServer server;
  for (const auto& entry : fs::directory_iterator(hls)) {
    const fs::path file = entry.path();
    server.on("/" + file.filename().string(), [file](const jvr_test::HttpRequest& request) {
      jvr_test::FileResource resource;
      resource.body = jvr_test::Body::file(file);
      resource.content_type =
          file.extension() == ".m3u8" ? "application/vnd.apple.mpegurl" : "video/mp2t";
      return jvr_test::file_response(resource, request);
    });
  }
  write_list(program.data, {video_row(1, server.url("/master.m3u8"), program.out / "hls.mp4",
                                      "bv*[height=1080]+ba/b[height=1080]")});
  program.start();
  EXPECT_EQ(cli(program.data, {"start", "1"}).status, 0);
  const auto done = program.listed(
      1, [](const Json& d) { return d["status"] == "Complete" || d["status"] == "Error"; });
  ASSERT_TRUE(done);
  ASSERT_EQ((*done)["status"], "Complete") << done->dump();
  const fs::path mp4 = program.out / "hls.mp4";
  EXPECT_EQ((*done)["path"], mp4.string());
  EXPECT_EQ(shell_out("ffprobe -v error -show_entries stream=codec_name -of default=nw=1:nk=1 '" +
                      mp4.string() + "'"),
            "h264\naac\n");
  const auto list =
      program.saved([](const model::Item& r) { return r.status == model::Status::Complete; });
  ASSERT_TRUE(list && list->items[0].video);
  EXPECT_TRUE(list->items[0].video->parts.empty());
}

// A yt-dlp that records its arguments one a line and answers as the plan file says: "save"
// writes the "-o" file as mp4, "wait" writes a part file and waits to be killed.
// clang-format off
constexpr std::string_view kScript = R"sh(#!/bin/sh
d=$(dirname "$0")
case " $* " in *" --help "*) exit 0;; esac
for a in "$@"; do printf '%s\n' "$a"; done >> "$d/argv.log"
echo "--" >> "$d/argv.log"
case " $* " in *" -J "*) echo '{"id":"x","title":"x","ext":"mp4"}'; exit 0;; esac
out=""; prev=""; for a in "$@"; do [ "$prev" = "-o" ] && out="$a"; prev="$a"; done
file=$(printf '%s' "$out" | sed 's/%(ext)s/mp4/')
plan=$(cat "$d/plan")
if [ "$plan" = save ]; then
  printf 'data' > "$file"; echo "JVRQ 18 640x360"; echo "JVRF $file"
else
  echo $$ > "$d/pid"; printf 'part' > "$file.part"; echo "JVRQ 18 640x360"
  echo "JVRP 4 100 NA 10 18"; exec sleep 300
fi
)sh";
// clang-format on

struct Stand {
  jvr_test::TempDir dir;
  explicit Stand(std::string_view plan) {
    jvr_test::write_file(dir / "yt-dlp", std::string(kScript));
    fs::permissions(dir / "yt-dlp", fs::perms::owner_all);
    jvr_test::write_file(dir / "plan", std::string(plan));
  }
  std::string log() const {
    return fs::exists(dir / "argv.log") ? jvr_test::read_file(dir / "argv.log") : "";
  }
};

TEST(VideoJobs, ALongStemIsRefusedBeforeYtDlpAndTheLimitAndSubtitlesReachIt) {
  Stand yt("save");
  VideoProgram program;
  const std::string stem(230, 's');
  write_list(program.data,
             {video_row(1, "https://example.com/watch?v=1", program.out / (stem + ".mp4"), "b"),
              [&] {
                model::Item row =
                    video_row(2, "https://example.com/watch?v=2", program.out / "clip.mp4", "b");
                row.video->subs = {{"all"}, false, true};
                return row;
              }()},
             [](Settings& s) {
               s.speed_limit_on = true;
               s.speed_limit_kb = 100;
             });
  program.start(yt.dir.path());
  EXPECT_EQ(cli(program.data, {"start", "1"}).status, 0);
  const auto refused = program.listed(1, [](const Json& d) { return d["status"] == "Error"; });
  ASSERT_TRUE(refused);
  const auto list =
      program.saved([](const model::Item& r) { return r.status == model::Status::Error; });
  ASSERT_TRUE(list && list->items[0].error);
  EXPECT_NE(list->items[0].error->find(stem), std::string::npos) << *list->items[0].error;
  EXPECT_NE(list->items[0].error->find("too long"), std::string::npos) << *list->items[0].error;
  EXPECT_EQ(yt.log(), "") << "no yt-dlp is started for a path that cannot be written";

  EXPECT_EQ(cli(program.data, {"start", "2"}).status, 0);
  const auto done = program.listed(2, [](const Json& d) { return d["status"] == "Complete"; });
  ASSERT_TRUE(done) << cli(program.data, {"status", "--json"}).out << yt.log();
  EXPECT_EQ((*done)["path"], (program.out / "clip.mp4").string());
  EXPECT_NE(yt.log().find("\n--limit-rate\n102400\n"), std::string::npos) << yt.log();
  EXPECT_NE(yt.log().find("\n--sub-langs\nall,-live_chat\n--sub-format\nsrt/best\n"
                          "--convert-subs\nsrt\n--embed-subs\n--ignore-errors\n"),
            std::string::npos)
      << yt.log();
  EXPECT_EQ(yt.log().find("--write-subs"), std::string::npos);
  EXPECT_NE(yt.log().find("\n--embed-chapters\n"), std::string::npos);
}

TEST(VideoJobs, APauseStopsTheRunAndKeepsItsParts) {
  Stand yt("wait");
  VideoProgram program;
  write_list(program.data,
             {video_row(1, "https://example.com/watch?v=1", program.out / "clip.mp4", "b")});
  program.start(yt.dir.path());
  EXPECT_EQ(cli(program.data, {"start", "1"}).status, 0);
  ASSERT_TRUE(program.listed(
      1, [](const Json& d) { return d["status"] == "Downloading" && d["downloaded"] == 4; }));
  EXPECT_EQ(cli(program.data, {"pause", "1"}).status, 0);
  ASSERT_TRUE(program.listed(1, [](const Json& d) { return d["status"] == "Stopped"; }));
  const std::string pid = jvr_test::read_file(yt.dir / "pid");
  const fs::path proc = "/proc/" + pid.substr(0, pid.find('\n'));
  const auto end = std::chrono::steady_clock::now() + kGenerous;
  while (fs::exists(proc) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(fs::exists(proc)) << "yt-dlp is ended with the pause";
  EXPECT_TRUE(fs::exists(program.out / "clip.mp4.part"));
}

}  // namespace
