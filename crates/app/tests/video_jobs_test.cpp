// Video rows in the real program, headless: yt-dlp on media that ffmpeg made and a server on
// 127.0.0.1 serves, and a scripted yt-dlp first on PATH for the argument lists, the refusals
// before any run and a pause in the middle of one.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "helper_jobs.hpp"
#include "skerrydownloadmanager/playlistdlg/view.hpp"

namespace {

using namespace helper_jobs;
// Named here too, so that a batch neighbour's own `logged` does not hide it.
using helper_jobs::logged;

// The row asks for `mp3:192` of a video, so the name has to change from `50% off.mp4` to `50%
// off.mp3`, and the path in the listing has to follow. The percent sign and the space test the
// name on its way through a URL, a yt-dlp output template and the disk.
TEST(VideoJobs, ASoundTrackIsSavedAsMp3UnderItsOwnName) {
  VideoProgram program;
  const fs::path clip = program.tmp / "clip.mp4";
  shell_out(
      "ffmpeg -v error -f lavfi -i sine=frequency=440:duration=2 -f lavfi -i "
      "testsrc=size=160x120:rate=10:duration=2 -c:v mpeg4 -c:a aac -shortest '" +
      clip.string() + "'");
  ASSERT_TRUE(fs::exists(clip));
  jvr_test::HttpServer server;
  // In the address `%25` stands for a percent sign and `%20` for a space, so this path is the
  // encoded form of `/50% off.mp4`, the same name as the row's target.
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
  // Waiting for Error as well as Complete lets a failed job end the wait at once; the assertion
  // below then prints the row with its status.
  const auto done = program.listed(
      1, [](const Json& d) { return d["status"] == "Complete" || d["status"] == "Error"; });
  ASSERT_TRUE(done);
  ASSERT_EQ((*done)["status"], "Complete") << done->dump();
  const fs::path mp3 = program.out / "50% off.mp3";
  EXPECT_EQ((*done)["path"], mp3.string());
  // A literal percent sign is written `%%` in a yt-dlp output template. This name would appear if
  // the escaped form were used as a file name without being turned back.
  EXPECT_FALSE(fs::exists(program.out / "50%% off.mp3"));
  EXPECT_EQ(shell_out("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of "
                      "default=nw=1:nk=1 '" +
                      mp3.string() + "'"),
            "mp3\n");
  // The log is read from the saved list, not from the command line's listing, so the test first
  // waits until that list holds a completed row.
  const auto list =
      program.saved([](const model::Item& r) { return r.status == model::Status::Complete; });
  ASSERT_TRUE(list);
  EXPECT_TRUE(logged(list->items[0], "Started with yt-dlp system (mp3:192)"));
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(program.out))
    left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"50% off.mp3"}) << "yt-dlp's leftovers are removed";
}

// Every file of a folder, served as it is.
void serve_folder(jvr_test::HttpServer& server, const fs::path& folder, const std::string& at) {
  // Handlers are registered for the files present at the time of the call, so ffmpeg must have
  // finished before it. Names are appended to `at` directly, which therefore has to end in a
  // slash: `/dash/` and `manifest.mpd` give `/dash/manifest.mpd`.
  for (const auto& entry : fs::directory_iterator(folder)) {
    const fs::path file = entry.path();
    // The handler runs long after the loop has moved on, so it holds its own copy of the path; a
    // reference to `file` would dangle.
    server.on(at + file.filename().string(), [file](const jvr_test::HttpRequest& request) {
      jvr_test::FileResource resource;
      resource.body = jvr_test::Body::file(file);
      const fs::path ext = file.extension();
      // DASH pieces end in `.m4s` and take the last branch, `video/mp4`.
      resource.content_type = ext == ".mpd"    ? "application/dash+xml"
                              : ext == ".m3u8" ? "application/vnd.apple.mpegurl"
                              : ext == ".ts"   ? "video/mp2t"
                                               : "video/mp4";
      return jvr_test::file_response(resource, request);
    });
  }
}

