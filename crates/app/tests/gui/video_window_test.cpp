// The video window of the real program under Xvfb and openbox: the built-in sample with its
// quality list, subtitles and folders, and a handed-over page looked up by a scripted yt-dlp
// that logs its calls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>

#include "jvr_ipc/client.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/media.hpp"
#include "program_fixture.hpp"

namespace {

using namespace program_test;

using program_test::kVideo;

using jvr_test::plain;

// The selected row of the "Quality" list, without its direction marks; empty when none.
std::string selected_quality(const Json& w) {
  // Role and label are both asked for, so a plain text node that also reads "Quality" is passed
  // over.
  const Json* list = GuiSession::node(
      w, [](const Json& n) { return n["role"] == "list box" && n["label"] == "Quality"; });
  // A window without the list gives the same empty string as a list with no row selected. A test
  // that asks for a row not to start with some text would pass on that, so it has to check
  // something else as well.
  if (!list) return {};
  for (const Json& n : (*list)["children"])
    if (n["selected"] == true) return plain(n["label"]);
  return {};
}

// The whole value has to match. The result points into the dump handed in, so it is used while
// that dump is still alive; null means no node has the value.
const Json* with_value(const Json& w, const std::string& value) {
  return GuiSession::node(w, [&](const Json& n) { return n["value"] == value; });
}

// Gives the node itself where a test must read more than the label, such as whether a button is
// enabled.
const Json* labelled_node(const Json& w, const std::string& label) {
  return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; });
}

// A yt-dlp that answers its version and help at once, and logs each other call with the
// cookie file it was given, waits for the file "go" beside it, then prints "clip.json".
void write_scripted_ytdlp(const fs::path& bin) {
  // The script finds its log, the "go" file and the answer through its own folder, so all of them
  // have to lie in `bin`. The call is logged before the wait for "go", which lets a test see that
  // a look-up began while its answer is still held back.
  fs::create_directories(bin);
  // The temporary stream closes the file at the end of the statement, before the program can run
  // it. The script's `tr` turns tabs into "|" and line ends into spaces, so a whole cookie file
  // stays within the one log line of its call: name a and value 1 read as "|a|1". A call without
  // "--cookies" logs "COOKIES[]".
  std::ofstream(bin / "yt-dlp") << R"(#!/bin/sh
here=$(dirname "$0")
if [ "$1" = "--version" ]; then echo 2025.01.15; exit 0; fi
for a in "$@"; do [ "$a" = "--help" ] && exit 0; done
line="CALL"
prev=""
cookies=""
for a in "$@"; do
  line="$line $a"
  if [ "$prev" = "--cookies" ]; then cookies=$(tr '\t\n' '| ' < "$a"); fi
  prev="$a"
done
echo "$line COOKIES[$cookies]" >> "$here/calls.log"
while [ ! -e "$here/go" ]; do sleep 0.1; done
cat "$here/clip.json"
)";
  ::chmod((bin / "yt-dlp").c_str(), 0755);
  // The one format is 720 high and holds both picture and sound. The tests look for that 720 in
  // the selected row and again in the selector that is saved.
  std::ofstream(bin / "clip.json") << R"({"title": "A scripted clip", "extractor": "scripted",
    "duration": 20, "formats": [{"format_id": "22", "ext": "mp4", "height": 720, "fps": 30,
    "vcodec": "avc1.64001F", "acodec": "mp4a.40.2", "filesize": 2000000}]})";
}

// Matches a selected option of whichever list box comes first in the window. Clicking such a row
// moves the keyboard to its list and leaves the choice as it was.
bool chosen_row(const Json& n) {
  return n["role"] == "list box option" && n["selected"] == true;
}

// A window without the list counts as not focused, so this can be polled while the window is still
// being built.
bool list_focused(const Json& w) {
  const Json* list = GuiSession::node(
      w, [](const Json& n) { return n["role"] == "list box" && n["label"] == "Quality"; });
  return list && (*list)["focused"] == true;
}

// A yt-dlp that calls every page a playlist of 501 videos and lists them at once.
void write_scripted_playlist(const fs::path& bin) {
  // The script answers by the first argument it knows: "-J" gets the playlist's head with its
  // count, and a call with none of the known arguments gets one JSON object per line, numbered 1
  // to 501.
  fs::create_directories(bin);
  std::ofstream(bin / "yt-dlp") << R"(#!/bin/sh
for a in "$@"; do
  case "$a" in
    --version) echo 2025.01.15; exit 0 ;;
    --help) exit 0 ;;
    -J) echo '{"_type": "playlist", "title": "Long list", "playlist_count": 501}'; exit 0 ;;
  esac
done
i=1
while [ $i -le 501 ]; do
  echo "{\"url\": \"https://video.example.com/watch?v=$i\", \"title\": \"Video $i\", \"playlist_index\": $i}"
  i=$((i + 1))
done
)";
  ::chmod((bin / "yt-dlp").c_str(), 0755);
}

// A gallery-dl that logs each call and reads every address but those holding "broken", for
// which it fails with another error than an unsupported address.
void write_scripted_gallery_dl(const fs::path& bin) {
  // The version question leaves before the log line is written, so the log counts just the calls
  // about addresses. For a "broken" address the text goes to standard error and the exit status is
  // 1.
  fs::create_directories(bin);
  std::ofstream(bin / "gallery-dl") << R"(#!/bin/sh
here=$(dirname "$0")
if [ "$1" = "--version" ]; then echo 1.30.2; exit 0; fi
echo "CALL $*" >> "$here/gallery.log"
case "$*" in
  *broken*) echo "[gallery-dl][error] HttpError: 'Forbidden' for the album" >&2; exit 1 ;;
esac
echo "Category / Subcategory: scripted / album"
)";
  ::chmod((bin / "gallery-dl").c_str(), 0755);
}

// A file that doesn't exist yet counts as 0, because reading from a stream that failed to open
// ends at once. Tests can therefore poll a log before its first call.
std::size_t lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);)
    ++n;
  return n;
}

// One entry per logged call in the order they were made, so entry 0 is the first look-up and entry
// 1 the second. No log yet gives an empty list.
std::vector<std::string> calls(const fs::path& bin) {
  std::ifstream in(bin / "calls.log");
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    out.push_back(line);
  return out;
}

