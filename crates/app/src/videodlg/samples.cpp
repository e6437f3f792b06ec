// The built-in pages of the window previews: records of yt-dlp's shape on an example domain.
#include "jvr_tools/resolve/info.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"

namespace skerrydownloadmanager::videodlg {
namespace {

// Both samples put this address in the dialog, so the previews need no real page and no network
// address of a user's.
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

// Fills the dialog from the talk record through the same parser and set_video call that the
// adaptive sample uses, so the preview depends on the record staying valid for that parser.
void VideoDialog::show_sample() {
  auto parsed = jvr_tools::resolve::parse(kTalk);
  // A record that does not parse leaves the dialog as it was: no field is written before this
  // check.
  if (!parsed) return;
  address = std::string(kSamplePage);
  // The looked-up address is made equal to the shown one, so the two agree that the record set
  // below belongs to the address in the box.
  looked_address = address;
  // Clears a look-up still asked for, which would otherwise stay set beside the built-in record.
  look_up_now = false;
  set_video(std::move(*parsed));
}

// Shows the record whose 720p and 1080p pictures come without sound. Its sizes follow from rate
// and length: 1500 kbit/s over 95 s is 1500000 * 95 / 8 = 17812500 bytes, the size given for v720.
// Keep the three in step when changing one.
void VideoDialog::show_sample_adaptive(bool runtime) {
  auto parsed = jvr_tools::resolve::parse(kAdaptive);
  if (!parsed) return;
  // The flag is not in the JSON text; it is set on the parsed record, and must be set before the
  // record is moved into set_video.
  parsed->js_runtime_needed = runtime;
  address = std::string(kSamplePage);
  looked_address = address;
  look_up_now = false;
  // Last, because the record is moved from here and must not be read afterwards.
  set_video(std::move(*parsed));
}

}  // namespace skerrydownloadmanager::videodlg
