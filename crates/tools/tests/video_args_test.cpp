// The argument lists of a video job, what is read back from them and from yt-dlp's failures,
// the rules of a job's files and the readings its supervisor decides by.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/pages.hpp"
#include "jvr_tools/video.hpp"
#include "jvr_tools/video_attempt.hpp"
#include "jvr_tools/video_files.hpp"

namespace jvr_tools::video {
namespace {

namespace fs = std::filesystem;
using Args = proc::Args;

// An absent run makes `search` return an empty range at the end of `args`. The run has to stand
// together and in order, so a flag parted from its value is not found.
bool holds_run(const Args& args, const Args& run) {
  return std::ranges::search(args, run).begin() != args.end();
}

bool holds(const Args& args, std::string_view arg) {
  return std::ranges::find(args, arg) != args.end();
}

// The lists are expected to name the folder of this path, "/usr/bin", after "--ffmpeg-location",
// not the program itself. Passing `std::nullopt` in its place stands for a computer without
// ffmpeg.
const std::optional<fs::path> kFfmpeg = fs::path("/usr/bin/ffmpeg");

TEST(VideoArgs, SubtitleArguments) {
  struct Case {
    Subs subs;
    bool ffmpeg;
    Args want;
  };
  // No languages give no arguments, whatever the two flags say. The first flag chooses
  // "--write-auto-subs" over "--write-subs". The second asks for embedding, which needs ffmpeg:
  // the last case sets it without ffmpeg and gets a subtitle file in "srt/vtt/best" instead. "all"
  // leaves out the live chat, and every non-empty list carries "--ignore-errors", so a missing
  // subtitle doesn't end the run.
  const Case cases[] = {
      {{{}, true, true}, true, {}},
      {{{"all"}, false, true},
       true,
       {"--sub-langs", "all,-live_chat", "--sub-format", "srt/best", "--convert-subs", "srt",
        "--embed-subs", "--ignore-errors"}},
      {{{"en", "de"}, false, false},
       false,
       {"--write-subs", "--sub-langs", "en,de", "--sub-format", "srt/vtt/best", "--ignore-errors"}},
      {{{"en"}, true, true},
       false,
       {"--write-auto-subs", "--sub-langs", "en", "--sub-format", "srt/vtt/best",
        "--ignore-errors"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(subtitle_args(c.subs, c.ffmpeg), c.want);
}

TEST(VideoArgs, TheListsOfAVideoAndOfASoundTrack) {
  // In an output template "%%" stands for one percent sign, so this names the file "50% off" with
  // the extension yt-dlp fills in.
  const std::string out = "/d/50%% off.%(ext)s";
  const Subs all{{"all"}, false, true};
  // The chapter setting is not an argument of `lists_for` but state kept between calls, so the
  // test sets it before each group of checks that depends on it.
  set_chapters(true);
  const Lists video =
      lists_for("bv*[height=720]+ba/b", out, 102400, kFfmpeg, all, {"--cookies", "/w/c.txt"}, true);
  // `main` is the list of the download itself: selector, template, rate limit, subtitles, chapters
  // and ffmpeg all have to reach it.
  EXPECT_TRUE(holds_run(video.main, {"-f", "bv*[height=720]+ba/b", "-o", out, "--no-playlist"}));
  EXPECT_TRUE(holds_run(video.main, {"--limit-rate", "102400"}));
  EXPECT_TRUE(holds_run(video.main, subtitle_args(all, true)));
  // Embedded subtitles go into the video, so no separate subtitle file is asked for.
  EXPECT_FALSE(holds(video.main, "--write-subs"));
  EXPECT_TRUE(holds(video.main, "--embed-chapters"));
  EXPECT_TRUE(
      holds_run(video.main, {"--ffmpeg-location", "/usr/bin", "--merge-output-format", "mp4/mkv"}));
  EXPECT_TRUE(holds(video.main, "--hls-prefer-native"));
  // The engine's list shares the cookies with the download but not yt-dlp's rate limit.
  EXPECT_TRUE(holds_run(video.engine, {"--cookies", "/w/c.txt"}));
  EXPECT_FALSE(holds(video.engine, "--limit-rate"));
  ASSERT_TRUE(video.subs);
  // The list for fetching subtitles is compared whole: it keeps the template, the cookies and
  // ffmpeg's folder, and carries neither selector nor rate limit.
  EXPECT_EQ(*video.subs, (Args{"-o", out, "--no-playlist", "--cookies", "/w/c.txt",
                               "--ffmpeg-location", "/usr/bin"}));
  set_chapters(false);
  EXPECT_FALSE(holds(lists_for("b", out, {}, kFfmpeg, {}, {}, false).main, "--embed-chapters"));
  // Chapters are switched on again first, so that in the next check the missing ffmpeg alone can
  // explain the absent flag.
  set_chapters(true);
  EXPECT_FALSE(holds(lists_for("b", out, {}, std::nullopt, {}, {}, false).main, "--embed-chapters"))
      << "chapters are embedded with ffmpeg only";

  // The selector already begins with "b", yet a choice that leaves out m3u8 streams is put in
  // front: "b/bv*+ba" becomes "b[protocol!*=m3u8]/b/bv*+ba". The caller's own choices stay behind
  // it as fallbacks.
  const Lists bare =
      lists_for("b/bv*+ba", out, {}, std::nullopt, {{"en"}, false, false}, {}, false);
  EXPECT_TRUE(holds_run(bare.main, {"--sub-format", "srt/vtt/best"}));
  const auto f = std::ranges::find(bare.main, "-f");
  ASSERT_NE(f, bare.main.end());
  EXPECT_EQ(*(f + 1), "b[protocol!*=m3u8]/b/bv*+ba") << "without ffmpeg nothing is remuxed";

  // "mp3:192" is no yt-dlp selector but a format and a bit rate: it turns into "ba/b" with
  // extraction to mp3 at "192K". Subtitles and chapters are dropped although `all` asks for
  // subtitles and chapters are switched on.
  const Lists mp3 = lists_for("mp3:192", out, {}, kFfmpeg, all, {}, true);
  EXPECT_TRUE(holds_run(mp3.main, {"-f", "ba/b"}));
  EXPECT_TRUE(holds_run(mp3.main, {"-x", "--audio-format", "mp3", "--audio-quality", "192K"}));
  EXPECT_FALSE(holds(mp3.main, "--sub-langs"));
  EXPECT_FALSE(holds(mp3.main, "--embed-chapters"));
  EXPECT_FALSE(mp3.subs);
  EXPECT_FALSE(mp3.engine_kept) << "a sound track is left to yt-dlp";
  // With nothing after the colon there is no bit rate, so "--audio-quality" is left out rather
  // than passed empty.
  const Lists opus = lists_for("opus:", out, {}, std::nullopt, {}, {}, true);
  EXPECT_TRUE(holds_run(opus.main, {"-f", "ba/b"}));
  EXPECT_TRUE(holds_run(opus.main, {"-x", "--audio-format", "opus"}));
  EXPECT_FALSE(holds(opus.main, "--audio-quality"));
}

TEST(VideoArgs, ReadsBackTheTemplateAndReplacesTheSelector) {
  const Args args{"-f", "b", "-o", "/d/50%% off.%(ext)s"};
  // The template is taken apart into folder and stem: ".%(ext)s" is cut off and "%%" turned back
  // into "%", so "/d/50%% off.%(ext)s" gives "/d" and "50% off".
  const auto back = template_of(args);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->first, fs::path("/d"));
  EXPECT_EQ(back->second, "50% off");
  // A "-o" that ends the list has no value to read, and a value without the extension placeholder
  // is not a template a job made; both give nothing.
  EXPECT_EQ(template_of({"-o"}), std::nullopt);
  EXPECT_EQ(template_of({"-o", "/d/x.mp4"}), std::nullopt);
  EXPECT_EQ(with_selector(args, "bv*"), (Args{"-f", "bv*", "-o", "/d/50%% off.%(ext)s"}));
  // A "-f" with no value after it is left as it is, so no argument is added to the list.
  EXPECT_EQ(with_selector({"x", "-f"}, "bv*"), (Args{"x", "-f"}));
}

TEST(VideoArgs, TooLongPaths) {
  // 300 characters are more than the 255 bytes a file name may have on the usual Linux file
  // systems.
  const std::string long_name(300, 'a');
  EXPECT_EQ(too_long("ERROR: unable to open for writing: [Errno 36] File name too long: '/d/" +
                     long_name + ".mp4'"),
            fs::path("/d/" + long_name + ".mp4"));
  // The message quotes the path with its backslashes doubled, so they are halved on reading:
  // `C:\\v\\clip.mp4` becomes `C:\v\clip.mp4`. Double quotes serve as well as single ones, and
  // error 36 is enough even for a short path.
  EXPECT_EQ(too_long(R"(x [Errno 36] too long: "C:\\v\\clip.mp4")"), fs::path(R"(C:\v\clip.mp4)"));
  EXPECT_EQ(too_long(R"(x [Errno 2] No such file: 'C:\\v\\clip.mp4')"), std::nullopt)
      << "a short path is not too long";
  // Error 2 says just that a file is missing. It counts as too long when the quoted path is long
  // itself, as the 300-character name here is and the short path above is not.
  EXPECT_EQ(too_long("x [Errno 2] No such file: '/d/" + long_name + "'"),
            fs::path("/d/" + long_name));
  // Without quotes nothing tells where the path starts and ends, so none is reported.
  EXPECT_EQ(too_long("[Errno 36] no quote: /d/x"), std::nullopt);
}

TEST(VideoArgs, SubtitleNamesComeFromTheInformation) {
  // "fr" is in both groups, blank in the first and named in the second, which shows the order of
  // the search: "subtitles" come before "automatic_captions". Names are trimmed, and a language
  // found in neither group is called by its code.
  const auto info = nlohmann::json::parse(R"({
    "subtitles": {"en": [{"name": " English "}], "fr": [{"name": "  "}]},
    "automatic_captions": {"de": [{"name": "German"}], "fr": [{"name": "French"}]}})");
  EXPECT_EQ(sub_name(info, "en"), "English");
  EXPECT_EQ(sub_name(info, "de"), "German");
  EXPECT_EQ(sub_name(info, "fr"), "fr") << "an empty name ends the search";
  EXPECT_EQ(sub_name(info, "es"), "es");
}

TEST(VideoFiles, WhichFilesBelongToAJob) {
  // The names come in near pairs: "part-Frag7" has a number where "part-frag" has none, and "f137"
  // is a format where "fx" is not. The stem is asked for as "Clip" and must match "clip" too.
  jvr_test::TempDir dir;
  for (const char* name : {"clip.f137.mp4", "Clip.temp.mkv", "clip.f140.m4a.jvr.json",
                           "clip.mp4.part-Frag7.part", "clip.f299.mp4.ytdl", "clip.mp4",
                           "clip.en.vtt", "clip.mp4.part-frag.part", "clip.fx.mp4", "other.mp4"})
    jvr_test::write_file(dir / name, "x");
  // A folder and a symbolic link get names that a leftover could have. Neither may be listed,
  // since a job's own files are regular files.
  fs::create_directory(dir / "clip.f1.mp4");
  fs::create_symlink(dir / "clip.mp4", dir / "clip.f2.mp4");
  auto names = [&](bool finals) {
    std::vector<std::string> out;
    for (const auto& p : own_files(dir.path(), "Clip", finals))
      out.push_back(p.filename().string());
    // A folder is listed in no fixed order, so the names are sorted before they are compared.
    std::ranges::sort(out);
    return out;
  };
  // These are in byte order, where the capital "C" comes first, to match the sorted result.
  const std::vector<std::string> leftovers{"Clip.temp.mkv", "clip.f137.mp4",
                                           "clip.f140.m4a.jvr.json", "clip.f299.mp4.ytdl",
                                           "clip.mp4.part-Frag7.part"};
  EXPECT_EQ(names(false), leftovers);
  std::vector<std::string> all = leftovers;
  // Asking for finals adds the video and its subtitles. "clip.fx.mp4" stays out either way.
  all.insert(all.end(), {"clip.en.vtt", "clip.mp4"});
  std::ranges::sort(all);
  EXPECT_EQ(names(true), all);
  // A folder that doesn't exist gives an empty list, not an exception.
  EXPECT_TRUE(own_files(dir / "missing", "clip", true).empty());

  // The function gets what follows the stem, split at the dots. "fhls-720" passes as a format
  // because it ends in a number, "fhls-x" does not.
  EXPECT_TRUE(yt_dlp_leftover({"fhls-720", "mp4"}));
  EXPECT_FALSE(yt_dlp_leftover({"fhls-x", "mp4"}));
  EXPECT_TRUE(yt_dlp_leftover({"f140", "m4a", "part-frag3", "part"}));
}

// Every trace a cut-off run leaves marks it, whichever step it was cut off in; a finished video,
// or another video's traces, never do.
TEST(VideoFiles, ARunIsCutOffByAnyTraceItLeaves) {
  // Transport stream packets are 188 bytes long and start with 0x47. Three packets filled with
  // that byte have it at offsets 0, 188 and 376, so the file reads as joined pieces not yet made a
  // video.
  const std::string ts(188 * 3, '\x47');
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // a name ending in "/" is a folder
    bool cut_off;
  };
  // The content of "big.mp4" decides: a transport stream is unfinished, anything else there is a
  // finished video, and then a stray stream beside it no longer counts. Names are matched on the
  // whole stem, so "bigger" is not "big". The finished video's bytes begin with nulls, hence the
  // explicit length of 12.
  const std::vector<Case> cases = {
      {"nothing yet", {}, false},
      {"the engine's state of a stream", {{"big.mp4.jvr.json", "{}"}}, true},
      {"a part file made before the first state", {{"big.mp4.jvr.part", "x"}}, true},
      {"a separate stream's part file", {{"big.f137.mp4.jvr.part", "x"}}, true},
      {"the pieces' folder", {{"big.mp4.jvr.pieces/", ""}}, true},
      {"yt-dlp's part file", {{"big.f140.m4a.part", "x"}}, true},
      {"a stream fetched, not merged", {{"big.f137.mp4", "x"}}, true},
      {"the pieces joined, not made a video", {{"big.mp4", ts}}, true},
      {"joined, with pieces still there", {{"big.mp4", ts}, {"big.mp4.jvr.pieces/", ""}}, true},
      {"a finished video", {{"big.mp4", std::string("\0\0\0 ftypisom", 12)}}, false},
      {"a finished video and subtitles", {{"big.mp4", "ftyp"}, {"big.en.srt", "x"}}, false},
      {"a finished video and another run's stream",
       {{"big.mp4", "ftyp"}, {"big.f137.mp4.jvr.json", "{}"}},
       false},
      {"another video's traces",
       {{"bigger.mp4.jvr.part", "x"}, {"other.mp4.jvr.json", "{}"}},
       false},
      {"subtitles alone", {{"big.en.vtt", "x"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps the traces of one from marking the next.
    jvr_test::TempDir dir;
    for (const auto& [name, body] : c.files) {
      if (name.ends_with('/')) {
        fs::create_directories(dir / name);
      } else {
        jvr_test::write_file(dir / name, body);
      }
    }
    EXPECT_EQ(cut_off(dir.path(), "big.mp4"), c.cut_off);
  }
}

std::string runs_record(const std::string& file, const std::string& page, bool saved) {
  // The extra braces make "runs" an array with one object in it. "name" is the name asked for and
  // stays "big.mp4", while "file" is the one the run really got, such as "big (1).mp4".
  return nlohmann::json{
      {"runs", {{{"name", "big.mp4"}, {"page", page}, {"file", file}, {"saved", saved}}}}}
      .dump();
}

// Only what the folder's record names is a run's own: a cut-off run of the same name and page is
// continued, a saved one told saved where a list asks; every other file is the user's, traces
// and all, and the run takes the next free stem.
TEST(VideoFiles, ARunGoesOnOnlyWithWhatTheRecordNames) {
  const std::string ts(188 * 3, '\x47');
  const std::string page = "http://127.0.0.1/big.mp4";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::optional<std::string> record;
    bool take_saved;
    std::string placed;
    Own own;
  };
  // The record is matched on name and page together, then the files decide. An unsaved entry with
  // traces or joined pieces is `Unfinished`; with a plain "big.mp4" it is `Saved`, as the run
  // ended before noting so. A saved entry counts if `take_saved` is set and its file still exists.
  // Stems are compared without extension, so "big.mkv" also pushes "big.mp4" on to "big (1).mp4".
  // A record that can't be parsed counts as none.
  const std::vector<Case> cases = {
      {"nothing yet", {}, std::nullopt, false, "big.mp4", Own::Fresh},
      {"the user's recording and a stale part file",
       {{"big.mp4", ts}, {"big.mp4.part", "x"}},
       std::nullopt,
       true,
       "big (1).mp4",
       Own::Fresh},
      {"the engine's traces no record names",
       {{"big.mp4.jvr.json", "{}"}},
       std::nullopt,
       false,
       "big (1).mp4",
       Own::Fresh},
      {"a recorded run cut off beside the user's file",
       {{"big.mp4", "mine"}, {"big (1).mp4.jvr.json", "{}"}},
       runs_record("big (1).mp4", page, false),
       false,
       "big (1).mp4",
       Own::Unfinished},
      {"a recorded run of another page",
       {{"big.mp4.jvr.part", "x"}},
       runs_record("big.mp4", "http://127.0.0.1/other", false),
       false,
       "big (1).mp4",
       Own::Fresh},
      {"a recorded run's joined pieces",
       {{"big.mp4", ts}},
       runs_record("big.mp4", page, false),
       true,
       "big.mp4",
       Own::Unfinished},
      {"a recorded run saved whole before it said so",
       {{"big.mp4", "ftyp"}},
       runs_record("big.mp4", page, false),
       true,
       "big.mp4",
       Own::Saved},
      {"saved, asked by a list",
       {{"big.mkv", "x"}},
       runs_record("big.mkv", page, true),
       true,
       "big.mkv",
       Own::Saved},
      {"saved, asked once more",
       {{"big.mkv", "x"}},
       runs_record("big.mkv", page, true),
       false,
       "big (1).mp4",
       Own::Fresh},
      {"saved, then removed", {}, runs_record("big.mp4", page, true), true, "big.mp4", Own::Fresh},
      {"a damaged record", {{"big.mp4", ts}}, "{\"runs\": [", false, "big (1).mp4", Own::Fresh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir dir;
    for (const auto& [name, body] : c.files)
      jvr_test::write_file(dir / name, body);
    if (c.record) jvr_test::write_file(dir / std::string(kRunsRecord), *c.record);
    const auto placed = place(dir.path(), "big.mp4", page, c.take_saved);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(placed->path, dir / c.placed);
    EXPECT_EQ(placed->own, c.own);
    // Choosing a place must not change or remove what is already there, whoever it belongs to.
    for (const auto& [name, body] : c.files)
      EXPECT_EQ(jvr_test::read_file(dir / name), body) << name << " stays as it was";
    // The run is on the record from now on.
    const auto again = place(dir.path(), "big.mp4", page, c.take_saved);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->path, placed->path);
    // Whether the second call finds the run `Unfinished` or `Saved` depends on the case, so the
    // check is just that it is no longer new.
    EXPECT_NE(again->own, Own::Fresh);
  }
}

TEST(VideoFiles, ASavedRunIsKeptForAListAndForgottenOtherwise) {
  jvr_test::TempDir dir;
  const std::string page = "http://127.0.0.1/big.mp4";
  const fs::path record = dir / std::string(kRunsRecord);
  ASSERT_EQ(place(dir.path(), "big.mp4", page, false)->own, Own::Fresh);
  EXPECT_EQ(recorded_stems(dir.path()), std::vector<std::string>{"big"});
  // No file named "big" exists yet: the record alone holds the stem, so two jobs started together
  // don't get the same name.
  EXPECT_EQ(free_place(dir.path(), "big.mp4"), dir / "big (1).mp4") << "the run holds its stem";
  jvr_test::write_file(dir / "big.mp4", "video");
  // Settling with `false` drops the run from the record, and with its last run the record file
  // goes too.
  settle(dir.path(), "big.mp4", page, dir / "big.mp4", false);
  EXPECT_FALSE(fs::exists(record)) << "no run is left to record";
  // The finished "big.mp4" is now an ordinary file that no record names, so even a list that takes
  // saved runs gets the next stem.
  EXPECT_EQ(place(dir.path(), "big.mp4", page, true)->path, dir / "big (1).mp4");

  // yt-dlp chose another container.
  jvr_test::write_file(dir / "big (1).webm", "video");
  // Settling with `true` keeps the run, under the file really saved. The request for "big.mp4" is
  // then answered with "big (1).webm".
  settle(dir.path(), "big.mp4", page, dir / "big (1).webm", true);
  const auto saved = place(dir.path(), "big.mp4", page, true);
  EXPECT_EQ(saved->path, dir / "big (1).webm");
  EXPECT_EQ(saved->own, Own::Saved);
  EXPECT_EQ(place(dir.path(), "big.mp4", page, false)->path, dir / "big (2).mp4")
      << "a single get saves a copy of its own";
}

TEST(VideoFiles, SideFilesAndTheSavedFileByName) {
  jvr_test::TempDir dir;
  for (const char* name : {"v.mp4", "v.en.srt", "v.de.VTT", "v.json", "w.en.srt"})
    jvr_test::write_file(dir / name, "x");
  // Side files share the stem and have a subtitle extension in either case. The result is compared
  // in order, so it has to come back sorted.
  EXPECT_EQ(side_files(dir / "v.mp4"), (std::vector<fs::path>{dir / "v.de.VTT", dir / "v.en.srt"}));

  const Args args{"-o", (dir / "v.%(ext)s").string()};
  // Subtitles and "v.json" share the stem as well but are not taken for the saved video.
  EXPECT_EQ(saved_by_name(args), dir / "v.mp4");
  jvr_test::write_file(dir / "v.mkv", "x");
  // The times are set a full hour apart, so the choice of the newest file doesn't hang on the
  // clock or on how finely the file system keeps time.
  fs::last_write_time(dir / "v.mkv", fs::last_write_time(dir / "v.mp4") + std::chrono::hours(1));
  EXPECT_EQ(saved_by_name(args), dir / "v.mkv");
  fs::last_write_time(dir / "v.mkv", fs::last_write_time(dir / "v.mp4") - std::chrono::hours(1));
  EXPECT_EQ(saved_by_name(args), dir / "v.mp4") << "an older file loses";
  EXPECT_EQ(saved_by_name({"-o", (dir / "none.%(ext)s").string()}), std::nullopt);
}

TEST(VideoSupervisor, Readings) {
  // An ID3 tag has a header of 10 bytes with its size in the last four. A 2 in the last byte means
  // two bytes follow, here "ab", so the sound has to be looked for at 10 + 2 = 12.
  std::string id3(10, '\0');
  id3.replace(0, 3, "ID3");
  id3[9] = 2;  // two bytes of tag
  // Seven bytes make one ADTS header, which begins with the sync bits 0xFF 0xF1.
  const std::string adts = std::string("\xff\xf1\x50\x80\x01\x3f\xfc", 7);
  EXPECT_EQ(content_ext(id3 + "ab" + adts), "aac");
  EXPECT_EQ(content_ext(adts), "aac");
  // 377 bytes are the fewest that hold three sync bytes, at 0, 188 and 376. Cutting off the last
  // leaves two, which is not enough to call it a transport stream.
  std::string ts(377, 'x');
  ts[0] = ts[188] = ts[376] = 0x47;
  EXPECT_EQ(content_ext(ts), "ts");
  EXPECT_EQ(content_ext(ts.substr(0, 376)), std::nullopt);
  EXPECT_EQ(content_ext("\0\0\0\x20"
                        "ftypisom"),
            std::nullopt);

  // The repeated "rr2" is given once, as the result is a set.
  EXPECT_EQ(
      unreachable_in("Unable to connect to rr2---sn-abc.googlevideo.com and "
                     "rr1---sn-abc.googlevideo.com, rr2---sn-abc.googlevideo.com"),
      (std::set<std::string>{"rr1---sn-abc.googlevideo.com", "rr2---sn-abc.googlevideo.com"}));
  // A server that answers 403 was reached, so it must not be skipped as unreachable.
  EXPECT_TRUE(unreachable_in("HTTP Error 403 at rr2---sn-abc.googlevideo.com").empty());
  EXPECT_TRUE(unreachable_in("timed out: www.googlevideo.com").empty());

  // Both fixed heights become upper limits that also let through formats of unknown height, and
  // "/bv*+ba/bv*" is added as a last resort.
  EXPECT_EQ(relaxed({"-f", "bv*[height=720]+ba/b[height=720]"}),
            "bv*[height<=?720]+ba/b[height<=?720]/bv*+ba/bv*");
  EXPECT_EQ(relaxed({"-f"}), std::nullopt);
  // Without a fixed height there is nothing to relax, and the caller gets no selector to try again
  // with.
  EXPECT_EQ(relaxed({"-f", "bv*+ba"}), std::nullopt);

  // Four messages give two failures: the first for "en" wins over its later one, and the unrelated
  // line is skipped.
  const auto warnings = subtitle_failures(
      {"Unable to download video subtitles for 'en': HTTP Error 429: Too Many Requests",
       "Unable to download video subtitles for 'de': Unable to download webpage",
       "Unable to download video subtitles for 'en': other", "unrelated"});
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].kind, SubReasonKind::TooManyRequests);
  EXPECT_EQ(warnings[1].lang, "de");
  EXPECT_EQ(warnings[1].text(), "Unable to download webpage");
}

TEST(VideoSupervisor, TheRetryDelayOfSubtitles) {
  // A plus sign is accepted. A negative number, trailing text, an empty value and a number too big
  // to hold each fall back to 20 seconds.
  for (const auto& [value, want] : std::vector<std::pair<const char*, unsigned>>{
           {"+7", 7}, {"-7", 20}, {"7s", 20}, {"", 20}, {"99999999999999999999", 20}}) {
    ::setenv("JVR_SUBS_RETRY_SECS", value, 1);
    EXPECT_EQ(subs_retry_delay(), want) << value;
  }
  ::unsetenv("JVR_SUBS_RETRY_SECS");
  EXPECT_EQ(subs_retry_delay(), 20u);
}

TEST(YouTubeRules, SignedInOnlyVideosAreNotRetriedWithoutCookies) {
  for (const char* kind : {"private", "needs_auth", "premium_only", "subscriber_only"})
    EXPECT_TRUE(youtube::signed_in_only({{"id", "x"}, {"availability", kind}})) << kind;
  EXPECT_FALSE(youtube::signed_in_only({{"availability", "public"}}));
  // Information without "availability" doesn't count as needing a login.
  EXPECT_FALSE(youtube::signed_in_only({{"id", "x"}}));
  // A subdomain such as "m." is accepted, but an ending that merely looks alike, as in
  // "notyoutube.com", is not.
  EXPECT_TRUE(youtube::is_youtube("https://m.youtube.com/watch?v=x"));
  EXPECT_FALSE(youtube::is_youtube("https://notyoutube.com/watch?v=x"));
}

}  // namespace
}  // namespace jvr_tools::video