// A directory is iterated in no specified order, so the names are sorted to let callers compare
// them with a fixed list. Subfolders are listed too, so a leftover folder of pieces would also
// show.
std::vector<fs::path> names_in(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(folder))
    out.push_back(entry.path().filename());
  std::ranges::sort(out);
  return out;
}

// yt-dlp reads the manifest, the engine fetches the pieces of both streams, and the two results
// become one mp4. The division of work is proved from the User-Agent headers the server saw.
TEST(VideoJobs, ADashVideoIsFetchedByTheEngineAndMergedIntoOneFile) {
  VideoProgram program;
  const fs::path dash = program.tmp / "dash";
  fs::create_directories(dash);
  // At 10 frames a second, `-g 10` with scene cuts off puts a key frame at each full second, so
  // the 3 s of picture can be cut exactly into 1 s segments. The piece counts checked below depend
  // on these numbers.
  shell_out("cd '" + dash.string() +
            "' && ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=10:duration=3 -f lavfi "
            "-i sine=frequency=440:duration=3 -c:v libx264 -preset ultrafast -g 10 -keyint_min 10 "
            "-sc_threshold 0 -c:a aac -shortest -map 0:v -map 1:a -f dash -seg_duration 1 "
            "manifest.mpd");
  // Ends the test here if ffmpeg made no pieces, before a missing file can look like a failed
  // download.
  ASSERT_TRUE(fs::exists(dash / "init-stream0.m4s"));
  jvr_test::HttpServer server;
  serve_folder(server, dash, "/dash/");
  write_list(program.data, {video_row(1, server.url("/dash/manifest.mpd"), program.out / "dash.mp4",
                                      "bv*+ba/b")});
  program.start();
  EXPECT_EQ(cli(program.data, {"start", "1"}).status, 0);
  const auto done = program.listed(
      1, [](const Json& d) { return d["status"] == "Complete" || d["status"] == "Error"; });
  ASSERT_TRUE(done);
  ASSERT_EQ((*done)["status"], "Complete") << done->dump();
  const fs::path mp4 = program.out / "dash.mp4";
  // ffprobe prints a line per stream in the order of the container, so this checks that there are
  // exactly two streams and that the picture comes first.
  EXPECT_EQ(shell_out("ffprobe -v error -show_entries stream=codec_type -of default=nw=1:nk=1 '" +
                      mp4.string() + "'"),
            "video\naudio\n");
  EXPECT_EQ(names_in(program.out), std::vector<fs::path>{"dash.mp4"})
      << "no stream, part, resume or fragment file is left";

  // The manifest's agent has to be known before the pieces can be compared with it, hence two
  // passes over the requests. The set counts a piece once even if it was asked for again.
  std::optional<std::string> ytdlp_agent;
  std::set<std::string> pieces;
  for (const auto& request : server.requests()) {
    const std::string agent = request.headers.get("User-Agent").value_or("");
    if (request.path() == "/dash/manifest.mpd") {
      ytdlp_agent = agent;
    } else {
      pieces.insert(request.path());
    }
  }
  ASSERT_TRUE(ytdlp_agent);
  // Two streams, each with one init file and three 1 s segments: 2 × (1 + 3) = 8. The log line
  // checked at the end counts the 4 of one stream.
  EXPECT_EQ(pieces.size(), 8u);
  for (const auto& request : server.requests()) {
    if (request.path() == "/dash/manifest.mpd") continue;
    // A piece that carried the manifest's agent would have been fetched by yt-dlp itself.
    EXPECT_NE(request.headers.get("User-Agent").value_or(""), *ytdlp_agent) << request.path();
  }
  const auto list =
      program.saved([](const model::Item& r) { return r.status == model::Status::Complete; });
  ASSERT_TRUE(list);
  EXPECT_TRUE(logged(list->items[0], "Format 0: 4 pieces joined into"));
}