// Each test first starts the program with one of the two helper sets, then opens a window through
// a second start or a message to the running program. From there it works by clicks and keys, and
// checks both the window dumps and the rows saved on disk.
class VideoWindowTest : public ProgramTest {
 protected:
  fs::path bin() const { return home_ / "bin"; }
  // The scripted yt-dlp and Debian's ffmpeg come first on PATH.
  // `told`: the program's standard error comes through its standard output, to be read.
  void start_with_helpers(bool playlist = false, bool told = false) {
    // The helpers, the settings and the folder are all in place before the program starts, so it
    // can't look for one of them too early.
    if (playlist)
      write_scripted_playlist(bin());
    else
      write_scripted_ytdlp(bin());
    write_scripted_gallery_dl(bin());
    // This throws when the link is already there, so a test can call this start once in its home
    // folder.
    fs::create_symlink("/usr/bin/ffmpeg", bin() / "ffmpeg");
    write_list({{"show_progress", false}});
    // The start with Debian's helpers makes no such folder: the test of a page with three videos
    // meets a "Create folder" question, and the stream test makes the folder itself.
    fs::create_directories(downloads() / "Video");
    auto with = env();
    // The test's folder comes first, so its helpers win over installed ones of the same name. The
    // rest of PATH stays, as the scripts need `dirname`, `tr`, `sleep` and `cat` from it.
    with["PATH"] = bin().string() + ":" + std::getenv("PATH");
    // The shell gets the program's path as `$0` and replaces itself with it through `exec`. The
    // process held in `program_` is then the program itself and not a shell around it.
    program_ = told ? session_->start("/bin/sh", {"-c", "exec \"$0\" 2>&1", JVR_APP_PROGRAM}, with)
                    : session_->start(JVR_APP_PROGRAM, {}, with);
    // Waits for the log line of the first frame, so that what a test sends next meets a program
    // that is already drawing.
    ASSERT_TRUE(log_has("first frame drawn, ")) << log();
  }
  // The program with Debian's yt-dlp, ffmpeg and ffprobe first on PATH.
  void start_with_debian_helpers() {
    fs::create_directories(bin());
    // Links rather than copies, so the real helpers run from a folder that holds nothing else.
    for (const char* helper : {"yt-dlp", "ffmpeg", "ffprobe"})
      fs::create_symlink(fs::path("/usr/bin") / helper, bin() / helper);
    write_list({{"show_progress", false}});
    program_ = session_->start(JVR_APP_PROGRAM, {}, helpers_env());
    ASSERT_TRUE(log_has("first frame drawn, ")) << log();
  }
  // Kept apart from the start because the stream test launches the program a second time and needs
  // the same surroundings for it.
  std::map<std::string, std::string> helpers_env() const {
    auto with = env();
    with["PATH"] = bin().string() + ":" + std::getenv("PATH");
    return with;
  }
  // The saved row of that address once it fits; null when it never does within `limit`.
  Json row_of(const std::string& address, const std::function<bool(const Json&)>& fits,
              std::chrono::seconds limit = 90s) const {
    // Starts as null and is filled when a row fits. A caller tells a timeout from a find by
    // testing for null or for an object.
    Json found;
    jvr_test::until(
        [&] {
          // The saved rows are read anew on each round, and the first one with the address that
          // also fits is copied out. A row without a "url" compares as empty and is passed over.
          for (const Json& i : items())
            if (i.value("url", "") == address && fits(i)) {
              found = i;
              return true;
            }
          return false;
        },
        limit);
    return found;
  }
  // The folders as the window shows them: below the home folder, without it.
  static std::string video_folder() { return "Downloads/Video"; }
  static std::string music_folder() { return "Downloads/Music"; }
  // Clicks the button labelled so until the window shows the effect.
  bool press_until(const std::string& window, const std::string& label,
                   const GuiSession::Predicate& effect) {
    // The role is asked for too, so a text with the same words isn't clicked. Whether the button
    // is enabled isn't looked at; a test that depends on that passes its own predicate to
    // `click_until`.
    return click_until(
        window, [&](const Json& n) { return n["role"] == "button" && n["label"] == label; },
        effect);
  }
  // The window of that title holds what the predicate asks, within a short wait.
  static GuiSession::Predicate in(const std::string& title, GuiSession::Predicate pred) {
    // The title and the predicate are copied into the result, which outlives this call. A missing
    // window gives false, so a wait for a window to close has to test `GuiSession::window` for
    // null itself.
    return [title, pred](const Json& d) {
      const Json* w = GuiSession::window(d, title);
      return w && pred(*w);
    };
  }
  // Clicks the node until the window shows the effect.
  bool click_until(const std::string& window, const GuiSession::Predicate& node,
                   const GuiSession::Predicate& effect) {
    // A click can be lost, so it is repeated up to five times with up to 20 s for each effect,
    // about 100 s of waiting in all. The effect should be one that a further click doesn't undo.
    // The title is fixed to the video window, so tests of other windows write their own loop.
    for (int i = 0; i < 5; ++i) {
      if (!click_node(kVideo, window, node)) return false;
      if (session_->wait_dump(effect, 20s)) return true;
    }
    return false;
  }
};

TEST_F(VideoWindowTest, TheSampleChoosesByLabelAndASoundOnlyRowTakesTheMusicFolder) {
  start_with_helpers();
  second_start_with({"/show", "video-subs:1080"});
  const std::string window = focused_window(kVideo);
  ASSERT_FALSE(window.empty()) << log();
  const Geometry g = geometry(window);
  EXPECT_EQ(g.width, 500);
  EXPECT_TRUE(g.height == 422 || g.height == 454) << g.height;
  // The picture is compared before the first click or key, since both change what the window
  // shows.
  EXPECT_TRUE(matches_shot("shot-Download_video_from_a_page.png",
                           fs::path(APP_REFS) / "video-subs.png", APP_KEEP));

  // The three conditions are asked of one dump, so they have to hold together. "None" is the value
  // of the subtitle choice, which the sound-only step below looks up again.
  const auto shown = dump_of(kVideo, [&](const Json& w) {
    return selected_quality(w).starts_with("1080p") && with_value(w, video_folder()) &&
           with_value(w, "None");
  });
  ASSERT_TRUE(shown) << read_or_empty(session_->dump_path());

  // A click on the chosen row gives the list the keys; "a" picks the first sound-only row.
  ASSERT_TRUE(click_until(window, chosen_row, in(kVideo, list_focused)))
      << read_or_empty(session_->dump_path());
  key("a");
  // Choosing sound has to change four things at once: the row, the folder, and the subtitle and
  // chapter controls, which are turned off. The subtitle value stays "None" while disabled, so it
  // can still be found by it.
  const auto sound = dump_of(kVideo, [&](const Json& w) {
    const Json* subs = with_value(w, "None");
    const Json* chapters = labelled_node(w, "Embed chapters");
    return selected_quality(w).starts_with("Audio only MP3 VBR") && with_value(w, music_folder()) &&
           subs && (*subs)["enabled"] == false && chapters && (*chapters)["enabled"] == false;
  });
  EXPECT_TRUE(sound) << read_or_empty(session_->dump_path());

  // The list stood on its first sound-only row, so one step up lands on a video row. The folder is
  // checked too, because a list with no selected row would pass the first condition alone.
  key("Up");
  EXPECT_TRUE(dump_of(kVideo, [&](const Json& w) {
    return !selected_quality(w).starts_with("Audio only") && with_value(w, video_folder());
  })) << read_or_empty(session_->dump_path());
}

