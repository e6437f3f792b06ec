/*
 * Tests how the system's date and time habits are read, how dates and times are written, which
 * formats are in force, and the JSON form of the settings. Pattern and locale-name cases use fixed
 * inputs, while the ICU cases compare our dates with those ICU itself writes. Tests that depend on
 * the machine's own locale call system() and build their expectations from its answer. The formats
 * in force and the language are shared by the whole process, so tests that need them set them
 * first.
 */
#include "skerrydownloadmanager/regional/regional.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include "kiln_i18n/region.hpp"
#include "kiln_json/json_read.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/regional/regional_json.hpp"
#include "system.hpp"

namespace skerrydownloadmanager::regional {
namespace {

using namespace std::chrono;
using O = DateOrder;

TEST(SystemFacts, PatternsGiveOrderClockAndWeek) {
  struct Case {
    std::optional<std::string> date;
    std::optional<std::string> time;
    std::optional<std::uint8_t> first;
    // In the "EEEE" row no day, month or year letter is found, so the order falls to Dmy, and the
    // missing time and weekday give a 12-hour clock and Sunday.
    Regional want;
  } const cases[] = {
      {"yyyy/MM/dd", "HH:mm:ss", 1, {false, O::Ymd, true, 1}},
      {"M/d/yyyy", "h:mm:ss tt", 0, {false, O::Mdy, false, 0}},
      {"dd.MM.yyyy", "HH:mm:ss", 1, {false, O::Dmy, true, 1}},
      {"EEEE", std::nullopt, std::nullopt, {false, O::Dmy, false, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date.value_or("-"));
    // The name "de_DE" must have no influence once a date pattern is present: by name alone the
    // last row would get a 24-hour clock and Monday.
    EXPECT_EQ(from_facts({c.date, c.time, c.first}, "de_DE"), c.want);
  }
}

TEST(SystemFacts, LocaleNameWhenNoPatternIsRead) {
  struct Case {
    const char* name;
    // Both spellings of a name are covered, with an underscore and an encoding or with a hyphen.
    // The empty name gets the general rule: day first, 24 hours, Monday.
    Regional want;
  } const cases[] = {
      {"en_US.UTF-8", {false, O::Mdy, false, 0}}, {"es-US", {false, O::Mdy, false, 0}},
      {"ja_JP.UTF-8", {false, O::Ymd, true, 0}},  {"hu_HU", {false, O::Ymd, true, 1}},
      {"en_AU.UTF-8", {false, O::Dmy, false, 1}}, {"he_IL", {false, O::Dmy, true, 0}},
      {"de_DE", {false, O::Dmy, true, 1}},        {"", {false, O::Dmy, true, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(from_facts({}, c.name), c.want);
  }
}

// The numeric fields of a formatted date, in the order they appear.
std::vector<int> fields(const std::string& text) {
  std::vector<int> out;
  const std::regex digits("[0-9]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), digits);
       it != std::sregex_iterator(); ++it) {
    // Keeps the last two digits, so that a year written as 2026 equals one written as 26.
    out.push_back(std::stoi(it->str()) % 100);
  }
  return out;
}

std::string icu_short_date(const char* tag, int y, int m, int d) {
  UErrorCode status = U_ZERO_ERROR;
  const auto locale = icu::Locale::forLanguageTag(tag, status);
  std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(locale, status));
  // ICU counts months from 0, so March is passed as 2.
  cal->set(y, m - 1, d);
  std::unique_ptr<icu::DateFormat> f(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  icu::UnicodeString out;
  f->format(cal->getTime(status), out);
  std::string s;
  out.toUTF8String(s);
  return s;
}

TEST(SystemFacts, IcuLocalesWriteDatesInTheOrderWeRead) {
  struct Case {
    const char* locale;
    O order;
    bool clock24;
    std::uint8_t week;
  } const cases[] = {
      {"en_US.UTF-8", O::Mdy, false, 0}, {"de_DE.UTF-8", O::Dmy, true, 1},
      {"ja_JP.UTF-8", O::Ymd, true, 0},  {"fr_FR", O::Dmy, true, 1},
      {"en_GB", O::Dmy, true, 1},        {"hu_HU", O::Ymd, true, 1},
      {"ko_KR", O::Ymd, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // The name is passed again for the fallback, which would be used if ICU gave no pattern.
    const Regional r = from_facts(icu_facts(c.locale), c.locale);
    EXPECT_EQ(r, (Regional{false, c.order, c.clock24, c.week}));
    const Formats f{false, r.order, r.clock24, r.week_start};
    const std::string tag = kiln_i18n::region::Region::from_tag(c.locale).tag;
    // Only the order of the numbers is compared, as separators and padding differ between the two
    // texts. For de_DE both sides give 5, 3, 26; the three values differ from each other, so a
    // swapped pair would show.
    EXPECT_EQ(fields(date_with(f, year{2026} / 3 / 5)),
              fields(icu_short_date(tag.c_str(), 2026, 3, 5)));
  }
  // For these names ICU isn't asked at all, which leaves the choice to the rule for bare names.
  EXPECT_EQ(icu_facts("C.UTF-8").short_date, std::nullopt);
  EXPECT_EQ(icu_facts("").short_date, std::nullopt);
}

TEST(Texts, DatesAndTimes) {
  const auto day = year{2026} / March / 5;
  EXPECT_EQ(date_with({true, O::Dmy, true, 1}, day), "05/03/2026");
  EXPECT_EQ(date_with({true, O::Mdy, true, 1}, day), "03/05/2026");
  EXPECT_EQ(date_with({true, O::Ymd, true, 1}, day), "2026-03-05");
  // Day and month are padded to two digits, but the year is written as it is.
  EXPECT_EQ(date_with({true, O::Ymd, true, 1}, year{987} / 1 / 2), "987-01-02");
  // AM and PM are translated texts, so the language has to be fixed before they are compared.
  i18n::set_lang("en");
  EXPECT_EQ(time_text(0, 5, 9, true), "00:05:09");
  // Midnight and noon are the edge cases of the 12-hour clock: both show 12 and differ only in the
  // suffix.
  EXPECT_EQ(time_text(0, 5, 9, false), "12:05:09 AM");
  EXPECT_EQ(time_text(12, 0, 0, false), "12:00:00 PM");
  EXPECT_EQ(time_text(21, 41, 5, false), "9:41:05 PM");
  EXPECT_EQ(format_with({true, O::Dmy, false, 1}, day, 21 * 3600 + 41 * 60 + 5),
            "05/03/2026 9:41:05 PM");
}

TEST(InForce, CustomBlocksAndTheSystem) {
  // The week start of 9 is limited to 6, the last valid day, and the rest of a custom block is
  // kept.
  EXPECT_EQ(effective({true, O::Ymd, false, 9}), (Formats{true, O::Ymd, false, 6}));
  const Regional sys = system();
  // None of the block's values survive here, not even the 9, because custom is false.
  EXPECT_EQ(effective({false, O::Ymd, false, 9}),
            (Formats{false, sys.order, sys.clock24, sys.week_start}));
  set({true, O::Mdy, false, 3});
  // set replaces the formats for the whole process, and they stay in force after this test ends.
  EXPECT_EQ(current(), (Formats{true, O::Mdy, false, 3}));
  i18n::set_lang("en");
  EXPECT_EQ(clock_time(13, 2, 3), "1:02:03 PM");
  set({true, O::Mdy, true, 3});
  // The same call now gives another text, which shows that clock_time asks for the formats in
  // force each time.
  EXPECT_EQ(clock_time(13, 2, 3), "13:02:03");
}

TEST(Json, WrittenWholeAndReadBack) {
  const Regional block{true, O::Ymd, false, 6};
  // Compared as text, because the order of the keys is part of what is promised here.
  EXPECT_EQ(to_json(block).dump(),
            R"({"custom":true,"order":"ymd","clock24":false,"week_start":6})");
  EXPECT_EQ(from_json(nlohmann::json::parse(to_json(block).dump())), block);
}

TEST(Json, MissingValuesFollowTheSystem) {
  const Regional sys = system();
  struct Case {
    const char* text;
    // The expected values are built from sys, so the cases hold whatever locale the machine has.
    // The unknown key "other" is ignored, the two-element array leaves its last two members to the
    // system, and 255 is kept as read.
    Regional want;
  } const cases[] = {
      {"{}", sys},
      {R"({"custom":true})", {true, sys.order, sys.clock24, sys.week_start}},
      {R"({"order":"mdy","other":1})", {false, O::Mdy, sys.clock24, sys.week_start}},
      {R"([true,"dmy"])", {true, O::Dmy, sys.clock24, sys.week_start}},
      {R"([true,"dmy",true,255])", {true, O::Dmy, true, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = from_json(nlohmann::json::parse(c.text));
    // Stops at an error and prints it, since reading the value below needs a result.
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(Json, BadValuesAreErrors) {
  struct Case {
    const char* text;
    // An empty text means that only the failure is checked and the message may be anything. The
    // full texts cover the errors worded in the reader itself, including the field name added at
    // the end.
    std::string error;
  } const cases[] = {
      {R"({"order":"dym"})",
       "unknown variant `dym`, expected one of `dmy`, `mdy`, `ymd` for field `order`"},
      {R"({"week_start":256})", "invalid value: integer `256`, expected u8 for field `week_start`"},
      {R"({"week_start":-1})", ""},
      {R"({"custom":"yes"})", ""},
      {R"([true,"dmy",true,1,2])", "invalid length 5, expected at most 4 elements"},
      {R"("dmy")", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = from_json(nlohmann::json::parse(c.text));
    // Must stop the test when reading succeeds, because a result that holds a value has no error
    // to look at.
    ASSERT_FALSE(got.has_value());
    if (!c.error.empty()) {
      EXPECT_EQ(got.error(), c.error);
    }
  }
  // A key given twice is refused by the strict reader before the block is read.
  EXPECT_FALSE(kiln_json::parse(R"({"order":"dmy","order":"ymd"})").has_value());
}

}  // namespace
}  // namespace skerrydownloadmanager::regional