// The playlist window's default quality on a clip whose format has no height: both of its
// forms (with and without ffmpeg to merge) fetch it.
TEST(VideoJobs, ThePlaylistWindowsDefaultQualityTakesAFormatWithoutAHeight) {
  // Both rows use the same clip and differ in the format string, which is taken from the window's
  // own table so that the test follows any change to it.
  VideoProgram program;
  const fs::path clip = program.tmp / "clip.mp4";
  shell_out(
      "ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=10:duration=2 -f lavfi -i "
      "sine=frequency=440:duration=2 -c:v libx264 -preset ultrafast -c:a aac -shortest '" +
      clip.string() + "'");
  jvr_test::HttpServer server;
  server.on("/clip.mp4", [&](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    file.body = jvr_test::Body::file(clip);
    file.content_type = "video/mp4";
    return jvr_test::file_response(file, request);
  });
  std::vector<model::Item> rows;
  for (const bool merge : {true, false}) {
    const auto picks = skerrydownloadmanager::playlistdlg::picks(merge);
    // The lookup goes by the label the user sees. The iterator points into `picks`, so the format
    // has to be copied into the row before this pass of the loop ends.
    const auto pick = std::ranges::find(picks, std::string("Up to 1080p"),
                                        &skerrydownloadmanager::playlistdlg::Pick::label);
    ASSERT_NE(pick, picks.end());
    // The size is read before the row is added, so the ids are 1 and 2 and the files `clip1.mp4`
    // and `clip2.mp4`; two rows with one target would get in each other's way.
    rows.push_back(video_row(rows.size() + 1, server.url("/clip.mp4"),
                             program.out / ("clip" + std::to_string(rows.size() + 1) + ".mp4"),
                             pick->format));
  }
  write_list(program.data, rows);
  program.start();
  // Ids count from 1 and the vector from 0. Each row is started after the one before has ended, so
  // a failure belongs to the format named in the trace.
  for (std::uint64_t id = 1; id <= rows.size(); ++id) {
    SCOPED_TRACE(rows[id - 1].video->selector);
    EXPECT_EQ(cli(program.data, {"start", std::to_string(id)}).status, 0);
    const auto done = program.listed(
        id, [](const Json& d) { return d["status"] == "Complete" || d["status"] == "Error"; });
    ASSERT_TRUE(done);
    EXPECT_EQ((*done)["status"], "Complete") << done->dump();
  }
}

// The engine joins an HLS stream's pieces as they came: the row names the file that holds them.
TEST(VideoJobs, AnHlsVideoIsNamedForTheFileOnDisk) {
  VideoProgram program;
  const fs::path hls = program.tmp / "hls";
  fs::create_directories(hls);
  shell_out("cd '" + hls.string() +
            "' && ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=10:duration=4 -f lavfi "
            "-i sine=frequency=440:duration=4 -c:v libx264 -preset ultrafast -g 10 -c:a aac "
            "-shortest -f hls -hls_time 1 -hls_playlist_type vod master.m3u8");
  ASSERT_TRUE(fs::exists(hls / "master.m3u8"));
  jvr_test::HttpServer server;
  serve_folder(server, hls, "/hls/");
  write_list(program.data,
             {video_row(1, server.url("/hls/master.m3u8"), program.out / "master.mp4", "b")});
  program.start();
  EXPECT_EQ(cli(program.data, {"start", "1"}).status, 0);
  const auto done = program.listed(
      1, [](const Json& d) { return d["status"] == "Complete" || d["status"] == "Error"; });
  ASSERT_TRUE(done);
  ASSERT_EQ((*done)["status"], "Complete") << done->dump();
  // The extension is left open on purpose: the row asked for `master.mp4`, but what counts is that
  // listing, saved row and log agree with whatever single file is there.
  const std::vector<fs::path> saved = names_in(program.out);
  ASSERT_EQ(saved.size(), 1u);
  const fs::path on_disk = program.out / saved.front();
  EXPECT_EQ((*done)["path"], on_disk.string());
  const auto list =
      program.saved([](const model::Item& r) { return r.status == model::Status::Complete; });
  ASSERT_TRUE(list);
  EXPECT_EQ(list->items[0].dest, on_disk);
  // The last file the log names is the one there.
  std::string named;
  // Later matches overwrite earlier ones, so after the loop `named` holds the text behind the last
  // mention of a file, whether it was joined or saved.
  for (const auto& line : list->items[0].log) {
    const std::string text(line.text);
    for (const std::string_view said : {" joined into ", "Saved as "}) {
      const auto at = text.find(said);
      if (at != std::string::npos) named = text.substr(at + said.size());
    }
  }
  // A log line may go on after the path. The space in the comparison keeps a longer name that
  // merely begins with the path, such as one with a further suffix, from passing.
  EXPECT_TRUE(named.starts_with(on_disk.string() + " ") || named == on_disk.string()) << named;
}