TEST_F(VideoWindowTest, AHandedOverPageKeepsItsCookiesOnlyForItsOwnAddress) {
  start_with_helpers();
  jvr_ipc::Command page;
  page.video_page = "https://video.example.com/watch?v=first";
  page.referer = "https://video.example.com/list";
  page.cookies = "a=1";
  // The message goes to the program already running, which is found through the "ipc.json" in its
  // data folder.
  ASSERT_TRUE(jvr_ipc::send_at(data() / "ipc.json", page).has_value());
  const std::string window = focused_window(kVideo);
  ASSERT_FALSE(window.empty()) << log();
  // The "go" file doesn't exist yet, so the look-up can't finish and this text stays up for as
  // long as the test needs to see it.
  EXPECT_TRUE(dump_of(kVideo, [](const Json& w) { return labelled(w, "Looking the page up..."); }))
      << read_or_empty(session_->dump_path());
  // An empty file is enough. It stays there, so the second look-up further down isn't held back.
  std::ofstream(bin() / "go") << "";
  ASSERT_TRUE(dump_of(kVideo, [](const Json& w) {
    return labelled(w, "A scripted clip") && selected_quality(w).starts_with("720p");
  })) << read_or_empty(session_->dump_path());
  // Exactly one call, as the script leaves its version and help answers out of the log.
  ASSERT_EQ(calls(bin()).size(), 1u);
  const std::string first = calls(bin())[0];
  EXPECT_NE(first.find("--referer https://video.example.com/list"), std::string::npos) << first;
  // The cookie "a=1" reaches the helper as a tab-separated cookie file, whose last two fields are
  // the name and the value. With the tabs turned into "|" they read "|a|1".
  EXPECT_NE(first.find("|a|1"), std::string::npos) << first;

  // Another address: the download waits for its look-up, which goes without the hand-over.
  const std::string second = "https://video.example.com/watch?v=second";
  // The address box is found by its value, which is still the page handed over. It must hold the
  // keyboard before the typing, or the letters would go to another control.
  ASSERT_TRUE(click_until(
      window, [&](const Json& n) { return n["value"] == *page.video_page; },
      in(kVideo,
         [&](const Json& w) {
           const Json* box = with_value(w, *page.video_page);
           return box && (*box)["focused"] == true;
         })))
      << read_or_empty(session_->dump_path());
  // Selects the old address so that the typed one replaces it.
  key("ctrl+a");
  session_->tool("xdotool", {"type", "--window", window, second});
  // The button has to be off while the typed address has not been looked up, even though the
  // result for the first page was already there.
  EXPECT_TRUE(dump_of(kVideo, [&](const Json& w) {
    const Json* now = labelled_node(w, "Download Now");
    return with_value(w, second) && now && (*now)["enabled"] == false;
  })) << read_or_empty(session_->dump_path());
  key("Return");
  // Return in the address box asks for the look-up here. The helper's log shows that the second
  // call was made, whatever the window is drawing at the moment.
  ASSERT_TRUE(jvr_test::until([&] { return calls(bin()).size() == 2; })) << log();
  const std::string again = calls(bin())[1];
  EXPECT_EQ(again.find("--referer"), std::string::npos) << again;
  // Empty brackets mean that no cookie text reached the helper with this call.
  EXPECT_NE(again.find("COOKIES[]"), std::string::npos) << again;
  EXPECT_NE(again.find(second), std::string::npos) << again;
  // The script prints the same title for each address, so the title alone could be left from the
  // first page. The enabled button is what shows that the second look-up has ended.
  ASSERT_TRUE(dump_of(kVideo, [](const Json& w) {
    const Json* now = labelled_node(w, "Download Now");
    return labelled(w, "A scripted clip") && now && (*now)["enabled"] == true;
  })) << read_or_empty(session_->dump_path());

  // Away from the address box, Return is "Download Now": the row carries the chosen selector
  // and says where it came from.
  ASSERT_TRUE(click_until(window, chosen_row, in(kVideo, list_focused)))
      << read_or_empty(session_->dump_path());
  key("Return");
  ASSERT_TRUE(window_gone(kVideo)) << read_or_empty(session_->dump_path());
  Json row;
  // The row reaches the disk some time after the window closes, so the list is polled. The newest
  // row is last, and it counts once it carries its "video" part.
  ASSERT_TRUE(jvr_test::until([&] {
    const Json rows = items();
    if (rows.empty()) return false;
    row = rows.back();
    return row.contains("video");
  })) << read_or_empty(data() / "downloads.json");
  EXPECT_EQ(row["url"], second);
  EXPECT_NE(row["video"]["selector"].get<std::string>().find("720"), std::string::npos)
      << row.dump();
  ASSERT_FALSE(row["log"].empty()) << row.dump();
  // Each log entry is a list whose second element is the text; the first entry of the row has to
  // name the source.
  EXPECT_TRUE(row["log"][0][1].get<std::string>().starts_with("Added from a page (yt-dlp)"))
      << row.dump();
  EXPECT_EQ(fs::path(row["dest"].get<std::string>()).parent_path(), downloads() / "Video");
}

