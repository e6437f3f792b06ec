/*
 * Runs the pickers through whole frames of a test harness, since a request made in one frame is
 * started at the beginning of a later root pass and collected in a frame after that. Most jobs
 * here are small callables that answer from their thread; the `RealDialogs` tests put a shell
 * script in the dialog program's place to see that its process ends. The table and name helpers
 * are tested directly, without frames.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "harness.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"

namespace skerrydownloadmanager::winui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Frames of a window-less program; a second window can be shown in them.
class Pickers : public ::testing::Test {
 protected:
  // The second window exists just in the frames that pass `second`; a frame without it is how a
  // test closes that window.
  void frame(const std::function<void(tk::Ui&)>& root,
             const std::function<void(tk::Ui&)>& second = {}) {
    h.frame({}, [&](tk::Ui& ui) {
      root(ui);
      if (second) ui.show_viewport_immediate(kSecond, {}, [&](tk::Ui& inner) { second(inner); });
    });
  }
  void idle() {
    frame([](tk::Ui&) {});
  }
  // `start_pick` adds the plug-in, so before the first request there may be none, which counts as
  // zero starts.
  std::uint64_t started() {
    const auto* s = h.ctx.plugin<PickStarter>();
    return s ? s->started() : 0;
  }
  // Frames until the key's answer comes; the job runs on its own thread.
  std::optional<PickAnswer> wait_answer(std::string_view key) {
    // 3000 rounds with a 10 ms sleep wait about 30 seconds at least. An empty outer optional then
    // means a timeout, while a set one holding nothing means the picker ended without a path.
    for (int i = 0; i < 3000; ++i) {
      std::optional<PickAnswer> got;
      frame([&](tk::Ui& ui) {
        // `picked` gives nothing both for an open picker and for a cancelled one. The slot tells
        // them apart: collecting a cancel removes it, while an open picker keeps it.
        if (auto a = picked(ui, key))
          got = a;
        else if (!ui.memory().contains(tk::Id::of(keys::kPick, key)))
          got = PickAnswer{};
      });
      if (got) return got;
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

  static inline const tk::Id kSecond = tk::Id::of("second window");
  tktest::Harness h;
};

// The counter is atomic because jobs run on threads of their own, and it must outlive the job,
// which keeps a plain pointer to it.
PickJob answering(fs::path answer, std::atomic<int>* runs = nullptr) {
  return [answer, runs](jvr_platform::DialogStop&) -> PickAnswer {
    if (runs) ++*runs;
    return answer;
  };
}

// With the menu drawn in frame N, the starter still waits at N+1, since N+1 <= N+1, and starts the
// job at N+2. A menu drawn again at N+1 moves the start to N+3. Without a menu the job starts at
// N+1.
TEST_F(Pickers, AJobAskedWhileAMenuIsDrawnStartsTwoFramesAfterTheLastMenuFrame) {
  struct Case {
    const char* name;
    std::vector<bool> menu;  // a menu drawn in the asking frame, then in each next one
    int starts_after;        // frames after the asking one
  } cases[] = {
      {"no menu", {}, 1},
      {"a menu in the asking frame", {true}, 2},
      {"a menu in that frame and the next", {true, true}, 3},
      {"a menu two frames before", {false, false}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the slots, the queue and the menu's frame number of the previous case. The start count
    // is compared with a value taken afterwards, so it need not return to zero.
    h.ctx.memory().clear();
    const std::uint64_t before = started();
    const tk::Id menu_key = tk::Memory::program_key(keys::kMenuDrawnInFrame);
    // Stays -1 when no frame starts the job, which matches no expected value; six frames are more
    // than the longest case needs.
    int frames_after = -1;
    for (int f = 0; f < 6 && frames_after < 0; ++f) {
      frame([&](tk::Ui& ui) {
        if (std::size_t(f) < c.menu.size() && c.menu[std::size_t(f)])
          ui.memory().set(menu_key, ui.frame_number());
        if (f == 0) start_pick(ui, "case", answering("/x"));
      });
      // The starter acts at the start of a pass: a job it started shows after the frame.
      if (f > 0 && started() > before) frames_after = f;
    }
    EXPECT_EQ(frames_after, c.starts_after);
    EXPECT_EQ(wait_answer("case"), PickAnswer(fs::path("/x")));
  }
}

TEST_F(Pickers, OneDialogPerKeyAndEachAnswerOnce) {
  std::atomic<int> runs{0};
  frame([&](tk::Ui& ui) {
    start_pick(ui, "category-folder", answering("/first", &runs));
    // Dropped: the first request's slot is already under the key, so this job never runs and
    // "/second" never comes back.
    start_pick(ui, "category-folder", answering("/second", &runs));
    start_pick(ui, "torrent-folder", answering("/other", &runs));
  });
  EXPECT_EQ(wait_answer("category-folder"), PickAnswer(fs::path("/first")));
  EXPECT_EQ(wait_answer("torrent-folder"), PickAnswer(fs::path("/other")));
  // Both answers are in by now, and a job counts itself before it answers, so the number is final.
  EXPECT_EQ(runs, 2);
  // Collected: nothing more under the key, and the key opens a new picker.
  PickAnswer again = fs::path("/unchanged");
  frame([&](tk::Ui& ui) { again = picked(ui, "category-folder"); });
  EXPECT_EQ(again, std::nullopt);
  frame([&](tk::Ui& ui) { start_pick(ui, "category-folder", answering("/third", &runs)); });
  EXPECT_EQ(wait_answer("category-folder"), PickAnswer(fs::path("/third")));
}

TEST_F(Pickers, ACancelAnswersNothingAndFreesTheKey) {
  frame([&](tk::Ui& ui) {
    start_pick(ui, "k", [](jvr_platform::DialogStop&) -> PickAnswer { return std::nullopt; });
  });
  // The outer optional must be set and the inner one empty; a timeout would leave the outer one
  // empty and fail here.
  EXPECT_EQ(wait_answer("k"), std::optional<PickAnswer>(PickAnswer{}));
  frame([&](tk::Ui& ui) { start_pick(ui, "k", answering("/y")); });
  EXPECT_EQ(wait_answer("k"), PickAnswer(fs::path("/y")));
}

// `answered` tells an open dialog (none) from an ended one: a cancel is an empty answer, once.
TEST_F(Pickers, AnsweredWaitsForTheDialogAndGivesACancelOnce) {
  // Holds the job open until the test lets it go, so the check for an open dialog does not depend
  // on timing.
  std::atomic<bool> closed{false};
  frame([&](tk::Ui& ui) {
    start_pick(ui, "k", [&closed](jvr_platform::DialogStop&) -> PickAnswer {
      while (!closed)
        std::this_thread::sleep_for(1ms);
      return std::nullopt;
    });
  });
  idle();  // the starter runs the job
  // Starts out set, so that finding it empty shows that `answered` said so.
  std::optional<PickAnswer> open = PickAnswer{};
  frame([&](tk::Ui& ui) { open = answered(ui, "k"); });
  // A check that does not leave the test: returning here would skip `closed = true`, and the job
  // would go on polling a variable that is gone.
  EXPECT_FALSE(open.has_value()) << "an open dialog gave an answer";
  closed = true;
  std::optional<PickAnswer> got;
  for (int i = 0; i < 3000 && !got; ++i) {
    frame([&](tk::Ui& ui) { got = answered(ui, "k"); });
    if (!got) std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(got, std::optional<PickAnswer>(PickAnswer{}));
  frame([&](tk::Ui& ui) { EXPECT_FALSE(ui.memory().contains(tk::Id::of(keys::kPick, "k"))); });
}

// A stand-in zenity that writes its pid and waits to be ended.
class RealDialogs : public Pickers {
 protected:
  // The script writes its pid to a temporary name and then renames it, so a test that sees the
  // file "pid" reads a whole number.
  RealDialogs() {
    jvr_test::write_file(dir / "zenity", R"sh(#!/bin/sh
echo $$ > "$(dirname "$0")/pid.tmp" && mv "$(dirname "$0")/pid.tmp" "$(dirname "$0")/pid"
while :; do sleep 1; done
)sh");
    ::chmod((dir / "zenity").c_str(), 0755);
  }
  // Runs frames until the stand-in is up; its pid.
  pid_t wait_dialog(const std::function<void(tk::Ui&)>& second) {
    // The asking window is shown in each of these frames; without it the starter would end the
    // dialog as an orphan.
    for (int i = 0; i < 3000 && !fs::exists(dir / "pid"); ++i) {
      frame([](tk::Ui&) {}, second);
      std::this_thread::sleep_for(10ms);
    }
    if (!fs::exists(dir / "pid")) return -1;
    const pid_t pid = std::stoi(jvr_test::read_file(dir / "pid"));
    // Removed so that the next wait sees the pid of a new dialog, not this one.
    fs::remove(dir / "pid");
    return pid;
  }
  // Signal 0 sends nothing and just asks whether the process exists. An ended child that was not
  // reaped still exists, so true means it was reaped too.
  static bool ends(pid_t pid) {
    for (int i = 0; i < 3000; ++i) {
      if (::kill(pid, 0) != 0) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Must stay above `path`, whose initializer reads it. The directory comes first in PATH so that
  // the script is found before an installed program; the system folders after it supply the
  // script's own commands.
  jvr_test::TempDir dir;
  jvr_test::ScopedEnv path{"PATH", (dir.path().string() + ":/usr/bin:/bin").c_str()};
};

TEST_F(RealDialogs, ClosingTheAskingWindowEndsItsDialogAndFreesTheKey) {
  // The window asks in its first frame, as a click on its button would.
  bool asked = false;
  const auto ask = [&](tk::Ui& ui) {
    // The window is drawn in many frames but asks in the first; setting the flag back to false
    // lets it ask once more.
    if (!std::exchange(asked, true)) start_pick(ui, "move-to-7", job_of(*picker("move-to-7")));
  };
  const pid_t pid = wait_dialog(ask);
  ASSERT_GT(pid, 0);
  // At the end of this root pass the asker is not among the shown windows, so its dialog is told
  // to stop and its slot is removed.
  idle();  // the second window is no longer shown
  idle();
  EXPECT_TRUE(ends(pid)) << "the dialog of the closed window still runs";
  PickAnswer stale = fs::path("/unchanged");
  frame([&](tk::Ui& ui) { stale = picked(ui, "move-to-7"); });
  EXPECT_EQ(stale, std::nullopt);
  // The window opened again asks anew, and gets a new dialog.
  asked = false;
  const pid_t again = wait_dialog(ask);
  EXPECT_GT(again, 0);
  EXPECT_NE(again, pid);
}

TEST_F(RealDialogs, TheToolkitsEndEndsOpenDialogsAndTheirThreads) {
  pid_t pid = -1;
  {
    // A harness of its own in an inner scope, so that the toolkit is destroyed before the check at
    // the end of the test.
    auto own = std::make_unique<tktest::Harness>();
    own->frame({}, [](tk::Ui& ui) { start_pick(ui, "app-import", job_of(*picker("app-import"))); });
    for (int i = 0; i < 3000 && !fs::exists(dir / "pid"); ++i) {
      own->frame({}, [](tk::Ui&) {});
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(fs::exists(dir / "pid"));
    pid = std::stoi(jvr_test::read_file(dir / "pid"));
  }
  // Joined in the toolkit's end: the dialog was ended and reaped by then.
  EXPECT_NE(::kill(pid, 0), 0);
}

TEST(SaveAs, TheChosenNameIsCleanedAndKeepsTheSuggestedExtension) {
  struct Case {
    const char* chosen;
    const char* suggested;
    const char* want;
  } cases[] = {
      {"/v/clip", "clip.mp4", "/v/clip.mp4"},
      {"/v/clip.mkv", "clip.mp4", "/v/clip.mkv"},
      {"/v/clip.", "clip.mp4", "/v/clip.mp4"},
      {"/v/notes", "notes", "/v/notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(save_as_answer(c.chosen, c.suggested), fs::path(c.want));
  }
  // Characters Windows forbids are cleaned as names everywhere are.
  EXPECT_EQ(save_as_answer("/v/a:b?c", "clip.mp4"),
            fs::path("/v") / (jvr_engine::naming::sanitize("a:b?c") + ".mp4"));
  // The comparison above uses `sanitize` on both sides and would hold even if it changed nothing;
  // this one checks the characters themselves.
  EXPECT_EQ(save_as_answer("/v/a:b?c", "clip.mp4").filename().string().find_first_of(":?"),
            std::string::npos);
}

TEST_F(Pickers, MoveManyAnswersTheTestFolderWithoutADialog) {
  jvr_test::TempDir empty;
  // PATH holds an empty folder, so no dialog program can be found through it and the answer has to
  // come from the variable.
  jvr_test::ScopedEnv no_zenity{"PATH", empty.path().c_str()};
  // Set before `move_many_job` is called, because the variable is read while the job is made.
  jvr_test::ScopedEnv to{"JVR_TEST_MOVE_TO", "/srv/moved"};
  frame([&](tk::Ui& ui) { start_pick(ui, "app-move-many", move_many_job("/d/a.bin")); });
  EXPECT_EQ(wait_answer("app-move-many"), PickAnswer(fs::path("/srv/moved")));
}

// The titles are compared with their English text, so the test needs a language in which they stay
// as written.
TEST(PickerTable, KindsTitlesAndFilters) {
  const auto import = picker("app-import");
  ASSERT_TRUE(import);
  EXPECT_EQ(import->kind, PickKind::open_file);
  ASSERT_EQ(import->filters.size(), 3u);
  EXPECT_EQ(import->filters[1].extensions, (std::vector<std::string>{"txt", "htm", "html", "csv"}));
  EXPECT_EQ(import->filters[2].extensions, std::vector<std::string>{"*"});
  EXPECT_EQ(picker("app-export-txt")->file_name, "downloads.txt");
  // No title at all, not an empty one: the row's empty text must leave the field unset.
  EXPECT_EQ(picker("torrent-folder")->title, std::nullopt);
  EXPECT_EQ(picker("helper-ffmpeg")->title, "Choose ffmpeg");
  EXPECT_EQ(picker("sound-3")->title, "Queue processing stopped/finished");
  EXPECT_EQ(picker("sound-4"), std::nullopt);
  EXPECT_EQ(picker("no-such-key"), std::nullopt);
  EXPECT_EQ(folder_of("file.bin"), fs::path("."));
  EXPECT_EQ(folder_of("/d/file.bin"), fs::path("/d"));
}

}  // namespace
}  // namespace skerrydownloadmanager::winui
