// `video-get` against Debian's yt-dlp and hostile sites on 127.0.0.1: records and piece lists past
// the bounds are refused with a sentence that names the bound and nothing is left on disk, a
// live stream is not saved as a finished one, and a quality the file lacks falls back once.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "headless_run.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/media.hpp"

namespace {

namespace fs = std::filesystem;
using namespace headless_run;
using Json = nlohmann::json;

struct GetRun {
  std::optional<int> status;
  std::string out;  // standard output and error together
};

// The console's `video-get` with its own data folder, home and download folder.
struct Console {
  jvr_test::TempDir tmp;
  fs::path data = tmp / "data";
  fs::path out = tmp / "out";

  Console() { fs::create_directories(out); }

  GetRun get(const std::vector<std::string>& args) const {
    std::map<std::string, std::string> env{{"JVR_DATA_DIR", data.string()}};
    home_beside(data, env);
    std::vector<std::string> shell{
        "-c", "exec \"$0\" \"$@\" 2>&1", JVR_CLI_LAUNCHER, "video-get", "-o", out.string()};
    shell.insert(shell.end(), args.begin(), args.end());
    jvr_test::Child child("/bin/sh", shell, clean_env(env));
    GetRun ran;
    ran.out = child.read_all(kGenerous);
    ran.status = child.wait(kGenerous);
    return ran;
  }

  std::vector<std::string> left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out))
      names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
  }
};

jvr_test::HttpResponse typed(std::string body, const std::string& type) {
  auto answer = jvr_test::HttpResponse::text(200, std::move(body));
  answer.headers.set("Content-Type", type);
  return answer;
}

// A DASH presentation of `seconds` in one-second pieces of three qualities.
std::string presentation(std::uint64_t seconds) {
  const std::string pieces =
      "<SegmentTemplate timescale=\"1\" duration=\"1\" initialization=\"init-$RepresentationID$."
      "mp4\" media=\"seg-$RepresentationID$-$Number$.m4s\" startNumber=\"1\"/>";
  return "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
         "mediaPresentationDuration=\"PT" +
         std::to_string(seconds) +
         "S\" minBufferTime=\"PT2S\" profiles=\"urn:mpeg:dash:profile:isoff-live:2011\">"
         "<Period id=\"0\"><AdaptationSet mimeType=\"video/mp4\">" +
         pieces +
         "<Representation id=\"v1\" codecs=\"avc1.64001f\" width=\"1280\" height=\"720\" "
         "bandwidth=\"2000000\"/><Representation id=\"v2\" codecs=\"avc1.64001f\" width=\"640\" "
         "height=\"360\" bandwidth=\"800000\"/></AdaptationSet><AdaptationSet "
         "mimeType=\"audio/mp4\">" +
         pieces +
         "<Representation id=\"a1\" codecs=\"mp4a.40.2\" bandwidth=\"128000\"/></AdaptationSet>"
         "</Period></MPD>\n";
}