// 200 MiB. A single response at the 4 MiB a second set below would take 50 s, which leaves time to
// pause a download that is well under way.
constexpr std::uint64_t kBig = 200ull << 20;

// The byte ranges asked for after the given request; yt-dlp's look-ups ask for no range.
std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_after(
    const jvr_test::HttpServer& server, std::size_t from) {
  // `from` is an index into the server's request log: a caller notes the log's size before a run
  // and gets the ranges of that run alone. Look-ups without a Range header, other paths and
  // methods other than GET are skipped.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  const auto all = server.requests();
  for (std::size_t i = from; i < all.size(); ++i) {
    const auto asked = all[i].headers.get("Range");
    if (all[i].path() != "/big.mp4" || all[i].method != "GET" || !asked) continue;
    const std::string& range = *asked;
    const auto dash = range.find('-');
    // The first 6 characters are `bytes=`. For `bytes=1048576-2097151` the dash is at 13, so 7
    // digits give the start and the rest the inclusive end. An open range such as `bytes=1048576-`
    // runs to the last byte, `kBig - 1`. A range without a start would make `stoull` throw.
    const std::uint64_t start = std::stoull(range.substr(6, dash - 6));
    const std::string end = range.substr(dash + 1);
    out.emplace_back(start, end.empty() ? kBig - 1 : std::stoull(end));
  }
  return out;
}

// Compares the file with the served pattern in 1 MiB chunks, so that 200 MiB need not be held in
// memory.
bool whole_pattern(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string chunk(1 << 20, '\0');
  std::uint64_t at = 0;
  // A short last read sets the stream's fail state but still delivers bytes, which `gcount`
  // reports; without that second test the tail would go unchecked.
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    const auto got = static_cast<std::uint64_t>(in.gcount());
    if (std::string_view(chunk).substr(0, got) != jvr_test::pattern_bytes(at, got)) return false;
    at += got;
  }
  // A file that is cut off matches the pattern as far as it goes, and one that cannot be opened
  // yields no bytes at all; the length rejects both.
  return at == kBig;
}

