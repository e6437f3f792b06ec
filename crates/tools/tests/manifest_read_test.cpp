// The HLS master playlist reader against local servers: media made by ffmpeg, and scripted
// playlists for what it must refuse.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/manifest/read.hpp"
#include "jvr_tools/resolve/menu.hpp"

namespace jvr_tools::manifest {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// An HLS video of three heights with sound beside each, made by ffmpeg into `dir`.
void make_hls(const fs::path& dir) {
  // One test picture is split into 1080, 720 and 360 lines, and the one tone is mapped three times
  // so that each variant has its own sound. The variant's number replaces %v, which gives
  // v0/index.m3u8 to v2/index.m3u8. The tallest comes first in the master, the reverse of the
  // order the reader gives.
  const std::string command =
      "cd '" + dir.string() +
      "' && ffmpeg -loglevel error -y -f lavfi -i testsrc=size=1920x1080:rate=10:duration=3"
      " -f lavfi -i sine=frequency=440:duration=3"
      " -filter_complex '[0:v]split=3[a][b][c];[b]scale=1280:720[b2];[c]scale=640:360[c2]'"
      " -map '[a]' -map '[b2]' -map '[c2]' -map 1:a -map 1:a -map 1:a"
      " -c:v libx264 -preset ultrafast -c:a aac"
      " -b:v:0 2000k -b:v:1 1000k -b:v:2 400k -b:a 96k"
      " -f hls -hls_time 1 -hls_playlist_type vod -master_pl_name master.m3u8"
      " -var_stream_map 'v:0,a:0 v:1,a:1 v:2,a:2' -hls_segment_filename 'v%v/s%d.ts'"
      " 'v%v/index.m3u8'";
  // A failed ASSERT leaves only this function, not the test that called it. The test then goes on
  // and fails at its own checks.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Serves the files of a folder under /hls/.
void serve_folder(jvr_test::HttpServer& server, const fs::path& dir) {
  // The folder is copied into the handler, which is called long after this function has returned.
  server.on_prefix("/hls/", [dir](const jvr_test::HttpRequest& request) {
    // Cuts off the five characters of "/hls/", so "/hls/v0/index.m3u8" becomes "v0/index.m3u8".
    // The rest must not begin with a slash, or joining it to the folder would replace the folder.
    const auto path = dir / request.path().substr(5);
    if (!fs::is_regular_file(path)) return jvr_test::HttpResponse::text(404, "");
    jvr_test::HttpResponse answer;
    answer.body = slurp(path);
    answer.headers.set("Content-Type", path.extension() == ".m3u8" ? "application/vnd.apple.mpegurl"
                                                                   : "video/mp2t");
    return answer;
  });
}

struct Reader {
  jvr_engine::rt::Runtime runtime{2};
  proc::FromBrowser context;
  jvr_engine::download::Options options;

  // Blocks until the reader is done. An empty result is its one way of refusing, so tests set the
  // context beforehand and then look only at whether there is a value.
  std::optional<resolve::Video> read(const std::string& address) {
    return runtime.block_on(manifest::read(address, context, options));
  }
};

TEST(MasterPlaylist, FfmpegsVideoBehindThreeRedirectsWorstFirst) {
  jvr_test::TempDir dir;
  make_hls(dir.path());
  jvr_test::HttpServer server;
  serve_folder(server, dir.path());
  server.on("/start.m3u8", jvr_test::HttpResponse::redirect(301, "/b"));
  server.on("/b", jvr_test::HttpResponse::redirect(307, server.url("/c")));
  // A relative target, resolved against /c, so it leads to /hls/master.m3u8. The three redirects
  // cover a path, a full address and a relative name.
  server.on("/c", jvr_test::HttpResponse::redirect(308, "hls/master.m3u8"));

  Reader reader;
  // The blanks around the cookie are there on purpose: the requests must carry it trimmed, as
  // "a=1".
  reader.context.cookie_header = " a=1 ";
  const auto video = reader.read(server.url("/start.m3u8"));
  ASSERT_TRUE(video.has_value());
  // Taken from the address the redirects end at, not from the "start" that was asked for.
  EXPECT_EQ(video->title, "master");
  EXPECT_EQ(video->duration, 3.0);
  ASSERT_EQ(video->formats.size(), 3U);
  EXPECT_EQ(video->formats[0].height, 360U);
  EXPECT_EQ(video->formats[1].height, 720U);
  EXPECT_EQ(video->formats[2].height, 1080U);
  for (const auto& f : video->formats) {
    // The size is marked as approximate because it is worked out from the rate and the duration,
    // not from the files.
    EXPECT_TRUE(f.has_video && f.has_audio && f.m3u8 && f.approx);
    EXPECT_EQ(f.ext, "mp4");
    ASSERT_TRUE(f.size.has_value());
  }
  // The menu turns the order round and puts the best first. It may hold more rows than the three
  // heights.
  const auto menu = resolve::choices(*video, true);
  ASSERT_GE(menu.size(), 3U);
  EXPECT_EQ(menu[0].label, "1080p");
  EXPECT_EQ(menu[2].label, "360p");
  // Every request stayed on the address's origin, so each carried the page's cookie.
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.headers.get("cookie"), "a=1") << request.target;
  }
}

