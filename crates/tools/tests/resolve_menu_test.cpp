// The quality menu with and without ffmpeg, the subtitle offers and the selector rules.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jvr_tools/resolve/menu.hpp"

namespace jvr_tools::resolve {
namespace {

Format stream(std::string id, std::string ext, std::optional<std::uint32_t> height,
              std::optional<std::string> vcodec, std::optional<std::string> acodec,
              std::optional<std::uint64_t> size = std::nullopt) {
  Format f;
  f.format_id = std::move(id);
  f.ext = std::move(ext);
  f.height = height;
  f.has_video = vcodec != "none";
  f.has_audio = acodec != "none";
  f.vcodec = std::move(vcodec);
  f.acodec = std::move(acodec);
  f.size = size;
  f.approx = !size;
  return f;
}

std::vector<std::string> labels(const std::vector<Choice>& menu) {
  std::vector<std::string> out;
  for (const auto& c : menu)
    out.push_back(c.label);
  return out;
}

const std::vector<std::string> kMp3Labels = {"Audio only MP3 VBR", "Audio only MP3 320 kbps",
                                             "Audio only MP3 256 kbps", "Audio only MP3 192 kbps",
                                             "Audio only MP3 128 kbps"};

TEST(QualityMenu, WithFfmpegOneLineAHeightMergedWithTheBestFittingSound) {
  Video video;
  video.duration = 10;
  video.formats = {
      stream("137", "mp4", 1080, "avc1.640028", "none", 1000),
      stream("248", "webm", 1080, "vp9", "none", 900),
      stream("399", "mp4", 1080, "av01.0.08M.08", "none", 800),
      stream("401", "mp4", 2160, "av01.0.12M.08", "none", 5000),
      stream("313", "webm", 2160, "vp9", "none", 6000),
      stream("271", "webm", 1440, "vp9", "none"),
      stream("hls-720", "mp4", 720, "avc1.4d401f", "none", 300),
      stream("251", "webm", std::nullopt, "none", "opus", 50),
      stream("140", "m4a", std::nullopt, "none", "mp4a.40.2", 40),
  };
  video.formats[6].m3u8 = true;
  const auto menu = choices(video, true);
  std::vector<std::string> want = {"2160p (4K)", "1440p (2K) \u00b7 MKV", "1080p", "720p"};
  want.insert(want.end(), kMp3Labels.begin(), kMp3Labels.end());
  ASSERT_EQ(labels(menu), want);
  EXPECT_EQ(menu[0].format,
            "401+140/bv*[height=2160]+ba[ext=m4a]/bv*[height=2160]+ba/b[height=2160]");
  EXPECT_EQ(menu[0].codec, "AV1");
  EXPECT_EQ(menu[1].format, "271+140/bv*[height=1440]+ba/b[height=1440]");
  EXPECT_EQ(menu[1].ext, "mkv");
  EXPECT_TRUE(menu[1].approx);  // the picture has no size
  EXPECT_EQ(menu[2].format,
            "137+140/bv*[height=1080]+ba[ext=m4a]/bv*[height=1080]+ba/b[height=1080]");
  EXPECT_EQ(menu[2].ext, "mp4");
  EXPECT_EQ(menu[2].size, 1040U);
  EXPECT_FALSE(menu[2].approx);
  EXPECT_EQ(menu[3].format,
            "hls-720+140/bv*[height=720]+ba[ext=m4a]/bv*[height=720]+ba/b[height=720]");
  EXPECT_EQ(menu[4].format, "mp3:0");
  EXPECT_EQ(menu[4].size, 10U * 245 * 125);
  EXPECT_EQ(menu[5].kbps, 320U);
  EXPECT_TRUE(menu[8].approx);

  // Ids the selector language reserves, or that hold a blank, start at the fallback.
  video.formats = {stream("MP4", "mp4", 480, "avc1", "none", 10),
                   stream("a b", "m4a", std::nullopt, "none", "mp4a.40.2", 5)};
  video.duration.reset();
  const auto reserved = choices(video, true);
  ASSERT_EQ(reserved.size(), 6U);
  EXPECT_EQ(reserved[0].format, "bv*[height=480]+ba[ext=m4a]/bv*[height=480]+ba/b[height=480]");
  EXPECT_TRUE(reserved[0].approx);
  EXPECT_EQ(reserved[1].size, std::nullopt);  // no duration, no MP3 sizes
}

TEST(QualityMenu, WithoutFfmpegTheFilesAsTheyAreAndTheOriginalSounds) {
  Video video;
  video.formats = {
      stream("22", "mp4", 720, "avc1.64001F", "mp4a.40.2", 700),
      stream("43", "webm", 720, "avc1.64001F", "vorbis", 600),
      stream("h", "mp4", 2160, "hvc1", "mp4a", 9000),
      stream("s", "mp4", 2160, "hvc1", "mp4a", 8000),
      stream("v", "mp4", 480, "vp9", "none", 100),  // no sound: not offered
      stream("m4a-hls", "m4a", std::nullopt, "none", "mp4a.40.2", 60),
      stream("140", "m4a", std::nullopt, "none", "mp4a.40.2", 50),
      stream("251", "webm", std::nullopt, "none", "opus", 40),
      stream("direct", "mp4", std::nullopt, "avc1", "mp4a"),
  };
  video.formats[0].fps = 29.97;
  video.formats[1].fps = 29.97;
  video.formats[2].dynamic_range = "HDR10";
  video.formats[3].fps = 0.3;
  video.formats[5].m3u8 = true;
  video.formats[6].tbr = 128.5;
  const auto menu = choices(video, false);
  ASSERT_EQ(labels(menu),
            (std::vector<std::string>{
                "2160p \u00b7 H.265 \u00b7 HDR", "2160p \u00b7 H.265 \u00b7 SDR",
                "720p \u00b7 H.264 \u00b7 30 fps", "720p \u00b7 WEBM \u00b7 H.264 \u00b7 30 fps",
                "MP4", "Audio only original WEBM", "Audio only original M4A"}));
  EXPECT_EQ(menu[1].fps, std::nullopt);
  EXPECT_EQ(menu[2].format, "22/b[height=720]");
  EXPECT_EQ(menu[4].format, "direct");
  EXPECT_EQ(menu[5].format, "251/ba");
  EXPECT_EQ(menu[6].format, "140/ba");
  EXPECT_EQ(menu[6].kbps, 129U);
  EXPECT_EQ(menu[6].size, 50U);

  // With ffmpeg the two 720p files compete for one line.
  const auto merged = choices(video, true);
  EXPECT_EQ(std::ranges::count_if(merged, [](const Choice& c) { return c.height == 720U; }), 1);
}

TEST(QualityMenu, SelectorsAndSubtitleOffers) {
  struct Case {
    std::string_view format;
    std::string_view ext;
    std::optional<std::string> mp3;
    bool original;
    bool sound_only;
  };
  const Case cases[] = {
      {"mp3:0", "mp3", "0", false, true},
      {"mp3:192", "mp3", "192K", false, true},
      {"mp3:160", "mp3", std::nullopt, false, true},  // an mp3 container is sound all the same
      {"mp3:0192", "mkv", std::nullopt, false, false},
      {"ba", "mkv", std::nullopt, true, true},
      {"251/ba", "mkv", std::nullopt, true, true},
      {"bestaudio", "mkv", std::nullopt, false, false},
      {"ba*", "mkv", std::nullopt, false, false},
      {"22", "m4a", std::nullopt, false, true},
      {"22", "mp4", std::nullopt, false, false},
      {"opus:", "mkv", std::nullopt, false, true},
      {"opus", "mkv", std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(mp3_quality(c.format), c.mp3);
    EXPECT_EQ(original_sound(c.format), c.original);
    EXPECT_EQ(sound_only(c.format, c.ext), c.sound_only);
  }
  EXPECT_EQ(audio_conversion("opus:"), (AudioOut{std::nullopt, "opus"}));
  EXPECT_EQ(audio_conversion("mp3:320"), (AudioOut{"320K", "mp3"}));

  EXPECT_EQ(without_remuxing("bestaudio"), "bestaudio[protocol!*=m3u8]/bestaudio");
  EXPECT_EQ(without_remuxing("bv*[height=720]+ba/b[height=720]"),
            "bv*[height=720]+ba/b[height=720][protocol!*=m3u8]/b[height=720]");
  EXPECT_EQ(without_remuxing("bv*+ba"), "bv*+ba");
  EXPECT_EQ(without_remuxing("b[protocol=https]"), "b[protocol=https]");
  EXPECT_TRUE(plain_id("hls-720"));
  EXPECT_FALSE(plain_id("Mp4"));

  Video video;
  video.language = "pt";
  video.subtitles = {{"en", "English"}, {"de", "Deutsch"}};
  video.automatic_captions = {
      {"en", "English"}, {"fr-orig", "French"}, {"pt-BR", "Portuguese"}, {"ja", "Japanese"}};
  EXPECT_EQ(sub_choices(video, "de"), (std::vector<SubChoice>{{"en", "English", false},
                                                              {"de", "Deutsch", false},
                                                              {"fr-orig", "French", true},
                                                              {"pt-BR", "Portuguese", true}}));
}

// Debian's yt-dlp's record of an ffmpeg-made HLS master of three heights, recorded once.
TEST(QualityMenu, ARecordedHlsMasterOfThreeHeights) {
  std::ifstream in(std::string(JVR_TOOLS_TEST_DATA) + "/hls_master.info.json");
  std::stringstream text;
  text << in.rdbuf();
  const auto video = parse(text.str());
  ASSERT_TRUE(video.has_value());
  EXPECT_EQ(video->title, "master");
  std::vector<std::string> merged = {"1080p", "720p", "360p"};
  merged.insert(merged.end(), kMp3Labels.begin(), kMp3Labels.end());
  EXPECT_EQ(labels(choices(*video, true)), merged);
  EXPECT_EQ(
      labels(choices(*video, false)),
      (std::vector<std::string>{"1080p \u00b7 H.264", "720p \u00b7 H.264", "360p \u00b7 H.264"}));
  EXPECT_EQ(choices(*video, false)[0].format, "2305/b[height=1080]");
}

}  // namespace
}  // namespace jvr_tools::resolve