TEST_F(VideoWindowTest, ASamplePlaylistBecomesOneGroupInAFolderOfItsOwn) {
  // The second argument sends standard error through standard output, where the last step of this
  // test reads the line about the playlist.
  start_with_helpers(false, true);
  second_start_with({"/show", "video-playlist"});
  const std::string window = focused_window(kVideo);
  ASSERT_FALSE(window.empty()) << log();
  // The sample lists six videos with one left out, which is why five rows and five names are
  // expected below.
  ASSERT_TRUE(dump_of(kVideo, [](const Json& w) { return labelled(w, "5 of 6 chosen"); }))
      << read_or_empty(session_->dump_path());
  ASSERT_TRUE(press_until(window, "Download Now", [](const Json& d) {
    return GuiSession::window(d, kVideo) == nullptr;
  })) << read_or_empty(session_->dump_path());

  const fs::path folder = downloads() / "Video" / "Download managers, a course";
  std::vector<Json> rows;
  // The list is emptied on each round; otherwise rows seen in an earlier round would be counted
  // twice. The order of the saved rows is kept, as the names and the queue are compared by
  // position.
  ASSERT_TRUE(jvr_test::until([&] {
    rows.clear();
    for (const Json& i : items())
      if (i.contains("video")) rows.push_back(i);
    return rows.size() == 5;
  })) << read_or_empty(data() / "downloads.json");
  const std::vector<std::string> names{
      "Segmented downloads, explained.mp4", "Resuming a broken download.mp4",
      "Torrents and magnet links.mp4", "Queues and the scheduler.mp4",
      "Video pages and subtitles.mp4"};
  Json main_queue;
  // Each file has its own name in the one folder. Comparing the groups with the first row's isn't
  // enough, since five nulls would be equal too, so null is ruled out separately.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(fs::path(rows[i]["dest"].get<std::string>()), folder / names[i]) << rows[i].dump();
    EXPECT_EQ(rows[i]["group"], rows[0]["group"]) << rows[i].dump();
    EXPECT_FALSE(rows[i]["group"].is_null()) << rows[i].dump();
  }
  const Json list = Json::parse(read_or_empty(data() / "downloads.json"));
  const Json& queued = list["queues"][0]["items"];
  // At least five entries are needed before the subtraction below, which is unsigned and would
  // wrap round. With 7 entries it reads places 2 to 6, the last five, which must be the new rows
  // in their order.
  ASSERT_GE(queued.size(), 5u) << list.dump();
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(queued[queued.size() - 5 + i], rows[i]["id"]) << list.dump();
  bool said = false;
  // Other lines may come before the one looked for, so they are read and dropped until it appears
  // or none arrives within 60 s.
  while (auto line = program_->read_line(60s))
    if (line->starts_with("playlist: 5 downloads added in ")) {
      said = true;
      break;
    }
  EXPECT_TRUE(said);
}

TEST_F(VideoWindowTest, ManyVideosAreAskedAboutBeforeTheyAreAdded) {
  start_with_helpers(true);
  jvr_ipc::Command page;
  page.video_page = "https://video.example.com/playlist?list=long";
  ASSERT_TRUE(jvr_ipc::send_at(data() / "ipc.json", page).has_value());
  const std::string window = focused_window(kVideo);
  ASSERT_FALSE(window.empty()) << log();
  // All 501 entries must be listed before the button is pressed, or the number asked about would
  // be smaller.
  ASSERT_TRUE(dump_of(kVideo, [](const Json& w) { return labelled(w, "501 of 501 chosen"); }))
      << read_or_empty(session_->dump_path());
  const std::string kMany = "Add many downloads";
  // The question is a window of its own, so this looks at the whole dump rather than at the video
  // window.
  const auto asked = [&](const Json& d) {
    const Json* w = GuiSession::window(d, kMany);
    return w && labelled(*w, "Yes") && labelled(*w, "No");
  };
  ASSERT_TRUE(press_until(window, "Download Now", asked)) << read_or_empty(session_->dump_path());
  // Keys go to the window that has the focus, so the question must have it before Escape is sent.
  ASSERT_FALSE(focused_window(kMany).empty());
  key("Escape");
  ASSERT_TRUE(window_gone(kMany));
  // Escape means no: the video window is still there with its choice untouched, and no row was
  // saved. The same press can therefore be tried again below.
  EXPECT_TRUE(dump_of(kVideo, [](const Json& w) { return labelled(w, "501 of 501 chosen"); }));
  EXPECT_TRUE(items().empty());

  ASSERT_TRUE(press_until(window, "Download Now", asked)) << read_or_empty(session_->dump_path());
  ASSERT_FALSE(focused_window(kMany).empty());
  // Return means yes. The video window then closes, and the rows are waited for on their own since
  // the saved list may follow later.
  key("Return");
  ASSERT_TRUE(window_gone(kVideo)) << read_or_empty(session_->dump_path());
  EXPECT_TRUE(jvr_test::until([&] { return items().size() == 501; })) << items().size();
}

// Debian's yt-dlp lists a page of three videos, the second missing, and the window's default
// quality fetches each video that is there: a format of no stated height is taken.
TEST_F(VideoWindowTest, APageOfVideosGetsARowPerVideoAndTheDefaultQualityFinishesThem) {
  const fs::path media = home_ / "media";
  fs::create_directories(media);
  // The clips differ in their tone, 440 and 660 Hz, so their bytes differ. The comparison at the
  // end would notice one clip saved in the other's place.
  for (const auto& [name, tone] : {std::pair{"a", 440}, std::pair{"c", 660}}) {
    // A test picture of 320x240 at 10 frames a second for 2 s, with a sine tone of the same
    // length. The path stands in single quotes because the command goes through a shell.
    const std::string made =
        "ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=10:duration=2 -f lavfi -i "
        "sine=frequency=" +
        std::to_string(tone) + ":duration=2 -c:v libx264 -preset ultrafast -c:a aac -shortest '" +
        (media / (std::string(name) + ".mp4")).string() + "'";
    ASSERT_EQ(std::system(made.c_str()), 0) << made;
  }
  jvr_test::HttpServer server;
  // The three sources are relative to the page. No handler is set up for "b.mp4", which is how the
  // second video comes to be missing.
  auto page = jvr_test::HttpResponse::text(
      200,
      "<html><head><title>Three clips</title></head><body><video src=\"a.mp4\"></video>"
      "<video src=\"b.mp4\"></video><video src=\"c.mp4\"></video></body></html>");
  page.headers.set("Content-Type", "text/html");
  server.on("/list.html", page);
  for (const std::string name : {"a", "c"}) {
    // The name is copied into the handler because the loop variable is gone by the time a request
    // comes. `media` is taken by reference and was declared before the server, so it outlives it.
    server.on("/" + name + ".mp4", [&, name](const jvr_test::HttpRequest& request) {
      jvr_test::FileResource file;
      file.body = jvr_test::Body::file(media / (name + ".mp4"));
      file.content_type = "video/mp4";
      return jvr_test::file_response(file, request);
    });
  }
  start_with_debian_helpers();

  jvr_ipc::Command asked;
  asked.video_page = server.url("/list.html");
  ASSERT_TRUE(jvr_ipc::send_at(data() / "ipc.json", asked).has_value());
  const std::string window = focused_window(kVideo);
  ASSERT_FALSE(window.empty()) << log();
  // All three are listed, since the page names all three; that one is missing shows when its
  // download runs.
  ASSERT_TRUE(dump_of(kVideo, [](const Json& w) { return labelled(w, "3 of 3 chosen"); }))
      << read_or_empty(session_->dump_path());
  // The playlist's own folder is made when asked.
  const std::string kCreate = "Create folder";
  ASSERT_TRUE(press_until(window, "Download Now", [&](const Json& d) {
    return GuiSession::window(d, kCreate) != nullptr;
  })) << read_or_empty(session_->dump_path());
  const std::string create = focused_window(kCreate);
  ASSERT_FALSE(create.empty()) << read_or_empty(session_->dump_path());
  // The result of the click is ignored on purpose: once a click has been taken the question is
  // gone and there is nothing left to click. What ends the loop is the video window closing.
  ASSERT_TRUE(jvr_test::until([&] {
    click_node(kCreate, create, [](const Json& n) { return n["label"] == "Yes"; });
    return window_gone(kVideo);
  })) << read_or_empty(session_->dump_path());

  // Each row ends, each with its own video.
  std::map<std::string, Json> ended;
  // Rows are gathered by address and counted when they have either completed or failed. Three
  // entries therefore mean three different addresses, each at its end.
  ASSERT_TRUE(jvr_test::until(
      [&] {
        ended.clear();
        for (const Json& i : items()) {
          const std::string status = i.value("status", "");
          if (i.contains("video") && (status == "Complete" || status == "Error"))
            ended[i.value("url", "")] = i;
        }
        return ended.size() == 3;
      },
      300s))
      << read_or_empty(data() / "downloads.json");
  for (const std::string name : {"a", "b", "c"}) {
    SCOPED_TRACE(name);
    // An address with no row gives a new null entry here, which the next check reports together
    // with the saved list.
    const Json& row = ended[server.url("/" + name + ".mp4")];
    ASSERT_TRUE(row.is_object()) << read_or_empty(data() / "downloads.json");
    if (name == "b") {
      EXPECT_EQ(row["status"], "Error") << row.dump();
      continue;
    }
    ASSERT_EQ(row["status"], "Complete") << row.dump();
    // The saved file must equal the served one byte for byte, so the clip was neither repacked nor
    // cut short.
    EXPECT_EQ(jvr_test::read_file(row["dest"].get<std::string>()),
              jvr_test::read_file(media / (name + ".mp4")))
        << row.dump();
  }
}