// A master with two variants whose frame rates are given, and their one media playlist.
struct Scripted {
  Scripted() = default;
  explicit Scripted(const jvr_test::HttpServer::Options& options) : server(options) {}
  jvr_test::HttpServer server;
  // Only v1.m3u8 is ever served. That the unchanged script can be read shows that one media
  // playlist is enough to learn the duration.
  std::string master =
      "#EXTM3U\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=1280x720,FRAME-RATE=30,"
      "CODECS=\"avc1.4d401f,mp4a.40.2\"\nv1.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=640x360,"
      "CODECS=\"avc1.4d401e,mp4a.40.2\"\nv2.m3u8\n";
  std::string media =
      "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:2.5,\na.ts\n#EXTINF:2.9,\nb.ts\n"
      "#EXT-X-ENDLIST\n";
  std::string content_type = "application/vnd.apple.mpegurl";
  int master_status = 200;

  // Copies the fields into the server's answers, so a change made after this call has no effect.
  void serve() {
    jvr_test::HttpResponse m = jvr_test::HttpResponse::text(master_status, master);
    m.headers.set("Content-Type", content_type);
    server.on("/p/master.m3u8", m);
    jvr_test::HttpResponse v = jvr_test::HttpResponse::text(200, media);
    v.headers.set("Content-Type", "application/vnd.apple.mpegurl");
    server.on("/p/v1.m3u8", v);
  }
};

