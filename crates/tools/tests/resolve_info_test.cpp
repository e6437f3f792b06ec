// yt-dlp's information record read into the program's video, a table over the readings that
// matter.

#include <gtest/gtest.h>

#include <string>

#include "jvr_tools/resolve/info.hpp"

namespace jvr_tools::resolve {
namespace {

// A record of one format with the given members; the duration and "direct" at the top.
std::string record(const std::string& members, const std::string& top = "") {
  return R"({"title":"t",)" + top + R"("formats":[{"format_id":"f")" +
         (members.empty() ? "" : "," + members) + "}]}";
}

TEST(VideoRecord, FormatFieldsAndSizes) {
  struct Case {
    const char* name;
    std::string json;
    bool readable;
    std::optional<std::uint64_t> size;
    bool approx;
  };
  const Case cases[] = {
      {"approximate only", record(R"("filesize":0,"filesize_approx":5000)"), true, 5000, true},
      {"fraction", record(R"("filesize":1234.9)"), true, 1234, false},
      {"negative", record(R"("filesize":-5)"), true, std::nullopt, true},
      {"text", record(R"("filesize":"12 MB")"), true, std::nullopt, true},
      {"huge", record(R"("filesize":1e30)"), true, 18446744073709551615ULL, false},
      {"estimate", record(R"("tbr":128)", R"("duration":60,)"), true, 960000, true},
      {"direct", record(R"("tbr":128)", R"("duration":60,"direct":true,)"), true, std::nullopt,
       true},
      {"no duration", record(R"("tbr":128)"), true, std::nullopt, true},
      {"fractional height", record(R"("height":1080.0)"), false, std::nullopt, true},
      {"negative height", record(R"("height":-1)"), false, std::nullopt, true},
      {"height too tall", record(R"("height":4294967296)"), false, std::nullopt, true},
      {"numeric codec", record(R"("vcodec":5)"), false, std::nullopt, true},
      {"text fps", record(R"("fps":"30")"), false, std::nullopt, true},
      {"null fields", record(R"("height":null,"vcodec":null,"ext":null)"), true, std::nullopt,
       true},
      {"direct as text", record("", R"("direct":"yes",)"), false, std::nullopt, true},
      {"no id", R"({"formats":[{"ext":"mp4"}]})", false, std::nullopt, true},
      {"null formats", R"({"formats":null})", false, std::nullopt, true},
      {"trailing text", record("") + " x", false, std::nullopt, true},
      {"null", "null", false, std::nullopt, true},
      {"empty", "", false, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto video = parse(c.json);
    ASSERT_EQ(video.has_value(), c.readable);
    if (!video || video->formats.empty()) continue;
    EXPECT_EQ(video->formats[0].size, c.size);
    EXPECT_EQ(video->formats[0].approx, c.approx);
  }
}

TEST(VideoRecord, DerivedFieldsProtectionAndTracks) {
  const auto video = parse(R"({
    "duration": 10,
    "language": "pt",
    "formats": [
      {"format_id": "a", "has_drm": "maybe", "dynamic_range": "sdr", "vcodec": "None",
       "acodec": "none", "protocol": "m3u8_native", "fps": 0},
      {"format_id": "b", "has_drm": true},
      {"format_id": "c", "dynamic_range": "HDR10", "protocol": "https", "fps": 29.97,
       "height": 1080, "vcodec": "none"}
    ],
    "subtitles": {"live_chat": [{"name": "Chat"}], "en": [{"name": "  English "}], "fr": [],
                  "zz": [{}], "a": [{"name": "zeta"}], "b": [{"name": "Alpha"}]},
    "automatic_captions": {"danmaku": [{}], "de": [{"ext": "vtt"}, {"name": "Deutsch"}]}
  })");
  ASSERT_TRUE(video.has_value());
  EXPECT_EQ(video->title, "video");
  EXPECT_EQ(video->language, "pt");
  ASSERT_EQ(video->formats.size(), 2U);
  const Format& a = video->formats[0];
  EXPECT_EQ(a.format_id, "a");
  EXPECT_EQ(a.dynamic_range, std::nullopt);
  EXPECT_TRUE(a.has_video);
  EXPECT_FALSE(a.has_audio);
  EXPECT_TRUE(a.m3u8);
  EXPECT_EQ(a.fps, std::nullopt);
  const Format& c = video->formats[1];
  EXPECT_EQ(c.dynamic_range, "HDR10");
  EXPECT_FALSE(c.m3u8);
  EXPECT_FALSE(c.has_video);
  EXPECT_EQ(c.height, 1080U);
  EXPECT_DOUBLE_EQ(*c.fps, 29.97);
  EXPECT_EQ(video->subtitles,
            (std::vector<Track>{{"b", "Alpha"}, {"en", "English"}, {"a", "zeta"}, {"zz", "zz"}}));
  EXPECT_EQ(video->automatic_captions, (std::vector<Track>{{"de", "Deutsch"}}));
  EXPECT_EQ(unnamed_tracks({"fr", "en", "fr"}), (std::vector<Track>{{"en", "en"}, {"fr", "fr"}}));
}

}  // namespace
}  // namespace jvr_tools::resolve
