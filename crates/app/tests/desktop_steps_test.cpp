// The tick's desktop steps: the taskbar progress and the copied addresses it hands on.
#include <gtest/gtest.h>

#include <deque>
#include <numeric>

#include "app/frame/desktop_steps.hpp"
#include "app_fixture.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {
namespace {

using jvr_platform::TaskbarProgress;

// Checks what the tick tells the taskbar and which copied texts it turns into a file information
// request. Two table tests call taskbar_state and copied_address directly. The tests after them
// put a fake watcher or taskbar into an App and run its ticks, with and without a window. The
// fakes write to records held by shared_ptr, so the test can read what the App passed to them.
std::shared_ptr<model::Live> idle_job() {
  return std::make_shared<model::Live>(model::Job(model::Job::Remote{}), 0);
}

// An absent size means unknown, which is not the same as a size of 0.
struct Row {
  bool running = false;
  std::optional<std::uint64_t> size;
  std::uint64_t downloaded = 0;
};

std::vector<model::Item> rows_of(std::span<const Row> rows) {
  std::vector<model::Item> out;
  for (const Row& r : rows) {
    model::Item it = item(out.size() + 1, "http://127.0.0.1:9/f.bin");
    it.size = r.size;
    it.downloaded = r.downloaded;
    // A row counts as running when it has a live job, whatever its status; this job does no work.
    if (r.running) it.live = idle_job();
    out.push_back(std::move(it));
  }
  return out;
}

// The expected pair is the share in thousandths and the number of running rows. A row of unknown
// size adds to the count but not to the share: with 10 bytes of unknown and 100 of 400, the result
// is 100/400 = 250, with 2 running.
TEST(TaskbarState, CountsRunningRowsAndSharesTheBytesOfThoseOfKnownSize) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    TaskbarProgress expected;
  };
  // Bytes are capped row by row before they are summed: 900 of 100 counts as 100, so with 0 of 100
  // beside it the share is 100/200 = 500. Rounding is to the nearest, so 1/3 gives 333 and 2/3
  // gives 667. Where the known sizes add up to 0 there is no share, as there is nothing to divide
  // by.
  const Case cases[] = {
      {"nothing runs", {{false, 100, 50}}, {std::nullopt, 0}},
      {"one half done", {{true, 1000, 500}}, {500, 1}},
      {"stopped rows stay out", {{true, 1000, 250}, {false, 1000, 1000}}, {250, 1}},
      {"an unknown size counts but has no share",
       {{true, std::nullopt, 10}, {true, 400, 100}},
       {250, 2}},
      {"only unknown sizes: no bar", {{true, std::nullopt, 10}}, {std::nullopt, 1}},
      {"sizes of 0: no bar", {{true, 0, 0}}, {std::nullopt, 1}},
      {"bytes past the size are capped", {{true, 100, 900}, {true, 100, 0}}, {500, 2}},
      {"thousandths round", {{true, 3, 1}}, {333, 1}},
      {"two thirds round up", {{true, 3, 2}}, {667, 1}},
      {"all done", {{true, 10, 10}}, {1000, 1}},
      {"sizes past 32 bits", {{true, 1ULL << 40, 1ULL << 39}}, {500, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<model::Item> items = rows_of(c.rows);
    // taskbar_state takes positions in the list, not row ids; here they cover every row, from 0
    // up.
    std::vector<std::size_t> every(items.size());
    std::iota(every.begin(), every.end(), std::size_t(0));
    EXPECT_EQ(taskbar_state(items, every), c.expected);
  }
}

TEST(CopiedAddress, TakesOneAbsoluteAddressOfAWatchedType) {
  // Must outlive the table, whose entries point into it.
  const std::string user(settings::kDefaultAutoTypes);
  struct Case {
    const char* text;
    const char* types;
    bool taken;
  };
  // Types are separated by spaces and may end in a star: R0* takes r05, but a star alone takes
  // nothing. Letter case does not matter, as EXE-style entries are matched against lower-case
  // endings.
  const Case cases[] = {
      {"http://example.com/setup.zip", user.c_str(), true},
      {"ftp://example.com/disc.iso", user.c_str(), true},
      {"https://example.com/a/movie.mkv?x=1", user.c_str(), true},
      {"http://example.com/two words.zip", user.c_str(), false},
      {"http://example.com/a.zip http://example.com/b.zip", user.c_str(), false},
      {"http://example.com/a\xC2\xA0.zip", user.c_str(), false},  // no-break space
      {"example.com/setup.zip", user.c_str(), false},
      {"/home/me/setup.zip", user.c_str(), false},
      {"mailto:me@example.com", user.c_str(), false},
      {"file:///tmp/setup.zip", user.c_str(), false},
      {"http://example.com/page.html", user.c_str(), false},
      // A default type the clipboard never takes, even when the user lists it.
      {"http://example.com/photo.arw", "ARW ZIP", false},
      {"http://example.com/setup.zip", "EXE", false},
      {"http://example.com/setup.zip", "*", false},
      {"http://example.com/part.r05", "R0*", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = copied_address(c.text, c.types);
    EXPECT_EQ(got.has_value(), c.taken);
    // A taken address must come back unchanged; for a refused one this compares the text with
    // itself.
    EXPECT_EQ(got.value_or(c.text), c.text);
  }
}

// The link watcher as the tick sees it: what it was switched to, and what it offers next.
struct FakeWatcher {
  // One entry for each call, repeats included, so its length also tells how often the tick asked.
  std::vector<bool> switched;
  std::deque<std::string> offers;
};

TEST_F(AppTest, TheTickHandsACopiedAddressOnWhileTheClipboardIsWatched) {
  auto a = make();
  auto watcher = std::make_shared<FakeWatcher>();
  // It hands out the next offer even when switched off, so dropping a late address is left to the
  // tick and not done by the fake.
  a->copied_text = [watcher](bool on) -> std::optional<std::string> {
    watcher->switched.push_back(on);
    if (watcher->offers.empty()) return std::nullopt;
    std::string text = std::move(watcher->offers.front());
    watcher->offers.pop_front();
    return text;
  };
  a->list.settings.clipboard_autostart = true;
  a->list.settings.show_start_dialog = true;

  watcher->offers = {"just some words"};
  a->tick(*context_);
  EXPECT_FALSE(a->windows.file_info) << "a text that is no address went on";

  watcher->offers = {"http://127.0.0.1:9/copied.zip"};
  a->tick(*context_);
  ASSERT_TRUE(a->windows.file_info) << "the address did not reach the file information request";
  EXPECT_EQ(a->windows.file_info->url.str(), "http://127.0.0.1:9/copied.zip");
  EXPECT_EQ(a->windows.file_info->command.url, "http://127.0.0.1:9/copied.zip");
  // Cleared so that the next check cannot see this request again.
  a->windows.file_info.reset();

  // Switched off, an offer still waiting is dropped.
  a->list.settings.clipboard_autostart = false;
  watcher->offers = {"http://127.0.0.1:9/late.zip"};
  a->tick(*context_);
  EXPECT_FALSE(a->windows.file_info);
  // One call for each tick so far; the switch-off is passed on too, so the watcher learns of it.
  EXPECT_EQ(watcher->switched, (std::vector<bool>{true, true, false}));

  // Without a window there is no clipboard watch at all.
  a->frames.headless = true;
  a->list.settings.clipboard_autostart = true;
  watcher->offers = {"http://127.0.0.1:9/headless.zip"};
  a->tick(*context_);
  // Still three calls and the offer still queued: the watcher was not asked, which differs from
  // being asked with false.
  EXPECT_EQ(watcher->switched.size(), 3U);
  EXPECT_EQ(watcher->offers.size(), 1U);
}

// The App owns the taskbar, so the record is shared with the test, which reads it from outside.
class RecordingTaskbar final : public jvr_platform::TaskbarList {
 public:
  explicit RecordingTaskbar(std::shared_ptr<std::vector<TaskbarProgress>> shown)
      : shown_(std::move(shown)) {}
  void show(const TaskbarProgress& p) override { shown_->push_back(p); }

 private:
  std::shared_ptr<std::vector<TaskbarProgress>> shown_;
};

TEST_F(AppTest, TheTaskbarIsToldOnlyOfChangesAndOnlyWithAWindow) {
  auto a = make();
  auto shown = std::make_shared<std::vector<TaskbarProgress>>();
  a->taskbar = std::make_unique<RecordingTaskbar>(shown);
  // 100 of 1000 bytes gives a share of 100, with one row running.
  a->list.items = rows_of(std::vector<Row>{{true, 1000, 100}});

  a->taskbar_progress();
  a->taskbar_progress();
  ASSERT_EQ(*shown, (std::vector<TaskbarProgress>{{100, 1}}));
  a->list.items.front().downloaded = 400;
  a->taskbar_progress();
  // Without its live job the row no longer runs. The empty state is sent once, which takes the bar
  // away, and the repeated call adds nothing.
  a->list.items.front().live.reset();
  a->taskbar_progress();
  a->taskbar_progress();
  const std::vector<TaskbarProgress> told = {{100, 1}, {400, 1}, {std::nullopt, 0}};
  ASSERT_EQ(*shown, told);

  // The frame's step sends nothing while the state holds.
  a->tick(*context_);
  EXPECT_EQ(*shown, told);
  // Without a window the step never runs; with one, it tells what changed.
  a->taskbar_shown = TaskbarProgress{5, 5};
  a->frames.headless = true;
  a->tick(*context_);
  EXPECT_EQ(*shown, told) << "the taskbar was told without a window";
  a->frames.headless = false;
  a->tick(*context_);
  ASSERT_EQ(shown->size(), 4U);
  EXPECT_EQ(shown->back(), (TaskbarProgress{std::nullopt, 0}));
}

}  // namespace
}  // namespace skerrydownloadmanager::app
