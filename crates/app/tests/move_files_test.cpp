// Move/Rename of rows: finished files move on a worker thread within and across file systems,
// never replacing what lies at the target; rows with nothing on disk are re-aimed at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "app_fixture.hpp"
#include "file_marks.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/dialogs/complete.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {
namespace {

using namespace std::chrono_literals;

// Moves finished rows through the App and checks the file on disk, the row, its log, the open
// windows and the notice afterwards. Each test gets a fresh app and source file from the fixture,
// adds rows with finished_row, and starts a move directly or through the calls behind the dialogs.
// The move runs on a worker, so a test must call moves_end, which polls the app, before it looks
// at the outcome. Moves across file systems use a tmpfs or ramfs mounted on the fixture's own
// folder, or in one test a folder in /dev/shm, and are skipped where neither can be had.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives no fixed order, so the names are sorted to compare equal to a
  // literal list.
  std::ranges::sort(names);
  return names;
}

class MoveFiles : public AppTest {
 protected:
  // The base set-up runs first, so that the app and the source file are built on a finished base
  // fixture.
  void SetUp() override {
    AppTest::SetUp();
    app = make();
    source = data_folder() / "finished.bin";
    jvr_test::write_file(source, payload);
  }
  void TearDown() override {
    // The app goes before the mount, so nothing of it outlives the file system it worked on. The
    // unmount has to happen here, ahead of the members' destructors, because a folder cannot be
    // removed while a file system is mounted on it. MNT_DETACH lets it succeed even if a file
    // there is still open.
    app.reset();
    if (mounted_) ::umount2(mount_.path().c_str(), MNT_DETACH);
  }

  // A tmpfs (or another memory file system) of its own: a second file system.
  fs::path other_file_system(const char* size = "16m", const char* type = "tmpfs") {
    // Mounting needs root. An empty path tells the caller that there is no second file system, and
    // the caller then skips the test or the case.
    if (::geteuid() != 0) return {};
    if (::mount(type, mount_.path().c_str(), type, 0, (std::string("size=") + size).c_str()) != 0) {
      return {};
    }
    // Set only after a mount that worked: TearDown unmounts by this flag, and second_file_system
    // reuses the mount by it.
    mounted_ = true;
    return mount_.path();
  }