// The addresses whose record or piece list passes a bound: each run ends with the bound's
// sentence and leaves the download folder as it found it.
TEST(VideoGetBounds, WhatPassesABoundIsRefusedWithItsSentenceAndLeavesNothing) {
  std::string same = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
  for (int i = 0; i < 500'000; ++i)
    same += "#EXTINF:2,\nsegment-of-8-kb.ts\n";
  same += "#EXT-X-ENDLIST\n";
  jvr_test::HttpServer server;
  server.on("/billion.mpd", typed(presentation(1'000'000'000), "application/dash+xml"));
  server.on("/million.mpd", typed(presentation(1'000'000), "application/dash+xml"));
  server.on("/same.m3u8", typed(same, "application/vnd.apple.mpegurl"));
  server.on("/segment-of-8-kb.ts", typed(std::string(8192, '\x47'), "video/mp2t"));
  struct Case {
    const char* path;
    std::vector<std::string> sentences;  // one of them ends the run
  };
  const std::vector<Case> cases = {
      {"/billion.mpd",
       {"yt-dlp was stopped: it used more than 2048 MB",
        "yt-dlp was stopped: its answer is larger than 64 MB",
        "yt-dlp was stopped: it used more than 60 s of processor time"}},
      {"/million.mpd",
       {"yt-dlp was stopped: it used more than 2048 MB",
        "yt-dlp was stopped: its answer is larger than 64 MB"}},
      {"/same.m3u8",
       {"the stream is listed in more than 100000 pieces, the most one download takes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Console console;
    const GetRun ran = console.get({"-f", "bv*+ba/b", server.url(c.path)});
    EXPECT_EQ(ran.status, 1) << ran.out;
    EXPECT_TRUE(std::ranges::any_of(c.sentences, [&](const std::string& s) {
      return ran.out.find(s) != std::string::npos;
    })) << ran.out;
    EXPECT_EQ(console.left(), std::vector<std::string>{}) << ran.out;
  }
}

// A live playlist, growing by a 2-s piece every 2 s with no end in it, is not saved as the
// part listed when the job began: not by the engine, nor by yt-dlp where it fetches the stream
// itself to take its sound.
TEST(VideoGetBounds, ALiveStreamIsNotSavedAsTheListedPart) {
  if (std::system("command -v yt-dlp >/dev/null && command -v ffmpeg >/dev/null") != 0)
    GTEST_SKIP() << "needs yt-dlp and ffmpeg";
  jvr_test::TempDir media;
  ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=10:duration=2 -f "
                         "lavfi -i sine=frequency=440:duration=2 -c:v mpeg2video -c:a aac -f "
                         "mpegts '" +
                         (media / "piece.ts").string() + "'")
                            .c_str()),
            0);
  const std::string piece = jvr_test::read_file(media / "piece.ts");
  const auto began = std::chrono::steady_clock::now();
  jvr_test::HttpServer server;
  server.on("/live.m3u8", [began](const jvr_test::HttpRequest&) {
    const auto listed = 3 + std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::steady_clock::now() - began)
                                    .count() /
                                2;
    std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (long i = 0; i < listed; ++i)
      text += "#EXTINF:2.0,\npiece-" + std::to_string(i) + ".ts\n";
    return typed(text, "application/vnd.apple.mpegurl");
  });
  server.on_prefix("/piece-",
                   [piece](const jvr_test::HttpRequest&) { return typed(piece, "video/mp2t"); });
  for (const char* format : {"b", "mp3:128", "opus:"}) {
    SCOPED_TRACE(format);
    Console console;
    const GetRun ran = console.get({"-f", format, server.url("/live.m3u8")});
    EXPECT_EQ(ran.status, 1) << ran.out;
    EXPECT_NE(ran.out.find("the stream is live, still being recorded: only the part listed so "
                           "far could be saved, so it is not downloaded; try again once it has "
                           "ended"),
              std::string::npos)
        << ran.out;
    EXPECT_EQ(console.left(), std::vector<std::string>{}) << ran.out;
  }
}

// A file whose height yt-dlp cannot know lacks the chosen height: the job asks once for the
// nearest quality below it, says so in notes, and saves the file.
TEST(VideoGetBounds, AQualityTheFileLacksFallsBackOnceWithItsNote) {
  jvr_test::TempDir media;
  const fs::path clip = media / "first.mp4";
  ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v "
                         "mpeg4 '" +
                         clip.string() + "'")
                            .c_str()),
            0);
  jvr_test::HttpServer server;
  server.on("/first.mp4", [clip](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    file.body = jvr_test::Body::file(clip);
    file.content_type = "video/mp4";
    return jvr_test::file_response(file, request);
  });
  Console console;
  const GetRun ran = console.get({"--json", "-f", "b[height=720]", server.url("/first.mp4")});
  ASSERT_EQ(ran.status, 0) << ran.out;
  std::vector<std::string> notes;
  std::optional<std::string> saved;
  std::istringstream lines(ran.out);
  for (std::string line; std::getline(lines, line);) {
    const Json event = Json::parse(line, nullptr, false);
    if (!event.is_object()) continue;
    if (event.value("event", "") == "note") notes.push_back(event["text"]);
    if (event.value("event", "") == "done") saved = event["path"];
  }
  EXPECT_NE(std::ranges::find(notes,
                              "The chosen quality isn't offered by the servers this "
                              "computer can reach; downloading the nearest quality below it"),
            notes.end())
      << ran.out;
  // The site gave the quality no resolution: none is named, nor a placeholder for it.
  EXPECT_NE(std::ranges::find(notes, "Downloaded mp4 instead"), notes.end()) << ran.out;
  ASSERT_TRUE(saved) << ran.out;
  EXPECT_EQ(jvr_test::read_file(*saved), jvr_test::read_file(clip));
  EXPECT_EQ(console.left(), std::vector<std::string>{fs::path(*saved).filename().string()});
}

