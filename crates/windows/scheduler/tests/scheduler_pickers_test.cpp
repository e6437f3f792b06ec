// The Schedule page's time and date pickers driven by keys, and the month calendar's first day.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "skerrydownloadmanager/regional/regional.hpp"
#include "skerrydownloadmanager/scheduler/scheduler.hpp"

namespace skerrydownloadmanager::scheduler {
namespace {

using namespace std::chrono;
using tktest::press;

class SchedulePickers : public ::testing::Test {
 protected:
  // The settings made by clock_of outlive the fixture, so the defaults are put back for the tests
  // that run next.
  void TearDown() override { regional::set(regional::Regional{}); }
  static void clock_of(bool clock24) {
    regional::set(
        regional::Regional{.custom = true, .order = regional::DateOrder::Dmy, .clock24 = clock24});
  }
  // One frame of the time picker; the first one gives it the keyboard.
  void time_frame(std::vector<tk::Event> events = {}) {
    h.frame(std::move(events), [&](tk::Ui& ui) {
      // Focus is requested until the first frame has run; later frames only deliver their events,
      // so the segment that earlier keys reached is kept.
      if (!focused) ui.request_focus(tk::Id::of("time-picker", "start-at"));
      time_picker(ui, tk::Rect::from_size({300, 100}, {89, 24}), time, true, "start-at", pickers);
    });
    focused = true;
  }
  void date_frame(std::vector<tk::Event> events = {}) {
    h.frame(std::move(events), [&](tk::Ui& ui) {
      // The date picker takes the keyboard on its inner "face" id, not on the outer id as the time
      // picker does.
      if (!focused) ui.request_focus(tk::Id::with(tk::Id::of("date-picker", "once-at"), "face"));
      tk::Rect rect = tk::Rect::from_size({300, 100}, {188, 24});
      date_picker(ui, rect, date, true, pickers);
    });
    focused = true;
  }
  tktest::Harness h;
  Pickers pickers;
  queue::TimeOfDay time{23, 0, 0};
  year_month_day date = 2025y / 1 / 31;
  bool focused = false;
};

TEST_F(SchedulePickers, TheHoursWrapAndTwoTypedDigitsMoveOn) {
  clock_of(true);
  time_frame();
  // The request for focus is made inside the first frame, so a second one runs before the focus is
  // checked.
  time_frame();
  ASSERT_EQ(pickers.focus, "start-at");
  EXPECT_EQ(pickers.segment, 0u);
  time_frame({press(tk::Key::ArrowUp)});
  EXPECT_EQ(time, (queue::TimeOfDay{0, 0, 0}));
  time_frame({tk::ev::Text{"2"}});
  EXPECT_EQ(time.hour, 2);
  // The first digit stands as hour 2 and waits for another; 27 is then held to 23 and the focus
  // moves on to the minutes.
  time_frame({tk::ev::Text{"7"}});
  EXPECT_EQ(time.hour, 23);
  EXPECT_EQ(pickers.segment, 1u);
  time_frame({tk::ev::Text{"0"}});
  time_frame({tk::ev::Text{"5"}});
  EXPECT_EQ(time, (queue::TimeOfDay{23, 5, 0}));
  // The seconds are the last segment of a 24-hour clock.
  time_frame({press(tk::Key::ArrowRight)});
  // One of the two presses has nowhere to go: the segment stops at 2 and does not wrap to the
  // hours.
  time_frame({press(tk::Key::ArrowRight)});
  EXPECT_EQ(pickers.segment, 2u);
  time_frame({press(tk::Key::ArrowDown)});
  EXPECT_EQ(time.second, 59);
}

TEST_F(SchedulePickers, TheHalfOfATwelveHourClockTakesPAndA) {
  clock_of(false);
  time = {3, 0, 0};
  time_frame();
  for (int i = 0; i < 3; ++i)
    time_frame({press(tk::Key::ArrowRight)});
  ASSERT_EQ(pickers.segment, 3u);
  time_frame({tk::ev::Text{"p"}});
  EXPECT_EQ(time.hour, 15);
  // A second "p" leaves 15 alone, so the letter sets the half and does not toggle it. ArrowDown
  // below does switch it, from 3 to 15.
  time_frame({tk::ev::Text{"p"}});
  EXPECT_EQ(time.hour, 15);
  time_frame({tk::ev::Text{"a"}});
  EXPECT_EQ(time.hour, 3);
  time_frame({press(tk::Key::ArrowDown)});
  EXPECT_EQ(time.hour, 15);
  // Typed hours keep the half: 12 in the afternoon is 12 PM.
  time_frame({press(tk::Key::Home)});
  for (int i = 0; i < 3; ++i)
    time_frame({press(tk::Key::ArrowLeft)});
  ASSERT_EQ(pickers.segment, 0u);
  time_frame({tk::ev::Text{"1"}});
  time_frame({tk::ev::Text{"2"}});
  // 12 in the morning half would be hour 0, so 12 here shows that the afternoon left by ArrowDown
  // survived both digits.
  EXPECT_EQ(time.hour, 12);
}

TEST_F(SchedulePickers, TheMonthStepsToTheLastDayThatExistsAndTheCalendarStartsOnTheWeeksFirstDay) {
  clock_of(true);
  date_frame();
  date_frame();
  ASSERT_EQ(pickers.focus, "once-at");
  // Day, month, year: the month is two places on from the weekday.
  date_frame({press(tk::Key::ArrowRight)});
  date_frame({press(tk::Key::ArrowRight)});
  ASSERT_EQ(pickers.segment, 1u);
  date_frame({press(tk::Key::ArrowUp)});
  EXPECT_EQ(date, 2025y / 2 / 28);
  // The date is replaced between frames while the segment stays on the month, so the next key
  // works on the new value. In a leap year, 31 January steps to the 29th.
  date = 2024y / 1 / 31;
  date_frame({press(tk::Key::ArrowUp)});
  EXPECT_EQ(date, 2024y / 2 / 29);
  date = 2025y / 3 / 31;
  date_frame({tk::ev::Text{"2"}});
  // Typing the month differs from stepping to it: 31 March becomes 1 February, not the 28th.
  EXPECT_EQ(date, 2025y / 2 / 1);

  // The second argument is the week's first day, counted from Sunday as 0. 1 March 2025 is a
  // Saturday, so the grid opens on Monday the 24th or Sunday the 23rd of February.
  EXPECT_EQ(calendar_start(2025y / 3 / 15, 1), 2025y / 2 / 24);
  EXPECT_EQ(calendar_start(2025y / 3 / 15, 0), 2025y / 2 / 23);
  // 1 June 2025 is itself a Sunday, so no days of May are put before it.
  EXPECT_EQ(calendar_start(2025y / 6 / 30, 0), 2025y / 6 / 1);
}

}  // namespace
}  // namespace skerrydownloadmanager::scheduler