TEST(MasterPlaylist, GivesNothingForWhatItDoesNotReadExactly) {
  struct Case {
    const char* name;
    // A plain function pointer, which works because none of the lambdas captures anything.
    void (*change)(Scripted&);
    bool read;
  };
  // Each case changes one thing in a script that is otherwise readable, so the outcome can be put
  // down to that change.
  const Case cases[] = {
      {"as made", [](Scripted&) {}, true},
      {"utf-8 in capitals",
       [](Scripted& s) { s.content_type = "application/x-mpegurl; charset=UTF-8"; }, true},
      {"latin-1", [](Scripted& s) { s.content_type = "audio/mpegurl; charset=ISO-8859-1"; }, false},
      {"not modified", [](Scripted& s) { s.master_status = 304; }, false},
      {"live", [](Scripted& s) { s.media.erase(s.media.find("#EXT-X-ENDLIST")); }, false},
      {"negative duration", [](Scripted& s) { s.media.replace(s.media.find("2.5"), 3, "-1"); },
       false},
      {"byte-order mark", [](Scripted& s) { s.master = "\xEF\xBB\xBF" + s.master; }, false},
      {"a web page", [](Scripted& s) { s.master += "#<meta charset=utf-8>\n"; }, false},
      {"protected",
       [](Scripted& s) { s.media.insert(0, "#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n"); }, false},
      {"video without a height",
       [](Scripted& s) { s.master.replace(s.master.find("RESOLUTION=640x360,"), 19, ""); }, false},
      {"no bandwidth",
       [](Scripted& s) { s.master.replace(s.master.find("BANDWIDTH=400000"), 16, "BANDWIDTH=0"); },
       false},
      {"30 and 60 fps at one height and rate",
       [](Scripted& s) {
         // Has the same height and bandwidth as the first variant and differs in the frame rate
         // alone, 60 against 30.
         s.master +=
             "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=1280x720,FRAME-RATE=60,"
             "CODECS=\"avc1.4d401f,mp4a.40.2\"\nv3.m3u8\n";
       },
       false},
      {"59.94 and 60 fps are one",
       [](Scripted& s) {
         // 59.94 rounds to 60, so the two variants no longer differ in frame rate and the master
         // is read.
         s.master.replace(s.master.find("FRAME-RATE=30"), 13, "FRAME-RATE=59.94");
         s.master +=
             "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=1280x720,FRAME-RATE=60,"
             "CODECS=\"avc1.4d401f,mp4a.40.2\"\nv3.m3u8\n";
       },
       true},
      {"a stream elsewhere",
       [](Scripted& s) { s.master += "#EXT-X-STREAM-INF:BANDWIDTH=1\nhttp://other.test/x.m3u8\n"; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted s;
    // Must come before serve(), which takes the texts as they are at that moment.
    c.change(s);
    s.serve();
    Reader reader;
    const auto video = reader.read(s.server.url("/p/master.m3u8"));
    ASSERT_EQ(video.has_value(), c.read);
    if (!video) continue;
    // Durations 2.5 and 2.9 make five whole seconds.
    EXPECT_EQ(video->duration, 5.0);
    EXPECT_EQ(video->formats.front().height, 360U);
    // 400 kilobits a second are 400 * 125 = 50000 bytes, so five seconds make 250000. The rate is
    // that of the 360 line variant, which comes first although it is listed second.
    EXPECT_EQ(video->formats.front().size, 125U * 5 * 400);
  }

  // Addresses the reader would have to normalise, or that name no playlist, ask nothing.
  Scripted s;
  // The playlist is in place and readable, so a refusal can only come from how the address is
  // written.
  s.serve();
  Reader reader;
  for (const std::string& address :
       {s.server.url("/p/MASTER.M3U8"), s.server.url("/p/master?x=.m3u8"),
        "HTTP://127.0.0.1:" + std::to_string(s.server.port()) + "/p/master.m3u8"}) {
    EXPECT_FALSE(reader.read(address).has_value()) << address;
  }
  // The addresses are judged by their text alone, before any request is sent.
  EXPECT_EQ(s.server.request_count(), 0U);
}

TEST(MasterPlaylist, RenditionsNamesAndSubtitles) {
  Scripted s;
  // The audio rendition uses v1.m3u8, the one media playlist that serve() offers. The variants'
  // and the subtitles' own playlists are not served, so reading must do without them.
  s.master =
      "#EXTM3U\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"English\",LANGUAGE=\"en\",URI=\"v1.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"s\",NAME=\"F\",LANGUAGE=\"fr\",URI=\"f.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"s\",NAME=\"F2\",LANGUAGE=\"fr\",URI=\"g.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"s\",NAME=\"U\",URI=\"u.m3u8\"\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=1280x720,CODECS=\"avc1.4d401f,mp4a.40.2\","
      "AUDIO=\"aud\",NAME=\"webm\"\nv720.m3u8\n"
      "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=300000,BANDWIDTH=400000,RESOLUTION=640x360,"
      "CODECS=\"avc1.4d401e,mp4a.40.2\",AUDIO=\"aud\",NAME=\"same\"\nv360.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=426x240,CODECS=\"avc1.4d401e,mp4a.40.2\","
      "AUDIO=\"aud\",NAME=\"same\"\nv240.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=200000,RESOLUTION=256x144,CODECS=\"avc1.4d401e\",NAME=\"mp4\""
      "\nv144.m3u8\n";
  s.serve();
  Reader reader;
  const auto video = reader.read(s.server.url("/p/master.m3u8"));
  ASSERT_TRUE(video.has_value());
  std::vector<std::string> ids;
  for (const auto& f : video->formats)
    ids.push_back(f.format_id);
  // The rendition comes first, its id joined from group and name. The name given twice gets a
  // number, and "webm" gets an "f" in front while "mp4" stays as it is.
  EXPECT_EQ(ids, (std::vector<std::string>{"aud-English", "mp4", "same-0", "same-1", "fwebm"}));
  EXPECT_FALSE(video->formats[0].has_video);
  // A rendition has no bandwidth of its own in the master, so no size can be worked out.
  EXPECT_EQ(video->formats[0].size, std::nullopt);
  // The sound of these comes from the rendition beside them.
  EXPECT_FALSE(video->formats[4].has_audio);
  EXPECT_EQ(video->formats[4].acodec, "none");
  EXPECT_EQ(video->formats[3].tbr, 300.0);  // the average bandwidth
  // Two French tracks become one entry, and the track without a language is filed under "und".
  EXPECT_EQ(video->subtitles, (std::vector<resolve::Track>{{"fr", "fr"}, {"und", "und"}}));
}

TEST(MasterPlaylist, ThePagesCookieRefererAndOriginStayWithItsOrigin) {
  // Another host of this computer.
  Scripted s(jvr_test::HttpServer::Options{.second_loopback = true});
  s.serve();
  jvr_test::HttpServer first;
  first.on("/go.m3u8", jvr_test::HttpResponse::redirect(302, s.server.url("/p/master.m3u8")));
  Reader reader;
  reader.context.cookie_header = "a=1";
  reader.context.referrer = "https://page.test/watch";
  reader.context.origin = "https://page.test";
  // The redirect must still be followed and the playlist read. Only the page's own headers are
  // left behind.
  ASSERT_TRUE(reader.read(first.url("/go.m3u8")).has_value());
  const auto asked = first.requests();
  ASSERT_EQ(asked.size(), 1U);
  EXPECT_EQ(asked[0].headers.get("cookie"), "a=1");
  EXPECT_EQ(asked[0].headers.get("referer"), "https://page.test/watch");
  EXPECT_EQ(asked[0].headers.get("origin"), "https://page.test");
  const auto elsewhere = s.server.requests();
  ASSERT_EQ(elsewhere.size(), 2U);  // the master and its media playlist
  EXPECT_TRUE(elsewhere[0].headers.get("host").value_or("").starts_with("127.0.0.2:"));
  // Covers the media playlist as well as the master: its address comes from the redirected master,
  // so it belongs to the other origin too.
  for (const auto& request : elsewhere) {
    EXPECT_FALSE(request.headers.has("cookie")) << request.target;
    EXPECT_FALSE(request.headers.has("referer")) << request.target;
    EXPECT_FALSE(request.headers.has("origin")) << request.target;
  }
}

}  // namespace
}  // namespace jvr_tools::manifest