  // A second file system for the copies: a tmpfs of its own as root, else a folder of the
  // test's own in /dev/shm when that lies on another file system; empty when neither.
  fs::path second_file_system() {
    // Several cases of one test ask for the folder. Mounting again would stack a second tmpfs on
    // the same folder, and the single unmount in TearDown would take off only the upper one.
    if (mounted_) return mount_.path();
    if (auto mounted = other_file_system(); !mounted.empty()) return mounted;
    struct stat here {
    }, shm{};
    // Equal device numbers mean that /dev/shm is on the test folder's own file system, where a
    // move would not have to copy and the test would prove nothing about copying.
    if (::stat(data_folder().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev) {
      return {};
    }
    // TMPDIR points at /dev/shm just for this block, while the folder is made. The folder stays in
    // shm_, so later calls return the same one.
    if (!shm_) {
      jvr_test::ScopedEnv in_memory("TMPDIR", "/dev/shm");
      shm_ = std::make_unique<jvr_test::TempDir>();
    }
    return shm_->path();
  }

  // Adds a row that counts as finished: Complete, with downloaded equal to size. It writes no
  // file, so the caller must have put the payload at dest. The reference points into the list and
  // is good only until the list changes.
  model::Item& finished_row(std::uint64_t id, const fs::path& dest) {
    model::Item row = item(id, "https://example.com/finished.bin");
    row.dest = dest;
    row.file_name = dest.filename().string();
    row.status = model::Status::Complete;
    row.downloaded = payload.size();
    row.size = payload.size();
    app->list.items.push_back(std::move(row));
    return app->list.items.back();
  }

  // Polls until every move has reported, within a generous time.
  void moves_end() {
    // Rows learn of a finished move through poll, so waiting alone would not end this loop. If a
    // move is still open after 60 seconds the assertion below fails, instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!app->work.moves.empty() && std::chrono::steady_clock::now() < deadline) {
      app->poll();
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(app->work.moves.empty());
  }

  std::unique_ptr<App> app;
  fs::path source;
  // 300,003 bytes: far more than the 64 KiB tmpfs of the half-way test can hold. The different
  // last bytes make a copy that lost its tail easy to see.
  std::string payload = std::string(300'000, 'x') + "end";
  // Serves as the mount point; without a mount it is an ordinary empty folder.
  jvr_test::TempDir mount_;
  bool mounted_ = false;
  std::unique_ptr<jvr_test::TempDir> shm_;
};

// What a downloaded file says of itself beyond its bytes: where it came from, the page that
// led there, when it was written and who may read it.
struct FileMarks {
  std::string origin;
  std::string referrer;
  std::int64_t mtime = 0;
  mode_t mode = 0;
  // Compares all four fields, so one EXPECT_EQ against kMarked covers both attributes, the time
  // and the mode.
  bool operator==(const FileMarks&) const = default;
  // GoogleTest finds this by argument-dependent lookup and prints it when a comparison fails. The
  // mode is shown in octal, and the stream is set back to decimal for whatever is printed next.
  friend void PrintTo(const FileMarks& m, std::ostream* out) {
    *out << "{origin " << m.origin << ", referrer " << m.referrer << ", mtime " << m.mtime
         << ", mode " << std::oct << m.mode << std::dec << "}";
  }
};

// Reads the marks back from disk. A missing attribute becomes an empty string, so a lost mark
// shows up as a difference from kMarked. The time is compared in whole seconds.
FileMarks marks_of(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  // The mask drops the file type bits that st_mode also carries: 0100640 for a regular file
  // becomes 0640, which can be compared with kMarked.mode.
  return {file_marks::attribute(file, "user.xdg.origin.url").value_or(""),
          file_marks::attribute(file, "user.xdg.referrer.url").value_or(""), info.st_mtim.tv_sec,
          info.st_mode & 07777};
}

// The time lies far in the past, so a copy that kept its own time of writing would differ.
// Likewise 0640 is not the 0644 that a new file gets under the common umask 022.
const FileMarks kMarked{"https://example.com/finished.bin", "https://example.com/page.html",
                        1'000'000'000, 0640};

// Call this after the last write to the file, since writing sets the modification time anew. The
// assertions need a function that returns void, and the attributes need a file system that takes
// user.* names.
void mark_file(const fs::path& file) {
  ASSERT_EQ(::setxattr(file.c_str(), "user.xdg.origin.url", kMarked.origin.data(),
                       kMarked.origin.size(), 0),
            0);
  ASSERT_EQ(::setxattr(file.c_str(), "user.xdg.referrer.url", kMarked.referrer.data(),
                       kMarked.referrer.size(), 0),
            0);
  ASSERT_EQ(::chmod(file.c_str(), kMarked.mode), 0);
  // The first entry is the access time, the second the modification time that marks_of reads.
  const struct timespec times[2] = {{kMarked.mtime, 0}, {kMarked.mtime, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Every road by which the user moves a finished file ends in the same move, which keeps the
// file's marks, time and mode also when it has to copy the file onto another file system.
TEST_F(MoveFiles, AFinishedFileMovesWithItsRowAndItsMarksWithinAndAcrossFileSystems) {
  enum class Road : std::uint8_t { Direct, SaveDialog, FolderDialog };
  struct Case {
    const char* what;
    bool across;
    Road road;
  };
  // The case within one file system stands first, so it has already run when a missing second file
  // system skips the rest of the test.
  const Case cases[] = {
      {"within one file system", false, Road::Direct},
      {"onto a tmpfs", true, Road::Direct},
      {"onto a tmpfs through the save dialog", true, Road::SaveDialog},
      {"onto a tmpfs through the folder dialog", true, Road::FolderDialog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The move of the previous case took the source away, so each round writes and marks it again.
    jvr_test::write_file(source, payload);
    mark_file(source);
    fs::path folder = data_folder() / "moved";
    if (c.across) {
      folder = second_file_system();
      if (folder.empty())
        GTEST_SKIP() << "no second file system: mounting one needs root, and /dev/shm is missing "
                        "or on the test folder's own";
      // Without user.* attributes on the target the comparison with kMarked could not hold,
      // however well the move works. Losing them is tested on its own with a ramfs.
      if (!file_marks::takes_user_attributes(folder))
        GTEST_SKIP() << "the second file system keeps no user.* attributes (a tmpfs does from "
                        "Linux 6.6 on)";
    }
    fs::create_directories(folder);
    // The folder dialog picks only a folder, so the file keeps its name there; the other two roads
    // also rename it.
    const fs::path target =
        folder / (c.road == Road::FolderDialog ? "finished.bin" : "renamed.bin");
    // The app is shared by all cases, so the row, the notice and the completion window of the last
    // one are cleared.
    app->list.items.clear();
    app->windows.notice.reset();
    finished_row(1, source);
    app->windows.complete_windows.clear();
    // An open completion window shows the path of the file. It is here to check that its dest
    // follows the move along with the row's.
    app->windows.complete_windows.push_back(dialogs::Complete::of(app->list.items.back(), {}));

    switch (c.road) {
      case Road::Direct:
        app->start_move(1, target);
        break;
      case Road::SaveDialog:
        // Two steps, as in use: move_rename asks for a target and remembers the row, and
        // move_picked brings the answer.
        app->move_rename(1);
        app->move_picked(target);
        break;
      case Road::FolderDialog:
        app->move_many({1});
        app->move_many_picked(folder);
        break;
    }
    // Holds even if the worker is already done, because the row changes only when the app is
    // polled, which happens first in moves_end.
    EXPECT_EQ(app->list.items[0].dest, source);  // until the worker has reported
    moves_end();

    EXPECT_EQ(jvr_test::read_file(target), payload);
    EXPECT_EQ(marks_of(target), kMarked);
    EXPECT_FALSE(fs::exists(source));
    // The target is the only name in the folder, so no temporary file of the copy is left beside
    // it.
    EXPECT_EQ(names_in(folder), std::vector<std::string>{target.filename().string()});
    EXPECT_EQ(app->list.items[0].dest, target);
    EXPECT_EQ(app->list.items[0].file_name, target.filename().string());
    EXPECT_EQ(app->windows.complete_windows[0].dest, target);
    EXPECT_EQ(app->list.items[0].log.back().text, "Moving the file...");
    EXPECT_FALSE(app->windows.notice.has_value());
    // The tmpfs cases share one folder, and two of them use renamed.bin. A file left there would
    // make the next move fail, as a move does not replace what it finds.
    fs::remove(target);
  }
}

// A file system without extended attributes (ramfs) takes the bytes, time and mode; the user
// hears that the marks stayed behind.
TEST_F(MoveFiles, AMoveOntoAFileSystemWithoutAttributesSaysWhatItLost) {
  // The type is passed as ramfs in place of tmpfs; ramfs ignores the size option.
  const fs::path folder = other_file_system("16m", "ramfs");
  if (folder.empty()) GTEST_SKIP() << "mounting a ramfs needs root";
  mark_file(source);
  finished_row(1, source);

  app->start_move(1, folder / "f2.bin");
  moves_end();

  EXPECT_EQ(jvr_test::read_file(folder / "f2.bin"), payload);
  const FileMarks moved = marks_of(folder / "f2.bin");
  EXPECT_EQ(moved.mtime, kMarked.mtime);
  EXPECT_EQ(moved.mode, kMarked.mode);
  EXPECT_EQ(app->list.items[0].dest, folder / "f2.bin");
  // The notice names the file, the folder and each attribute that was lost. Two spellings are
  // accepted, one for each order of the two attributes.
  const std::string said = "f2.bin was moved, but the file system of " + folder.string() +
                           " cannot keep: user.xdg.origin.url, user.xdg.referrer.url";
  ASSERT_TRUE(app->windows.notice.has_value());
  EXPECT_EQ(app->windows.notice->title, "Move/Rename");
  // The attributes come in the order the system lists them.
  const std::string other = "f2.bin was moved, but the file system of " + folder.string() +
                            " cannot keep: user.xdg.referrer.url, user.xdg.origin.url";
  const std::string told = app->windows.notice->message.value_or("");
  EXPECT_TRUE(told == said || told == other) << told;
  // The log of the row ends with the same text as the notice, so the loss can still be read there
  // once the notice is gone.
  EXPECT_EQ(app->list.items[0].log.back().text, told);
}

TEST_F(MoveFiles, AnExistingFileAtTheTargetStaysUnlessReplacingWasConfirmed) {
  struct Case {
    const char* what;
    bool across;
    bool confirmed;
  };
  // Both ways of moving are tried with and without consent, since a rename and a copy each have to
  // keep from replacing the target.
  const Case cases[] = {
      {"same file system", false, false},
      {"across file systems", true, false},
      {"same file system, replacing confirmed", false, true},
      {"across file systems, replacing confirmed", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A confirmed move takes the source away and a refused one leaves it, so it is written anew
    // for each case.
    jvr_test::write_file(source, payload);
    fs::path folder = data_folder() / "there";
    if (c.across) {
      folder = other_file_system();
      if (folder.empty()) continue;  // without root only the first file system is tried
    }
    fs::create_directories(folder);
    const fs::path target = folder / "taken.bin";
    jvr_test::write_file(target, "the file that was there");
    app->list.items.clear();
    app->windows.notice.reset();
    finished_row(1, source);

    // The third argument is the user's consent to replace the target; the other tests leave it out
    // and get the refusing behaviour.
    app->start_move(1, target, c.confirmed);
    moves_end();

    if (c.confirmed) {
      EXPECT_EQ(jvr_test::read_file(target), payload);
      EXPECT_FALSE(fs::exists(source));
      EXPECT_EQ(app->list.items[0].dest, target);
    } else {
      // After a refusal nothing may have changed: both files keep their bytes and the row still
      // points at the source.
      EXPECT_EQ(jvr_test::read_file(target), "the file that was there");
      EXPECT_EQ(jvr_test::read_file(source), payload);
      EXPECT_EQ(app->list.items[0].dest, source);
      EXPECT_EQ(app->list.items[0].log.back().text, "The file could not be moved");
      ASSERT_TRUE(app->windows.notice.has_value());
      EXPECT_EQ(app->windows.notice->title, "Move/Rename");
      EXPECT_EQ(app->windows.notice->message,
                "The file could not be moved: File exists (os error 17)");
    }
    // Also after a refused copy, taken.bin is the only name, with no half-made file beside it.
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"taken.bin"});
    fs::remove(target);
    if (c.across) {
      ::umount2(mount_.path().c_str(), MNT_DETACH);
      // The next case across file systems mounts afresh. With the flag left set, TearDown would
      // unmount a second time.
      mounted_ = false;
    }
  }
}

TEST_F(MoveFiles, ACopyThatFailsHalfWayLeavesNoPartialFile) {
  // 64 KiB of room against a payload of 300,003 bytes: the copy starts, then runs out of space
  // part-way.
  const fs::path small = other_file_system("64k");
  if (small.empty()) GTEST_SKIP() << "mounting a tmpfs needs root";
  finished_row(1, source);

  app->start_move(1, small / "big.bin");
  moves_end();

  // The partial copy has to be removed again, while the source and the row stay as they were, so
  // the move can be tried once more.
  EXPECT_TRUE(names_in(small).empty());
  EXPECT_EQ(jvr_test::read_file(source), payload);
  EXPECT_EQ(app->list.items[0].dest, source);
  ASSERT_TRUE(app->windows.notice.has_value());
  EXPECT_EQ(app->windows.notice->message,
            "The file could not be moved: No space left on device (os error 28)");
}

TEST_F(MoveFiles, RowsWithoutAFinishedFileAreReAimedOrRefused) {
  // The folder "elsewhere" is never made here. Re-aiming a row changes only its path and name and
  // needs nothing on disk.
  const fs::path target = data_folder() / "elsewhere" / "new name.bin";
  struct Case {
    const char* what;
    model::Status status;
    std::uint64_t downloaded;
    bool running;
    bool re_aimed;
  };
  // What decides is whether bytes are on disk or a run is active: zero bytes and no run can be
  // re-aimed, whether the row is queued or failed. 1000 bytes of an unfinished file, or a live run
  // with none yet, are refused.
  const Case cases[] = {
      {"queued, never started", model::Status::Queued, 0, false, true},
      {"failed before any byte", model::Status::Error, 0, false, true},
      {"stopped part-way", model::Status::Stopped, 1000, false, false},
      {"running", model::Status::Downloading, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->list.items.clear();
    app->windows.picks.clear();
    app->windows.notice.reset();
    model::Item row = item(1, "https://example.com/finished.bin");
    row.status = c.status;
    row.downloaded = c.downloaded;
    // A live handle is what makes the row count as running; no transfer is started for it.
    if (c.running) row.live = std::make_shared<model::Live>(model::Job(model::Job::Remote{}), 0);
    // Read before the row is moved into the list, as the moved-from object no longer holds them
    // reliably.
    const fs::path before = row.dest;
    const std::size_t log_lines = row.log.size();
    app->list.items.push_back(std::move(row));

    app->move_rename(1);
    // The refusal comes before any dialog: either a notice and no pick, or a pick and no notice.
    EXPECT_EQ(app->windows.notice.has_value(), !c.re_aimed);
    EXPECT_EQ(app->windows.picks.size(), c.re_aimed ? 1u : 0u);
    // Called for refused rows too: with no question pending, an answer must not change the row.
    app->move_picked(target);

    // Re-aiming takes effect at once, without a worker and without a line in the log.
    EXPECT_TRUE(app->work.moves.empty());
    EXPECT_EQ(app->list.items[0].log.size(), log_lines);
    EXPECT_EQ(app->list.items[0].dest, c.re_aimed ? target : before);
    EXPECT_EQ(app->list.items[0].file_name, c.re_aimed ? "new name.bin" : "f.bin");
    if (!c.re_aimed) {
      EXPECT_EQ(app->windows.notice->message,
                "Only a finished download, or one not started yet, can be moved. Stop it and "
                "finish it first.");
    }
    app->list.items[0].live.reset();
  }
}

TEST_F(MoveFiles, TheSaveDialogIsAskedForOnceAndItsSamePathChangesNothing) {
  finished_row(1, source);
  app->move_rename(1);
  // The second call finds the question still open and must not add another dialog.
  app->move_rename(1);
  ASSERT_EQ(app->windows.picks.size(), 1u);
  EXPECT_EQ(app->windows.picks[0].kind, "app-move-rename");
  EXPECT_EQ(app->windows.picks[0].title, "Move/Rename");
  EXPECT_EQ(app->windows.picks[0].folder, data_folder());
  EXPECT_EQ(app->windows.picks[0].name, "finished.bin");

  // Picking the path the file already has closes the dialog and starts no move; otherwise the file
  // would meet itself as an existing target.
  app->move_picked(source);
  EXPECT_TRUE(app->windows.picks.empty());
  EXPECT_TRUE(app->work.moves.empty());
  EXPECT_EQ(app->list.items[0].dest, source);

  app->move_rename(1);
  app->move_picked(std::nullopt);  // cancelled
  EXPECT_TRUE(app->work.moves.empty());
  // Cancelling also clears the remembered row, so a later answer cannot be taken for this one.
  EXPECT_FALSE(app->windows.move_pending.has_value());
}

TEST_F(MoveFiles, SeveralRowsMoveIntoOneFolderWithNumberedNames) {
  const fs::path into = data_folder() / "into";
  fs::create_directories(data_folder() / "a");
  fs::create_directories(data_folder() / "b");
  fs::create_directories(into);
  jvr_test::write_file(data_folder() / "a" / "a.zip", "first");
  jvr_test::write_file(data_folder() / "b" / "a.zip", "second");
  jvr_test::write_file(into / "here.zip", "already here");
  finished_row(1, data_folder() / "a" / "a.zip");
  finished_row(2, data_folder() / "b" / "a.zip");
  // This row already lies in the folder that will be picked.
  finished_row(3, into / "here.zip");
  model::Item part_way = item(4, "https://example.com/part.bin");
  part_way.status = model::Status::Stopped;
  part_way.downloaded = 10;
  app->list.items.push_back(std::move(part_way));

  // Mixes a row that cannot move, three finished ones and 99, an id with no row. The unsuitable
  // ones must not keep the others from moving.
  app->move_many({4, 1, 2, 3, 99});
  ASSERT_EQ(app->windows.picks.size(), 1u);
  EXPECT_EQ(app->windows.picks[0].kind, "app-move-many");
  // The dialog opens in folder a, that of row 1, the first id in the list that can move; row 4
  // comes earlier but is passed over.
  EXPECT_EQ(app->windows.picks[0].folder, data_folder() / "a");
  app->move_many_picked(into);
  moves_end();

  EXPECT_EQ(jvr_test::read_file(into / "a.zip"), "first");
  // Both files are called a.zip. Row 1 gets the plain name and row 2 gets "a (1).zip", so the two
  // moves do not aim at one target.
  EXPECT_EQ(jvr_test::read_file(into / "a (1).zip"), "second");
  EXPECT_EQ(app->list.items[0].dest, into / "a.zip");
  EXPECT_EQ(app->list.items[1].dest, into / "a (1).zip");
  EXPECT_EQ(app->list.items[1].file_name, "a (1).zip");
  // A file already in the chosen folder keeps its name and is not numbered against itself as "here
  // (1).zip".
  EXPECT_EQ(app->list.items[2].dest, into / "here.zip");
  EXPECT_EQ(app->list.items[3].downloaded, 10u);
  ASSERT_TRUE(app->windows.notice.has_value());  // for the row stopped part-way
  // The remembered ids are used up by the answer, so the next question starts with none.
  EXPECT_TRUE(app->list.move_many_ids.empty());
}

TEST_F(MoveFiles, MovingSeveralRowsOfWhichNoneCanMoveOnlyTellsWhy) {
  model::Item part_way = item(4, "https://example.com/part.bin");
  part_way.status = model::Status::Stopped;
  part_way.downloaded = 10;
  app->list.items.push_back(std::move(part_way));
  app->move_many({4});
  // With no row left to move there is nothing to ask, so no dialog opens and no ids are kept; the
  // notice is the only effect.
  EXPECT_TRUE(app->windows.picks.empty());
  EXPECT_TRUE(app->list.move_many_ids.empty());
  EXPECT_EQ(app->windows.notice->title, "Move/Rename");
}

}  // namespace
}  // namespace skerrydownloadmanager::app