namespace kills {

namespace fs = std::filesystem;

bool eventually(const std::function<bool()>& holds) {
  const auto until = std::chrono::steady_clock::now() + kGenerous;
  while (std::chrono::steady_clock::now() < until) {
    if (holds()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// `video-get` run, killed as the program it starts once `cut` holds, and run again to its end.
struct Interrupted {
  const char* name;
  std::string address;
  std::string saved;  // the one file the folder holds at the end
  std::function<bool(const fs::path& out)> cut;
};

}  // namespace kills

// A run killed in each step it takes is continued by the same `video-get` into the first name,
// and nothing else is left beside the one file.
TEST(VideoGetBounds, ARunKilledInAnyStepIsContinuedIntoTheSameName) {
  using namespace kills;
  jvr_test::TempDir media;
  const fs::path big = media / "big.mp4";
  ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i testsrc=size=640x480:rate=25:duration=30 "
                         "-c:v mpeg4 -q:v 1 '" +
                         big.string() + "'")
                            .c_str()),
            0);
  const fs::path hls = media / "hls";
  ASSERT_TRUE(jvr_test::make_hls(hls));
  std::atomic<bool> slow{true};
  jvr_test::HttpServer server;
  server.on("/big.mp4", [&](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    file.body = jvr_test::Body::file(big);
    file.content_type = "video/mp4";
    if (slow) file.delivery.bytes_per_second = 16 * 1024;
    return jvr_test::file_response(file, request);
  });
  server.on_prefix("/hls/", [&](const jvr_test::HttpRequest& request) {
    const fs::path file = hls / fs::path(request.path()).filename();
    auto answer = typed(jvr_test::read_file(file),
                        file.extension() == ".ts" ? "video/mp2t" : "application/vnd.apple.mpegurl");
    if (slow && file.extension() == ".ts") answer.delivery.delay = std::chrono::milliseconds(400);
    return answer;
  });
  const auto has = [](const fs::path& out, std::string_view ending) {
    for (const auto& entry : fs::directory_iterator(out))
      if (entry.path().filename().string().ends_with(ending)) return true;
    return false;
  };
  const std::vector<Interrupted> cases = {
      {"before the first save", server.url("/big.mp4"), "big.mp4",
       [&](const fs::path& out) { return has(out, ".jvr.part") && !has(out, ".jvr.json"); }},
      {"after a save", server.url("/big.mp4"), "big.mp4",
       [&](const fs::path& out) { return has(out, ".jvr.json"); }},
      {"among the pieces", server.url("/hls/index.m3u8"), "index.mp4",
       [&](const fs::path& out) {
         for (const auto& entry : fs::directory_iterator(out))
           if (entry.is_directory() &&
               std::distance(fs::directory_iterator(entry.path()), fs::directory_iterator()) > 8)
             return true;
         return false;
       }},
      // The pieces are being written into one file, or that file still holds the transport
      // stream yt-dlp has yet to make the video of.
      {"during the join", server.url("/hls/index.m3u8"), "index.mp4",
       [&](const fs::path& out) {
         if (has(out, ".mp4.jvr.part")) return true;
         return jvr_test::read_or_empty(out / "index.mp4").starts_with('\x47');
       }},
  };
  for (const Interrupted& c : cases) {
    SCOPED_TRACE(c.name);
    slow = true;
    Console console;
    std::map<std::string, std::string> env{{"JVR_DATA_DIR", console.data.string()}};
    home_beside(console.data, env);
    jvr_test::Child first("/bin/sh",
                          {"-c", "exec \"$0\" \"$@\" 2>&1", JVR_CLI_LAUNCHER, "video-get", "-o",
                           console.out.string(), c.address},
                          clean_env(env));
    ASSERT_TRUE(eventually([&] { return c.cut(console.out); }));
    // The program the launcher started, and with it the helpers that die with it.
    const std::string id = std::to_string(first.pid());
    std::istringstream children(jvr_test::read_file("/proc/" + id + "/task/" + id + "/children"));
    pid_t program = 0;
    ASSERT_TRUE(children >> program);
    ASSERT_EQ(::kill(program, SIGKILL), 0);
    first.read_all(kGenerous);
    first.wait(kGenerous);
    slow = false;
    const GetRun again = console.get({c.address});
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(console.left(), std::vector<std::string>{c.saved}) << again.out;
    if (c.saved == "big.mp4") {
      EXPECT_EQ(jvr_test::read_file(console.out / c.saved), jvr_test::read_file(big));
    } else {
      EXPECT_EQ(jvr_test::decoded_frames(console.out / c.saved),
                jvr_test::decoded_frames(hls / "index.m3u8"));
    }
  }
}

}  // namespace
