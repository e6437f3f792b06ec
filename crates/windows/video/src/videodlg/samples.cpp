// The built-in pages of the window previews: records of yt-dlp's shape on an example domain.
#include <charconv>

#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/resolve/info.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"

namespace skerrydownloadmanager::videodlg {
namespace {

// Fills the dialog with fixed content, so that a preview has something to show without looking up
// a page. The two single-video samples parse a JSON record and hand it to `set_video`; the list
// sample builds its playlist entries directly and then selects a quality. All three give `address`
// and `looked_address` the same text and clear `look_up_now` before they put their content in.
constexpr std::string_view kSamplePage = "https://video.example.com/watch?v=talk-2025";

// A talk: two sound-only formats, 360p with sound, picture-only formats up to 2160p (some
// HDR), three uploaded subtitle tracks and two automatic ones.
constexpr std::string_view kTalk = R"({
  "title": "Building a download manager, a talk",
  "duration": 1815,
  "formats": [
    {"format_id": "140", "ext": "m4a", "vcodec": "none", "acodec": "mp4a.40.2", "tbr": 129.5,
     "filesize": 29378522},
    {"format_id": "251", "ext": "webm", "vcodec": "none", "acodec": "opus", "tbr": 135.2,
     "filesize": 30672911},
    {"format_id": "18", "ext": "mp4", "height": 360, "fps": 30, "vcodec": "avc1.42001E",
     "acodec": "mp4a.40.2", "tbr": 503.1, "filesize": 114137410},
    {"format_id": "136", "ext": "mp4", "height": 720, "fps": 30, "vcodec": "avc1.4d401f",
     "acodec": "none", "tbr": 1210.4, "filesize": 274600120},
    {"format_id": "247", "ext": "webm", "height": 720, "fps": 30, "vcodec": "vp9",
     "acodec": "none", "tbr": 1020.7, "filesize_approx": 231563000},
    {"format_id": "137", "ext": "mp4", "height": 1080, "fps": 30, "vcodec": "avc1.640028",
     "acodec": "none", "tbr": 2450.3, "filesize": 555897210},
    {"format_id": "248", "ext": "webm", "height": 1080, "fps": 30, "vcodec": "vp9",
     "acodec": "none", "tbr": 1980.0, "filesize_approx": 449201000},
    {"format_id": "271", "ext": "webm", "height": 1440, "fps": 30, "vcodec": "vp9",
     "acodec": "none", "tbr": 5601.8, "filesize": 1270845330},
    {"format_id": "313", "ext": "webm", "height": 2160, "fps": 30, "vcodec": "vp9",
     "acodec": "none", "tbr": 12420.6, "filesize": 2817859000},
    {"format_id": "337", "ext": "webm", "height": 2160, "fps": 60, "vcodec": "vp09.02.51.10",
     "acodec": "none", "dynamic_range": "HDR10", "tbr": 20110.2, "filesize_approx": 4562500000}
  ],
  "subtitles": {
    "en": [{"ext": "vtt", "name": "English"}],
    "de": [{"ext": "vtt", "name": "Deutsch"}],
    "fr": [{"ext": "vtt", "name": "Français"}]
  },
  "automatic_captions": {
    "es": [{"ext": "vtt", "name": "Español"}],
    "it": [{"ext": "vtt", "name": "Italiano"}]
  }
})";

// One sound-only and two picture-only formats, no subtitles: the best qualities need ffmpeg.
constexpr std::string_view kAdaptive = R"({
  "title": "A short clip in two qualities",
  "duration": 95,
  "formats": [
    {"format_id": "a1", "ext": "m4a", "vcodec": "none", "acodec": "mp4a.40.2", "tbr": 128,
     "filesize": 1520000},
    {"format_id": "v720", "ext": "mp4", "height": 720, "fps": 30, "vcodec": "avc1.4d401f",
     "acodec": "none", "tbr": 1500, "filesize": 17812500},
    {"format_id": "v1080", "ext": "mp4", "height": 1080, "fps": 30, "vcodec": "avc1.640028",
     "acodec": "none", "tbr": 3000, "filesize": 35625000}
  ]
})";

}  // namespace

