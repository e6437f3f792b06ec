// What the Speed Limiter settings dialog reads from its boxes and answers.
#include <gtest/gtest.h>

#include "skerrydownloadmanager/dialogs/speed_settings.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

// One bad box empties the whole answer, even when the other is fine. The limits themselves are
// tried from both sides: 1 and 9,999,999 pass, 0 and 10,000,000 do not. A leading plus is
// accepted, but a plus alone, a minus, a leading blank or a number too big for 64 bits is not.
TEST(SpeedSettings, OnlyALimitInRangeAnswersAndTheRestKeepsOkDisabled) {
  struct Case {
    const char* per_file;
    const char* total;
    std::optional<std::uint64_t> per_file_kb, total_kb;
  };
  const Case cases[] = {
      {"+250", "500", 250, 500},
      {"1", "9999999", 1, 9'999'999},
      {"12a", "500", std::nullopt, std::nullopt},
      {"-5", "500", std::nullopt, std::nullopt},
      {"", "500", std::nullopt, std::nullopt},
      {"+", "500", std::nullopt, std::nullopt},
      {"0", "500", std::nullopt, std::nullopt},
      {"250", "10000000", std::nullopt, std::nullopt},
      {"250", "99999999999999999999999", std::nullopt, std::nullopt},
      {" 250", "500", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.per_file) + " / " + c.total);
    settings::Settings s;
    s.limiter_on_startup = true;
    s.global_only_active = true;
    SpeedSettings d = SpeedSettings::make(s);
    d.per_file = c.per_file;
    d.total = c.total;
    const auto answer = d.choice();
    // Only per_file_kb is looked at, so a row must fill both expected numbers or neither. The
    // assertion ends the test on a mismatch, which keeps the dereferences below valid.
    ASSERT_EQ(answer.has_value(), c.per_file_kb.has_value());
    if (!answer) continue;
    EXPECT_EQ(*answer, (SpeedChoice{*c.per_file_kb, true, false, *c.total_kb, true}));
  }
}

// With the total limit off, its number still comes back as 1234, so switching the limit off does
// not lose the figure.
TEST(SpeedSettings, StartsFromTheSettingsAndReturnsADisabledTotalUnchanged) {
  settings::Settings s;
  s.speed_limit_kb = 77;
  s.global_limit_kb = 1234;
  s.global_limit_on = false;
  SpeedSettings d = SpeedSettings::make(s);
  EXPECT_EQ(d.per_file, "77");
  EXPECT_EQ(d.total, "1234");
  EXPECT_FALSE(d.total_on);
  EXPECT_EQ(d.choice(), (SpeedChoice{77, false, false, 1234, false}));
}

}  // namespace
}  // namespace skerrydownloadmanager::dialogs