// A page whose video is declared past what the window reads of it, and which yt-dlp takes for
// a direct link to that video: the quality list gives the video's own size, never the page's.
TEST_F(VideoWindowTest, AQualityShowsTheSizeOfItsVideoNotOfThePage) {
  jvr_test::HttpServer server;
  const std::string clip = server.url("/clip.mp4");
  std::string page = "<html><head><title>A large page</title></head><body>\n";
  // Each paragraph is 1,008 bytes, so just under 3,000 of them push the video's declaration past
  // the first 3,000,000 bytes of the page.
  while (page.size() < 3'000'000)
    page += "<p>" + std::string(1000, 'x') + "</p>\n";
  page +=
      "<script type=\"application/ld+json\">{\"@context\": \"https://schema.org\", \"@type\": "
      "\"VideoObject\", \"name\": \"Clip\", \"contentUrl\": \"" +
      clip + "\"}</script></body></html>\n";
  auto answer = jvr_test::HttpResponse::text(200, std::move(page));
  answer.headers.set("Content-Type", "text/html");
  server.on("/page.html", answer);
  server.on("/clip.mp4", [](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    // The bytes needn't be a playable video: the size and the content type are all that this test
    // uses of them.
    file.body = std::string(48'797, 'v');
    file.content_type = "video/mp4";
    return jvr_test::file_response(file, request);
  });
  start_with_debian_helpers();

  jvr_ipc::Command asked;
  asked.video_page = server.url("/page.html");
  ASSERT_TRUE(jvr_ipc::send_at(data() / "ipc.json", asked).has_value());
  ASSERT_FALSE(focused_window(kVideo).empty()) << log();
  // Waits up to 180 s for a selected row of any name. The exact text is compared afterwards, so a
  // wrong size is reported with what was shown instead of as a timeout.
  const auto shown = session_->wait_dump(
      [](const Json& d) {
        const Json* w = GuiSession::window(d, kVideo);
        return w && !selected_quality(*w).empty();
      },
      180s);
  ASSERT_TRUE(shown) << read_or_empty(session_->dump_path());
  // The window is a part of the dump held in `shown`, which has to stay alive while the label is
  // read.
  const std::string quality = selected_quality(*GuiSession::window(*shown, kVideo));
  // 48,797 bytes, where the page is 3 MB.
  EXPECT_EQ(quality, "MP4, 47.65  KB");
}

// A video row of a stream whose end the window must not make up: one still being recorded, one
// listed in more pieces than one download takes, and one whose program was killed among its
// pieces and started again. Each ends as its stream allows, the row telling why when it fails,
// and the folder holds nothing else of it.
TEST_F(VideoWindowTest, AStreamRowEndsAsItsStreamAllowsAndLeavesNothingElse) {
  const fs::path hls = home_ / "media" / "hls";
  ASSERT_TRUE(jvr_test::make_hls(hls));
  std::string same = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
  // Half a million entries, all naming the same piece, go well past the bound of 100,000 in the
  // expected message. At 27 bytes each the list is about 13.5 MB. It does have an end mark, so it
  // can't be refused as a live stream.
  for (int i = 0; i < 500'000; ++i)
    same += "#EXTINF:2,\nhls/piece000.ts\n";
  same += "#EXT-X-ENDLIST\n";
  const auto playlist = [](std::string text) {
    auto answer = jvr_test::HttpResponse::text(200, std::move(text));
    answer.headers.set("Content-Type", "application/vnd.apple.mpegurl");
    return answer;
  };
  const auto began = std::chrono::steady_clock::now();
  // Atomic because the server's handlers read it while the test changes it. Like `began` and `hls`
  // it is declared before the server, so the handlers' references stay valid for as long as the
  // server runs.
  std::atomic<bool> slow{false};
  jvr_test::HttpServer server;
  server.on("/same.m3u8", playlist(same));
  // A billion one-second pieces in a 2-KB presentation.
  const std::string piece_list =
      "<SegmentTemplate timescale=\"1\" duration=\"1\" "
      "media=\"seg-$RepresentationID$-$Number$.m4s\" "
      "initialization=\"init-$RepresentationID$.mp4\" startNumber=\"1\"/>";
  auto billion = jvr_test::HttpResponse::text(
      200,
      "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
      "mediaPresentationDuration=\"PT1000000000S\" minBufferTime=\"PT2S\" "
      "profiles=\"urn:mpeg:dash:profile:isoff-live:2011\"><Period id=\"0\"><AdaptationSet "
      "mimeType=\"video/mp4\">" +
          piece_list +
          "<Representation id=\"v1\" codecs=\"avc1.64001f\" width=\"1280\" height=\"720\" "
          "bandwidth=\"2000000\"/></AdaptationSet></Period></MPD>\n");
  billion.headers.set("Content-Type", "application/dash+xml");
  server.on("/billion.mpd", billion);
  // Grows by a 2-s piece every 2 s, with no end in it.
  server.on("/live.m3u8", [&](const jvr_test::HttpRequest&) {
    // The list starts with 3 pieces and stops growing at 40: after 10 s it has 3 + 5 = 8, and 40
    // is reached after 74 s. Without an end mark a player has to take such a list as still going
    // on.
    const long listed = std::min<long>(40, 3 + std::chrono::duration_cast<std::chrono::seconds>(
                                                   std::chrono::steady_clock::now() - began)
                                                       .count() /
                                                   2);
    std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n";
    // The numbers are padded to three digits to match the files on disk, as in piece007 and
    // piece039.
    for (long i = 0; i < listed; ++i)
      text += "#EXTINF:2.0,\nhls/piece" + std::string(i < 10 ? "00" : "0") + std::to_string(i) +
              ".ts\n";
    return playlist(text);
  });
  server.on_prefix("/hls/", [&](const jvr_test::HttpRequest& request) {
    // Just the last part of the request's path is used, so each request is answered from the one
    // folder with the pieces.
    const fs::path file = hls / fs::path(request.path()).filename();
    if (file.extension() != ".ts") return playlist(jvr_test::read_file(file));
    auto answer = jvr_test::HttpResponse::text(200, jvr_test::read_file(file));
    answer.headers.set("Content-Type", "video/mp2t");
    // With 400 ms for each piece the download lasts long enough to be killed while pieces are
    // still missing.
    if (slow) answer.delivery.delay = std::chrono::milliseconds(400);
    return answer;
  });
  struct Case {
    const char* name;
    const char* path;       // the address handed to the window
    const char* stem;       // the row's file name without its extension
    const char* told;       // what the row's error says; none when the row ends Complete
    bool killed;            // the program is killed among the pieces and started again
    bool looked_up = true;  // false: the window's look-up itself ends with `told`, no row made
  };
  // The texts are parts of the whole message. For the last case only its beginning is given, so
  // the bound that stopped the helper is left open.
  const Case cases[] = {
      {"still being recorded", "/live.m3u8", "live", "the stream is live, still being recorded",
       false},
      {"past the pieces' bound", "/same.m3u8", "same",
       "the stream is listed in more than 100000 pieces", false},
      {"killed among the pieces", "/hls/index.m3u8", "index", nullptr, true},
      {"past the helper's bounds", "/billion.mpd", "billion", "yt-dlp was stopped: ", false, false},
  };
  const fs::path folder = downloads() / "Video";
  // Made before the program starts, and needed by `own` below, which throws when the folder isn't
  // there.
  fs::create_directories(folder);
  start_with_debian_helpers();
  // Lists what the folder holds for one case: the finished file and also leftovers such as
  // "index.mp4.jvr.pieces". The dot after the stem keeps out names that merely begin with the same
  // letters.
  const auto own = [&](const char* stem) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().starts_with(std::string(stem) + "."))
        names.push_back(entry.path().filename().string());
    return names;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the address is sent, so that even the first piece of the killed case comes slowly
    // while the other cases run at full speed.
    slow = c.killed;
    const std::string address = server.url(c.path);
    jvr_ipc::Command asked;
    asked.video_page = address;
    ASSERT_TRUE(jvr_ipc::send_at(data() / "ipc.json", asked).has_value());
    const std::string window = focused_window(kVideo);
    ASSERT_FALSE(window.empty()) << log();
    if (!c.looked_up) {
      // The label is checked to be a string first, as it can't be read as text otherwise.
      const auto tells = [&](const Json& n) {
        return n["label"].is_string() &&
               plain(n["label"].get<std::string>()).find(c.told) != std::string::npos;
      };
      // The wait for the dump is repeated for up to 180 s, since the helper has to run into its
      // bound before the window can say so.
      EXPECT_TRUE(jvr_test::until(
          [&] {
            return dump_of(kVideo, [&](const Json& w) { return GuiSession::node(w, tells); })
                .has_value();
          },
          180s))
          << read_or_empty(session_->dump_path());
      // No row exists in this case, so the window is closed by hand. That also clears the way for
      // a next case, which looks for a window with the same title.
      EXPECT_TRUE(press_until(window, "Cancel", [](const Json& d) {
        return GuiSession::window(d, kVideo) == nullptr;
      })) << read_or_empty(session_->dump_path());
      EXPECT_EQ(own(c.stem), std::vector<std::string>{});
      continue;
    }
    // The predicate asks for an enabled button, as the window may still be looking the address up
    // when it first appears.
    ASSERT_TRUE(click_until(
        window,
        [](const Json& n) {
          return n["role"] == "button" && n["label"] == "Download Now" && n["enabled"] == true;
        },
        [](const Json& d) { return GuiSession::window(d, kVideo) == nullptr; }))
        << log();
    if (c.killed) {
      const fs::path pieces = folder / (std::string(c.stem) + ".mp4.jvr.pieces");
      // More than 8 entries show that the download is well under way. The folder may not exist
      // yet, and with the error code that counts as not ready instead of throwing.
      ASSERT_TRUE(jvr_test::until(
          [&] {
            std::error_code ec;
            return fs::is_directory(pieces, ec) &&
                   std::distance(fs::directory_iterator(pieces, ec), fs::directory_iterator()) > 8;
          },
          300s))
          << log();
      // SIGKILL can't be caught, so the program gets no chance to save or tidy up. The new start
      // has to make do with what was already on disk, and the wait makes sure the old process has
      // ended first.
      program_->kill(SIGKILL);
      program_->wait(60s);
      slow = false;
      // The log still holds the first run's "first frame drawn, ", so the search begins at its
      // present length: at 5,000 characters seen and 6,200 now it starts at 5,000. If the log has
      // become shorter than it was, it is a new one and is searched from the start.
      const std::size_t seen = log().size();
      program_ = session_->start(JVR_APP_PROGRAM, {}, helpers_env());
      ASSERT_TRUE(jvr_test::until([&] {
        const std::string now = log();
        return now.find("first frame drawn, ", now.size() < seen ? 0 : seen) != std::string::npos;
      })) << log();
      // The row, stopped by the kill, is resumed by hand.
      const std::string main = focused_window(kTitle);
      ASSERT_FALSE(main.empty()) << log();
      const std::string label = std::string(c.stem) + ".mp4, ";
      // Each round selects the row and then presses "Resume", which has to be enabled. Both clicks
      // may miss, so the saved status decides: up to 10 s a round for it to leave "Stopped", and
      // up to 120 s in all.
      ASSERT_TRUE(jvr_test::until(
          [&] {
            click_node(kTitle, main, [&](const Json& n) {
              return n["role"] == "list box option" && n["label"].is_string() &&
                     n["label"].get<std::string>().starts_with(label);
            });
            click_node(kTitle, main, [](const Json& n) {
              return n["label"] == "Resume" && n["enabled"] == true;
            });
            return !row_of(
                        address, [](const Json& i) { return i.value("status", "") != "Stopped"; },
                        10s)
                        .is_null();
          },
          120s))
          << read_or_empty(data() / "downloads.json");
    }
    // Either end is accepted here, so that a wrong one is reported below with the whole row and
    // not as a timeout.
    const Json row = row_of(
        address,
        [](const Json& i) {
          const std::string status = i.value("status", "");
          return status == "Complete" || status == "Error";
        },
        300s);
    ASSERT_TRUE(row.is_object()) << read_or_empty(data() / "downloads.json");
    if (c.told != nullptr) {
      EXPECT_EQ(row["status"], "Error") << row.dump();
      EXPECT_TRUE(row["error"].is_string() &&
                  plain(row["error"].get<std::string>()).find(c.told) != std::string::npos)
          << row.dump();
      // A failed row must leave neither a part file nor a folder of pieces behind.
      EXPECT_EQ(own(c.stem), std::vector<std::string>{}) << row.dump();
    } else {
      ASSERT_EQ(row["status"], "Complete") << row.dump();
      const std::string saved = std::string(c.stem) + ".mp4";
      EXPECT_EQ(own(c.stem), std::vector<std::string>{saved}) << row.dump();
      // The pieces were repacked into an MP4, so the bytes can't be compared with the source.
      // Equal decoded frames show that the kill neither lost a piece nor put one in twice.
      EXPECT_EQ(jvr_test::decoded_frames(folder / saved),
                jvr_test::decoded_frames(hls / "index.m3u8"));
    }
  }
}

