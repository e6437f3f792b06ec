// The byte counter that yt-dlp's "JVRP" lines feed, and the estimate of a merge in progress.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvr_tools/video_run.hpp"

namespace jvr_tools::video {
namespace {

// The values compared after each payload. Equality on `speed` is exact, which works because
// figures such as 250.5 have an exact binary form.
struct Figures {
  std::uint64_t done;
  std::optional<std::uint64_t> total;
  double speed;
  bool operator==(const Figures&) const = default;
};

// One Meter's run. `after` needs an entry for every payload, as the loop indexes it without a
// bounds check.
struct Case {
  const char* name;
  std::optional<std::uint64_t> expected;
  std::optional<std::string> announced;
  std::vector<std::string> payloads;
  std::vector<Figures> after;  // after each payload
};

// Payload fields are bytes done, total, estimated total, speed and format. In the first case part
// 137 ends at 5000, so 200 of 3000 for part 140 shows as 5200 of 8000. In the grown estimate, 600
// of 2000 would drop from one half to 0.3, so the total shown is 600 / 0.5 = 1200. Where the count
// falls from 800 to 100, the earlier file counts with its full 1000, giving 1100 of 1500.
TEST(VideoMeter, MarkerTable) {
  const std::vector<Case> cases = {
      {"the worked example: two parts of a merged format",
       std::nullopt,
       "137+140 1920x1080",
       {"1000 NA 5000 250.5 137", "5000 5000 NA 100 137", "200 3000 NA 100 140"},
       {{1000, 5000, 250.5}, {5000, 5000, 100}, {5200, 8000, 100}}},
      {"a line of NA leaves the total unknown",
       std::nullopt,
       std::nullopt,
       {"NA NA NA NA NA"},
       {{0, std::nullopt, 0}}},
      {"a line of NA with an expected size shows it",
       1000,
       std::nullopt,
       {"NA NA NA NA NA"},
       {{0, 1000, 0}}},
      {"an unannounced format is raised to the expected size",
       1000,
       std::nullopt,
       {"100 NA NA 5 22"},
       {{100, 1000, 5}}},
      {"a grown estimate does not take the fraction back",
       std::nullopt,
       "22 1280x720",
       {"500 1000 NA 0 22", "600 2000 NA 0 22"},
       {{500, 1000, 0}, {600, 1200, 0}}},
      {"a lower count of an unknown format starts a new file",
       std::nullopt,
       std::nullopt,
       {"800 1000 NA 0 x", "100 500 NA 0 x"},
       {{800, 1000, 0}, {1100, 1500, 0}}},
      {"a finished file shows its total equal to done",
       std::nullopt,
       "22 1280x720",
       {"1000 1000 NA 0 22"},
       {{1000, 1000, 0}}},
      {"the estimate alone gives no total before a fraction",
       std::nullopt,
       std::nullopt,
       {"100 NA 50 1"},
       {{100, std::nullopt, 1}}},
      {"malformed fields count as absent",
       std::nullopt,
       "22 1280x720",
       {"x1 -5 nope 7 22"},
       {{0, std::nullopt, 7}}},
      {"the whole merged format named at once",
       std::nullopt,
       "137+140 1920x1080",
       {"400 1000 NA 0 137+140"},
       {{400, 1000, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Meter and Progress live for a whole case, since later figures build on earlier payloads.
    Meter meter(c.expected);
    meter.announced = c.announced;
    Progress progress;
    for (std::size_t i = 0; i < c.payloads.size(); ++i) {
      meter.line(c.payloads[i], progress);
      // The parentheses around Figures keep the macro from splitting its arguments at the commas
      // inside the braces.
      EXPECT_EQ((Figures{progress.done, progress.total, progress.speed}), c.after[i])
          << c.payloads[i];
    }
  }
}

// A size of zero is stored as no size, so it can't pass for a known total.
TEST(VideoMeter, AnUnknownExpectedSizeOfZeroIsNone) {
  EXPECT_EQ(Meter(0).expected, std::nullopt);
  EXPECT_EQ(Meter(5).expected, 5u);
}

// Only a plus sign in the format's first word means several streams, so "22 a+b" is a single one.
// The temporary name puts ".temp" before the extension, or at the end when there is none.
TEST(VideoMerge, FollowsTheTemporaryFileOfAMergedFormat) {
  EXPECT_TRUE(several_streams("137+140 1920x1080"));
  EXPECT_FALSE(several_streams("22 1280x720"));
  EXPECT_FALSE(several_streams("22 a+b"));
  EXPECT_EQ(merge_output("/v/clip.mp4"), std::filesystem::path("/v/clip.temp.mp4"));
  EXPECT_EQ(merge_output("/v/clip"), std::filesystem::path("/v/clip.temp"));

  Progress progress;
  progress.done = 8000;
  merge_step(progress, 4000);
  EXPECT_EQ(progress.finishing, Finishing{}) << "nothing is watched while idle";
  // merge_step leaves an idle state alone, so the test sets Watching by hand before a fraction can
  // appear.
  progress.finishing.value = Finishing::Watching{};
  merge_step(progress, 4000);
  EXPECT_EQ(progress.finishing.value, (Finishing{Finishing::Fraction{0.5}}.value));
  // 2000 / 8000 would be 0.25, below the 0.5 already reached.
  merge_step(progress, 2000);
  EXPECT_EQ(progress.finishing.value, (Finishing{Finishing::Fraction{0.5}}.value))
      << "never goes back";
  // 9000 / 8000 exceeds one, and the fraction is capped at 0.99.
  merge_step(progress, 9000);
  EXPECT_EQ(progress.finishing.value, (Finishing{Finishing::Fraction{0.99}}.value));
}

}  // namespace
}  // namespace jvr_tools::video