void VideoDialog::show_sample() {
  // Parsing comes before any member is written, so a record that fails to parse leaves the dialog
  // as it was.
  auto parsed = jvr_tools::resolve::parse(kTalk);
  if (!parsed) return;
  address = std::string(kSamplePage);
  looked_address = address;
  look_up_now = false;
  set_video(std::move(*parsed));
}

void VideoDialog::show_sample_adaptive(bool runtime) {
  auto parsed = jvr_tools::resolve::parse(kAdaptive);
  if (!parsed) return;
  // The flag isn't part of the JSON, so one record serves the preview both with and without it. It
  // has to be set before the record is moved into `set_video`.
  parsed->js_runtime_needed = runtime;
  address = std::string(kSamplePage);
  looked_address = address;
  look_up_now = false;
  set_video(std::move(*parsed));
}

// `argument` is a decimal index into `picks(true)` and selects the quality the preview opens with;
// text that isn't a valid index leaves the default in place.
void VideoDialog::show_sample_list(std::string_view argument) {
  constexpr std::string_view kTitles[] = {
      "Segmented downloads, explained", "Resuming a broken download",
      "Torrents and magnet links",      "A private video",
      "Queues and the scheduler",       "Video pages and subtitles"};
  const std::string page = "https://video.example.com/playlist?list=course";
  address = page;
  looked_address = page;
  look_up_now = false;
  // An earlier single video or error is cleared, so that neither stays beside the playlist.
  video.reset();
  error.reset();
  // The 6 matches the number of titles above; adding or removing a title means changing it too.
  playlist = playlistdlg::PlaylistView::make({6, "Download managers, a course"}, {}, page, {});
  std::uint64_t index = 0;
  for (const std::string_view title : kTitles) {
    // Counting starts at 1, so the first entry gets the address ending in `course-1`.
    ++index;
    jvr_tools::playlist::Entry entry;
    entry.address = "https://video.example.com/watch?v=course-" + std::to_string(index);
    entry.title = std::string(title);
    entry.index = index;
    // Lengths differ from row to row: entry 1 gets 347 seconds and entry 6 gets 582.
    entry.duration = 300.0 + double(index) * 47;
    // Entry 4 is the title "A private video", so this number must follow if the titles are
    // reordered.
    entry.unavailable = index == 4;
    playlist->take(std::move(entry));
  }
  // Programs already known to the dialog are kept. Otherwise the installed tools of the machine
  // are looked up, so this part of the preview depends on where it runs; without a tools directory
  // both program fields stay as `emplace` left them.
  if (!programs) {
    programs.emplace();
    programs->tools = jvr_tools::tools_dir();
    if (programs->tools) {
      programs->ytdlp = jvr_tools::installed(*programs->tools);
      programs->ffmpeg = jvr_tools::ffmpeg::installed(*programs->tools);
    }
  }
  const auto all = playlistdlg::picks(true);
  // The default relies on `picks(true)` giving at least four picks.
  std::size_t chosen_pick = 3;
  std::size_t read = 0;
  // The number must fill the whole argument and lie within the picks. "5" selects pick 5 if there
  // is one, while "5x", "-1" and an empty argument all keep pick 3.
  const auto [end, failed] =
      std::from_chars(argument.data(), argument.data() + argument.size(), read);
  if (!argument.empty() && failed == std::errc{} && end == argument.data() + argument.size() &&
      read < all.size())
    chosen_pick = read;
  // Quality, extension and the sound-only flag all come from the same pick and must change
  // together; `follow_sound` runs last, once the flag is set.
  playlist->quality = chosen_pick;
  playlist->ext = all[chosen_pick].ext;
  playlist->sound_only =
      jvr_tools::resolve::sound_only(all[chosen_pick].format, all[chosen_pick].ext);
  follow_sound();
}

}  // namespace skerrydownloadmanager::videodlg