const std::string kGallery = "Download a gallery";

TEST_F(VideoWindowTest, AGalleryThatGalleryDlReadsBecomesAGeneralRowWithItsLimit) {
  start_with_helpers();
  second_start_with({"/show", "gallery"});
  const std::string window = focused_window(kGallery);
  ASSERT_FALSE(window.empty()) << log();
  // The text and the enabled button are asked for in the same dump, because the Return pressed
  // further down relies on the button being ready.
  ASSERT_TRUE(dump_of(kGallery, [](const Json& w) {
    const Json* now = labelled_node(w, "Download Now");
    return labelled(w, "gallery-dl can download this gallery's files.") && now &&
           (*now)["enabled"] == true;
  })) << read_or_empty(session_->dump_path());
  const auto limit_box = [](const Json& n) {
    return n["role"] == "text input" && n["label"] == "Files at most";
  };
  bool focused = false;
  // The same repeated click as `click_until`, written out because that one looks for the video
  // window. The typing must not start before the box has the keyboard.
  for (int i = 0; i < 5 && !focused; ++i) {
    ASSERT_TRUE(click_node(kGallery, window, limit_box));
    focused = session_
                  ->wait_dump(in(kGallery,
                                 [&](const Json& w) {
                                   const Json* n = GuiSession::node(w, limit_box);
                                   return n && (*n)["focused"] == true;
                                 }),
                              20s)
                  .has_value();
  }
  ASSERT_TRUE(focused) << read_or_empty(session_->dump_path());
  // The letter is typed on purpose: the box keeps digits alone, so "12a3" becomes 123.
  session_->tool("xdotool", {"type", "--window", window, "12a3"});
  ASSERT_TRUE(dump_of(kGallery, [](const Json& w) { return with_value(w, "123") != nullptr; }))
      << read_or_empty(session_->dump_path());
  key("Return");
  ASSERT_TRUE(window_gone(kGallery)) << read_or_empty(session_->dump_path());
  Json row;
  // Goes through all the rows and keeps the last one with a "gallery" part; it stays null, and the
  // wait goes on, until there is one.
  ASSERT_TRUE(jvr_test::until([&] {
    for (const Json& i : items())
      if (i.contains("gallery")) row = i;
    return !row.is_null();
  })) << read_or_empty(data() / "downloads.json");
  EXPECT_EQ(row["gallery"]["limit"], 123) << row.dump();
  EXPECT_EQ(row["category"], "General") << row.dump();
  // The gallery job names its folder after the host and the album.
  EXPECT_EQ(fs::path(row["dest"].get<std::string>()),
            downloads() / "gallery.example.com - harbour-lights")
      << row.dump();
}