// Three rows for the same address each meet a different state on disk: a partial file with its
// record, a partial file with a record that cannot be used, and a partial file with no record.
TEST(VideoJobs, ADirectStreamGoesOnAfterAPauseAndStartsAgainWhenItsRecordsDoNotFit) {
  VideoProgram program;
  jvr_test::HttpServer server;
  server.on("/big.mp4", [](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    file.body = jvr_test::Body::pattern(kBig);
    file.content_type = "video/mp4";
    // The throttle keeps the download running long enough for the pause to land in the middle.
    file.delivery.bytes_per_second = 4 << 20;
    return jvr_test::file_response(file, request);
  });
  const auto file = [&](int id) { return program.out / ("big" + std::to_string(id) + ".mp4"); };
  write_list(program.data, {video_row(1, server.url("/big.mp4"), file(1), "b"),
                            video_row(2, server.url("/big.mp4"), file(2), "b"),
                            video_row(3, server.url("/big.mp4"), file(3), "b")});
  program.start();
  // Returns once the row is stopped with more than `bytes` downloaded and its resume record is on
  // disk. The record matters to the second case, which overwrites it.
  auto paused_at = [&](int id, std::uint64_t bytes) {
    EXPECT_EQ(cli(program.data, {"start", std::to_string(id)}).status, 0);
    EXPECT_TRUE(program.listed(id, [&](const Json& d) {
      return d["status"] == "Downloading" && d["downloaded"].get<std::uint64_t>() > bytes;
    }));
    EXPECT_EQ(cli(program.data, {"pause", std::to_string(id)}).status, 0);
    EXPECT_TRUE(program.listed(id, [](const Json& d) { return d["status"] == "Stopped"; }));
    EXPECT_TRUE(appears(program.out / ("big" + std::to_string(id) + ".mp4.jvr.json")));
  };
  auto completes = [&](int id) {
    EXPECT_EQ(cli(program.data, {"start", std::to_string(id)}).status, 0);
    const auto done = program.listed(
        id, [](const Json& d) { return d["status"] == "Complete" || d["status"] == "Error"; });
    return done && (*done)["status"] == "Complete";
  };

  paused_at(1, 8 << 20);
  // Taken while the row is stopped, so the requests from this index on belong to the second run.
  const std::size_t first_run = server.requests().size();
  ASSERT_TRUE(completes(1));
  std::uint64_t asked = 0;
  for (const auto& [start, end] : ranges_after(server, first_run)) {
    if (end == 0) continue;  // the engine's one-byte check
    EXPECT_NE(start, 0u) << "the second run asks only for bytes not on disk";
    // Both ends of a range are included: 0-9 is 10 bytes.
    asked += end - start + 1;
  }
  EXPECT_LT(asked, kBig);
  EXPECT_TRUE(whole_pattern(file(1)));

  // A resume record that does not fit: started again from nothing.
  paused_at(2, 4 << 20);
  // Valid JSON without a record's contents, so parsing succeeds and the refusal has to come from
  // what is in it. The row is stopped at this point and must be, or the running job could write
  // its own record over this one.
  jvr_test::write_file(program.out / "big2.mp4.jvr.json", "{\"not\": \"a record\"}");
  ASSERT_TRUE(completes(2));
  // Row 1 is complete already, so the wait looks at the row at index 1, id 2, by its log. The size
  // test comes first to keep that index in range.
  const auto list = saved_when(program.data, [](const store::ListFile& f) {
    return f.items.size() == 3 && logged(f.items[1], "its saved progress can't be continued");
  });
  ASSERT_TRUE(list);
  EXPECT_TRUE(logged(list->items[1], "Format mp4: its saved progress can't be continued ("));
  // The reason between the parentheses is left open; the text on either side of it is checked on
  // its own.
  EXPECT_TRUE(logged(list->items[1], "); starting it again"));
  EXPECT_TRUE(whole_pattern(file(2)));

  // A cut-off file of the same name without a record is fetched again.
  jvr_test::write_file(file(3), jvr_test::pattern_bytes(0, 1 << 20));
  const std::size_t before = server.requests().size();
  ASSERT_TRUE(completes(3));
  // At least one range request shows that the 1 MiB file was not simply taken for the finished
  // video.
  EXPECT_FALSE(ranges_after(server, before).empty());
  EXPECT_TRUE(whole_pattern(file(3)));
  EXPECT_EQ(names_in(program.out), (std::vector<fs::path>{"big1.mp4", "big2.mp4", "big3.mp4"}));
}