TEST_F(VideoWindowTest, AFailedGalleryCheckStaysUntilTheAddressIsEdited) {
  start_with_helpers();
  second_start_with({"/show", "gallery"});
  const std::string window = focused_window(kGallery);
  ASSERT_FALSE(window.empty()) << log();
  ASSERT_TRUE(dump_of(kGallery, [](const Json& w) {
    return labelled(w, "gallery-dl can download this gallery's files.");
  })) << read_or_empty(session_->dump_path());
  const fs::path calls_log = bin() / "gallery.log";
  // One check was made for the sample's address. The script leaves its version call out of this
  // log, so the count starts at exactly 1.
  ASSERT_EQ(lines_of(calls_log), 1u);
  // An edit that breaks the check.
  const auto address_box = [](const Json& n) {
    return n["role"] == "text input" && n["label"] == "Page address";
  };
  bool focused = false;
  for (int i = 0; i < 5 && !focused; ++i) {
    ASSERT_TRUE(click_node(kGallery, window, address_box));
    focused = session_
                  ->wait_dump(in(kGallery,
                                 [&](const Json& w) {
                                   const Json* n = GuiSession::node(w, address_box);
                                   return n && (*n)["focused"] == true;
                                 }),
                              20s)
                  .has_value();
  }
  ASSERT_TRUE(focused) << read_or_empty(session_->dump_path());
  // Moves to the end of the address, so that "/broken" is added to it and not put in where the
  // click landed.
  key("End");
  // The "--" ends xdotool's own options, so what follows is taken as text to type.
  session_->tool("xdotool", {"type", "--window", window, "--", "/broken"});
  // "Forbidden" comes from the script's error output, so finding it shows that the helper's own
  // message reached the window. The button must be off at the same time.
  const auto failed = [](const Json& w) {
    const Json* now = labelled_node(w, "Download Now");
    return GuiSession::node(w,
                            [](const Json& n) {
                              return n["label"].is_string() &&
                                     n["label"].get<std::string>().find("Forbidden") !=
                                         std::string::npos;
                            }) != nullptr &&
           now && (*now)["enabled"] == false;
  };
  ASSERT_TRUE(dump_of(kGallery, failed)) << read_or_empty(session_->dump_path());
  // How many checks the typing caused isn't fixed, so the count is read once the failure shows and
  // later steps compare with it. It is at least 2: the first check and one for the edited address.
  const std::size_t after_edit = lines_of(calls_log);
  ASSERT_GE(after_edit, 2u);
  // Frames drawn by the pointer moving over the window ask nothing again.
  for (int i = 0; i < 10; ++i)
    session_->tool("xdotool", {"mousemove", "--window", window, std::to_string(40 + i * 30),
                               std::to_string(60 + i * 10)});
  ASSERT_TRUE(dump_of(kGallery, failed));
  EXPECT_EQ(lines_of(calls_log), after_edit);
  // One more letter: exactly one more check.
  key("x");
  // The address now ends in "brokenx", which still holds "broken" and so fails again. The count is
  // read once more after the failure shows, to catch a second check that comes late.
  ASSERT_TRUE(jvr_test::until([&] { return lines_of(calls_log) == after_edit + 1; }))
      << lines_of(calls_log);
  ASSERT_TRUE(dump_of(kGallery, failed)) << read_or_empty(session_->dump_path());
  EXPECT_EQ(lines_of(calls_log), after_edit + 1);
}