// A master playlist with one line that carries picture and sound together has to end as an mp4 of
// the name asked for, not as a joined transport stream.
TEST(VideoJobs, TheFullHdLineOfAnHlsMasterIsSavedAsMp4) {
  VideoProgram program;
  const fs::path hls = program.tmp / "hls";
  fs::create_directories(hls);
  shell_out("cd '" + hls.string() +
            "' && ffmpeg -v error -f lavfi -i testsrc=size=1920x1080:rate=5:duration=2 -f lavfi "
            "-i sine=frequency=440:duration=2 -c:v libx264 -preset ultrafast -c:a aac -shortest "
            "-f hls -hls_time 1 -hls_playlist_type vod -hls_segment_filename 'seg%d.ts' "
            "v1080.m3u8");
  // Written by hand so that the line states its resolution and codecs: the selector's
  // `height=1080` is matched against what the playlist says.
  jvr_test::write_file(hls / "master.m3u8",
                       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=1920x1080,"
                       "CODECS=\"avc1.640028,mp4a.40.2\"\nv1080.m3u8\n");
  jvr_test::HttpServer server;
  serve_folder(server, hls, "/");
  // The master offers no separate sound, so `bv*[height=1080]+ba` finds nothing to merge and the
  // part after the slash, `b[height=1080]`, is the one that fits.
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
  // A completed row must not keep a list of parts in the saved file.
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
case " $* " in *" -O "*) echo 'JVRJ {"id":"x"}'; exit 0;; esac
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
  // The script looks for `plan` and writes `argv.log` and `pid` beside itself, so this one folder
  // holds the whole exchange. The object has to outlive the program that runs the script.
  jvr_test::TempDir dir;
  explicit Stand(std::string_view plan) {
    jvr_test::write_file(dir / "yt-dlp", std::string(kScript));
    // Without the execute permission a search of PATH would pass this file over and could find an
    // installed yt-dlp.
    fs::permissions(dir / "yt-dlp", fs::perms::owner_all);
    jvr_test::write_file(dir / "plan", std::string(plan));
  }
  std::string log() const {
    // No log file means that no run got as far as recording its arguments. The script leaves
    // before that for `--help`, so such a probe does not count as a run.
    return fs::exists(dir / "argv.log") ? jvr_test::read_file(dir / "argv.log") : "";
  }
};

// Row 1 goes first because its check needs an empty argument log; row 2 then fills it.
TEST(VideoJobs, ALongStemIsRefusedBeforeYtDlpAndTheLimitAndSubtitlesReachIt) {
  Stand yt("save");
  VideoProgram program;
  // With `.mp4` the name has 234 bytes, still within the 255 that Linux file systems commonly
  // allow, so creating that file would not fail by itself: the refusal is the program's own.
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
  // The log has one argument a line, so the newlines on both sides match whole arguments and show
  // that the value directly follows its option. The limit of 100 KB arrives as 100 × 1024 = 102400
  // bytes.
  EXPECT_NE(yt.log().find("\n--limit-rate\n102400\n"), std::string::npos) << yt.log();
  EXPECT_NE(yt.log().find("\n--sub-langs\nall,-live_chat\n--sub-format\nsrt/best\n"
                          "--convert-subs\nsrt\n--embed-subs\n--ignore-errors\n"),
            std::string::npos)
      << yt.log();
  // The subtitles go into the video and are not asked for as files of their own.
  EXPECT_EQ(yt.log().find("--write-subs"), std::string::npos);
  EXPECT_NE(yt.log().find("\n--embed-chapters\n"), std::string::npos);
}

// The `wait` plan reports progress and then sleeps for 300 s, so the run cannot end by itself
// within the test's waits.
TEST(VideoJobs, APauseStopsTheRunAndKeepsItsParts) {
  Stand yt("wait");
  VideoProgram program;
  write_list(program.data,
             {video_row(1, "https://example.com/watch?v=1", program.out / "clip.mp4", "b")});
  program.start(yt.dir.path());
  EXPECT_EQ(cli(program.data, {"start", "1"}).status, 0);
  // The 4 is the first number of the script's `JVRP` line. The script writes its `pid` and part
  // files before that line, so both exist once this wait succeeds.
  ASSERT_TRUE(program.listed(
      1, [](const Json& d) { return d["status"] == "Downloading" && d["downloaded"] == 4; }));
  EXPECT_EQ(cli(program.data, {"pause", "1"}).status, 0);
  ASSERT_TRUE(program.listed(1, [](const Json& d) { return d["status"] == "Stopped"; }));
  const std::string pid = jvr_test::read_file(yt.dir / "pid");
  // `echo` ended the number with a newline, which is cut off. The script's `exec` keeps the
  // process id, so the number still names the sleeping process.
  const fs::path proc = "/proc/" + pid.substr(0, pid.find('\n'));
  const auto end = std::chrono::steady_clock::now() + kGenerous;
  // An ended process keeps its `/proc` entry until its parent has collected it, which may be a
  // moment after the row says Stopped; hence the polling.
  while (fs::exists(proc) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(fs::exists(proc)) << "yt-dlp is ended with the pause";
  EXPECT_TRUE(fs::exists(program.out / "clip.mp4.part"));
}

}  // namespace