// The file picker zenity draws, answered by typing the path into its location.
class HelpersWindowTest : public VideoWindowTest {
 protected:
  // Skipping in SetUp keeps the test's body from running, so a machine without zenity reports a
  // skip and not a failure.
  void SetUp() override {
    if (jvr_test::find_tool("zenity").empty()) GTEST_SKIP() << "zenity is not installed";
  }
  // Until the window shows the effect: a Return may go to the location's completion.
  void pick(const std::string& title, const fs::path& path, const std::function<bool()>& effect) {
    // The title is anchored at both ends, so a window that merely contains these words isn't taken
    // for the picker.
    const std::string id = session_->find_window({"--onlyvisible", "--name", "^" + title + "$"});
    ASSERT_FALSE(id.empty()) << "no picker titled " << title;
    session_->tool("xdotool", {"windowactivate", "--sync", id});
    // In a GTK file picker this opens the location line, where a whole path can be typed instead
    // of going through the folders.
    key("ctrl+l");
    session_->tool("xdotool", {"type", "--delay", "20", path.string()});
    // Each Return is followed by the caller's own wait for the effect. If nothing came of it, the
    // picker is brought to the front again before the next try, up to six times.
    for (int i = 0; i < 6; ++i) {
      key("Return");
      if (effect()) return;
      session_->tool("xdotool", {"windowactivate", "--sync", id});
    }
    FAIL() << "the picker's answer never arrived: " << read_or_empty(session_->dump_path());
  }
  // The script prints the same line whatever it is asked, so `says` is its answer to a version
  // question too. It has to be executable to be run at all.
  fs::path program(const std::string& name, const std::string& says) {
    const fs::path path = home_ / "mine" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\necho " << says << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }
};

TEST_F(HelpersWindowTest, AnotherProgramIsCheckedRecordedAndForgotten) {
  start_with_helpers();
  second_start_with({"/show", "video-helpers"});
  const std::string kHelpers = "Helpers";
  const std::string window = focused_window(kHelpers);
  ASSERT_FALSE(window.empty()) << log();
  // Within a short wait, so that a lost Return can be pressed again.
  const auto status_is = [&](const std::string& text) {
    const auto shown = [&](const Json& w) {
      return GuiSession::node(w, [&](const Json& n) {
               return n["label"].is_string() && plain(n["label"]) == text;
             }) != nullptr;
    };
    return session_->wait_dump(in(kHelpers, shown), 20s).has_value();
  };
  // Each helper's row has one, told apart by what the row says: the first is yt-dlp's.
  const auto use_another = [](const Json& n) {
    return n["role"] == "button" && n["label"].is_string() &&
           n["label"].get<std::string>().starts_with("Use another program...");
  };
  // The wrong program comes first and is turned down with a message; the one that answers with a
  // version comes second. The record read afterwards must hold the second, which also shows that
  // the first left nothing in its place.
  for (const auto& [says, then] :
       {std::pair<std::string, std::string>{"hello world", "this program isn't yt-dlp"},
        {"2025.01.15", ""}}) {
    SCOPED_TRACE(says);
    const fs::path path = program(says == "hello world" ? "hello" : "good", says);
    // The picker opens on the press that reaches the window: pressed again until it shows.
    bool opened = false;
    // A press can be lost here as well. The picker is a window of another process, so it is looked
    // for by its title and not in the program's dump.
    for (int i = 0; i < 5 && !opened; ++i) {
      ASSERT_FALSE(focused_window(kHelpers).empty());
      ASSERT_TRUE(click_node(kHelpers, window, use_another));
      opened = !session_->find_window({"--onlyvisible", "--name", "^Choose yt-dlp$"}, 20s).empty();
    }
    ASSERT_TRUE(opened) << read_or_empty(session_->dump_path());
    // An accepted program is shown with its path and the version it printed, a refused one with
    // the reason alone.
    const std::string expected =
        then.empty() ? "Your own program: " + path.string() + " (2025.01.15)" : then;
    pick("Choose yt-dlp", path, [&] { return status_is(expected); });
  }
  const Json recorded = Json::parse(read_or_empty(data() / "tools" / "programs.json"));
  EXPECT_EQ(recorded["yt-dlp"]["exe"], (home_ / "mine" / "good").string()) << recorded.dump();
  EXPECT_EQ(recorded["yt-dlp"]["version"], "2025.01.15") << recorded.dump();

  // The own copy again: the choice goes, and the row tells the copy the system has.
  ASSERT_FALSE(focused_window(kHelpers).empty());
  ASSERT_TRUE(click_node(kHelpers, window, [](const Json& n) {
    return n["role"] == "button" && n["label"].is_string() &&
           n["label"].get<std::string>().starts_with("Use the program's own copy") &&
           n["enabled"] == true;
  }));
  // With the choice gone the row names the scripted copy, which lies in the first folder on PATH.
  ASSERT_TRUE(status_is("Your system's: " + (bin() / "yt-dlp").string()))
      << read_or_empty(session_->dump_path());
  // Parsed without exceptions, because the file may be missing or empty once nothing is recorded.
  // That gives a value that is no object and counts as forgotten, just like an object without the
  // entry.
  const Json after = Json::parse(read_or_empty(data() / "tools" / "programs.json"), nullptr, false);
  EXPECT_FALSE(after.is_object() && after.contains("yt-dlp")) << after.dump();
}

}  // namespace
