/*
 * Runs atomic_write against real files in temporary folders and checks content, mode, error text
 * and leftover temporary files. Several tests change state that belongs to the whole process, such
 * as the working folder, umask or file size limit, and hold it in scoped guards. The tests that
 * plant files at temporary names read the shared name counter first, so no other save may run
 * between that read and their own.
 */
#include "kiln_atomic/atomic_write.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "jvr_test/temp_dir.hpp"
#include "support.hpp"
#include "temp_name.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_test::read_file;
using jvr_test::TempDir;
using jvr_test::write_file;
using kiln_atomic::atomic_write;
using kiln_atomic::Privacy;
using kiln_atomic_test::file_mode;
using kiln_atomic_test::next_temp_name;
using kiln_atomic_test::temp_files;

TEST(AtomicWrite, CreatesThenReplacesWholeContent) {
  TempDir dir;
  const fs::path target = dir / "state.json";

  ASSERT_TRUE(atomic_write(target, "first version, rather long")) << "create";
  EXPECT_EQ(read_file(target), "first version, rather long");

  // Shorter content must not leave the old tail behind.
  ASSERT_TRUE(atomic_write(target, "v2"));
  EXPECT_EQ(read_file(target), "v2");

  // Zero bytes inside the data must survive, which is why the expected string below is built with
  // an explicit length of 5; without it, it would end at the first zero.
  const std::vector<std::uint8_t> binary{0x00, 0xFF, 0x0A, 0x00, 0x7F};
  ASSERT_TRUE(atomic_write(target, std::span<const std::uint8_t>(binary)));
  EXPECT_EQ(read_file(target), std::string("\x00\xFF\x0A\x00\x7F", 5));

  // Empty content is a valid save: the file stays and is cut to nothing.
  ASSERT_TRUE(atomic_write(target, ""));
  EXPECT_EQ(read_file(target), "");
  EXPECT_TRUE(temp_files(dir.path()).empty());
}

TEST(AtomicWrite, PiecesLandJoinedWhateverTheirSizesAndCounts) {
  TempDir dir;
  const fs::path target = dir / "list.json";
  // Long enough to be written in several steps, and pieces enough for several batches.
  const std::string long_piece(20u << 20, 'L');
  std::vector<std::string> many;
  // Every third number lacks its comma, so the pieces differ in length and the text starts
  // "01,2,34,5,". A lost or swapped piece shows up in the joined result.
  for (int i = 0; i < 1000; ++i)
    many.push_back(std::to_string(i) + (i % 3 == 0 ? "" : ","));
  std::vector<std::string> halves{std::string(5u << 20, 'a'), "", std::string(7u << 20, 'b'),
                                  std::string(9u << 20, 'c'), "", "tail"};
  // The target is not reset between cases, so each save also has to replace what the previous one
  // left. The first case has no pieces at all and must still create an empty file.
  const std::vector<std::vector<std::string>> cases{
      {}, {"", ""}, {"one"}, many, {long_piece}, halves, {"head", long_piece, "", "end"}};
  for (const auto& pieces : cases) {
    const std::vector<std::string_view> views(pieces.begin(), pieces.end());
    std::string joined;
    for (const auto& piece : pieces)
      joined += piece;
    ASSERT_TRUE(atomic_write(target, std::span<const std::string_view>(views)));
    // Comparing inside EXPECT_TRUE makes a mismatch print two counts rather than megabytes of
    // content.
    EXPECT_TRUE(read_file(target) == joined) << pieces.size() << " pieces of " << joined.size();
  }
  EXPECT_TRUE(temp_files(dir.path()).empty());
}

// Content still being made comes in steps; a step that fails abandons the write.
TEST(AtomicWrite, StepsLandJoinedAndAnAbandonedWriteLeavesTheFile) {
  TempDir dir;
  const fs::path target = dir / "list.json";
  const std::string long_piece(9u << 20, 'L');
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> steps;
    bool abandoned;  // after the steps
  };
  const std::vector<Case> cases{
      {"no step", {}, false},
      {"one step", {{"one", "two"}}, false},
      {"empty pieces in a step", {{"", "a"}, {""}, {"b"}}, false},
      {"steps past the write-back step", {{long_piece, "x"}, {long_piece}, {"end"}}, false},
      {"abandoned at once", {}, true},
      {"abandoned after long steps", {{long_piece}, {long_piece, "x"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(target, "old content");
    std::string joined;
    for (const auto& step : c.steps)
      for (const auto& piece : step)
        joined += piece;
    std::size_t given = 0;
    // Lives outside the callback because the returned span points into it. Each call overwrites
    // the previous step, so a step's views are valid only until the next one is asked for.
    std::vector<std::string_view> views;
    const kiln_atomic::NextPieces next =
        [&]() -> kiln_os::IoResult<std::span<const std::string_view>> {
      // An empty span ends the content. A step holding one empty string is different: its span has
      // one element, so the steps after it are still read.
      if (given == c.steps.size()) {
        if (c.abandoned) {
          return std::unexpected(kiln_os::IoError::with(
              std::make_error_code(std::errc::operation_canceled), "stopped"));
        }
        return std::span<const std::string_view>();
      }
      const auto& step = c.steps[given++];
      views.assign(step.begin(), step.end());
      return std::span<const std::string_view>(views);
    };
    const auto written = atomic_write(target, next, Privacy::Private);
    if (c.abandoned) {
      ASSERT_FALSE(written);
      // The callback's own error code must reach the caller, who can then tell a cancelled save
      // from a disk failure.
      EXPECT_TRUE(written.error().is(std::errc::operation_canceled));
      EXPECT_EQ(read_file(target), "old content");
    } else {
      ASSERT_TRUE(written) << written.error().message;
      EXPECT_TRUE(read_file(target) == joined) << joined.size();
      EXPECT_EQ(file_mode(target), 0600u);
    }
    EXPECT_TRUE(temp_files(dir.path()).empty());
  }
}

TEST(AtomicWrite, BareFileNameSavesInWorkingFolder) {
  TempDir dir;
  // Declared after dir and therefore destroyed before it, so the guard ends while the folder still
  // exists.
  kiln_atomic_test::ScopedCwd cwd(dir.path());
  kiln_atomic_test::RecordingFs recorder;

  fs::create_symlink("plain.txt", "link");

  ASSERT_TRUE(atomic_write(recorder, "plain.txt", "here"));
  // The link's target has no folder part either, so resolving it gives the bare name "plain.txt"
  // again.
  ASSERT_TRUE(atomic_write(recorder, "link", "again"));

  EXPECT_EQ(read_file(dir / "plain.txt"), "again");
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  // One recorded path per save. The parent of a bare name is empty, so a parent of "." shows that
  // the save filled in the working folder.
  ASSERT_EQ(recorder.froms.size(), 2u);
  for (const auto& from : recorder.froms)
    EXPECT_EQ(from.parent_path(), fs::path("."));
}

TEST(AtomicWrite, RejectsPathsWithoutFileName) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  fs::create_symlink("sub/", dir / "to_folder");
  // The first two paths have an empty file name and the third ends in "..". The last looks like a
  // file name until its link is followed to "sub/", so the check has to come after links are
  // resolved.
  const fs::path cases[] = {dir / "sub/", fs::path("/"), dir / "sub" / "..", dir / "to_folder"};
  for (const auto& path : cases) {
    SCOPED_TRACE(path.string());
    auto written = atomic_write(path, "x");
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().is(std::errc::invalid_argument));
    // The caller's path, not the resolved one: that is what the caller knows.
    EXPECT_EQ(written.error().message, path.string() + ": not a file path");
  }
  EXPECT_TRUE(temp_files(dir / "sub").empty());
}

TEST(AtomicWriteErrors, MissingFolder) {
  TempDir dir;
  const fs::path target = dir / "gone" / "state.json";

  auto written = atomic_write(target, "x");

  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().is(std::errc::no_such_file_or_directory));
  // There was no earlier file, so the message ends without the note about the original being
  // unchanged.
  EXPECT_EQ(written.error().message,
            "cannot save " + target.string() + ": the folder " + (dir / "gone").string() +
                " does not exist (No such file or directory (os error 2))");
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

// Caps the size of any file this process writes; root is bound by it too.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Without this the kernel kills the process instead of failing the write.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    // Only the soft limit is lowered. The hard limit stays as it was, which lets an unprivileged
    // process raise the soft one again in the destructor.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes back first, while SIGXFSZ is still ignored, so there is no moment with the low
  // limit and the old handler together.
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  // A copy would restore the same saved state a second time, possibly in the middle of another
  // limit.
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_{};
};

TEST(AtomicWriteErrors, FailedWriteKeepsTargetAndRemovesTemporaryFile) {
  TempDir dir;
  const fs::path existing = dir / "existing.json";
  write_file(existing, "old content");
  const fs::path fresh = dir / "fresh.json";
  // 256 KiB against a limit of 4096 bytes: the temporary file can be created, and the failure
  // comes while its content is being written.
  const std::string big(256 * 1024, 'n');

  std::optional<kiln_os::IoError> over_existing;
  std::optional<kiln_os::IoError> over_fresh;
  {
    // The limit ends with this block, before any check runs, because it would also bind other
    // files the process writes. The errors are copied out to outlive it.
    ScopedFileSizeLimit limit(4096);
    if (auto written = atomic_write(existing, big); !written) over_existing = written.error();
    if (auto written = atomic_write(fresh, big); !written) over_fresh = written.error();
  }

  ASSERT_TRUE(over_existing);
  EXPECT_TRUE(over_existing->is(std::errc::file_too_large));
  // EFBIG has no branch of its own in write_error, so the system's text follows the head directly.
  // Only this target existed before, so only this message has the closing note.
  EXPECT_EQ(over_existing->message, "cannot save " + existing.string() +
                                        ": File too large (os error 27); the original file was "
                                        "not changed");
  EXPECT_EQ(read_file(existing), "old content");

  ASSERT_TRUE(over_fresh);
  EXPECT_EQ(over_fresh->message,
            "cannot save " + fresh.string() + ": File too large (os error 27)");
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_TRUE(temp_files(dir.path()).empty());
}

TEST(AtomicWriteErrors, ReadOnlyFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not bind root";
  TempDir dir;
  const fs::path folder = dir / "locked";
  fs::create_directory(folder);
  const fs::path target = folder / "state.json";
  write_file(target, "old");
  // The target itself stays writable; what is refused is creating the temporary file beside it.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

  auto written = atomic_write(target, "new");

  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().is(std::errc::permission_denied));
  EXPECT_EQ(written.error().message,
            "cannot save " + target.string() + ": the folder " + folder.string() +
                " is not writable (Permission denied (os error 13)); the original file was not "
                "changed");
  EXPECT_EQ(read_file(target), "old");
}

TEST(AtomicWriteModes, KeepsOldModeOrMakesPrivate) {
  struct Case {
    const char* name;
    Privacy privacy;
    // Empty when no file exists before the save.
    std::optional<mode_t> existing;
    mode_t umask;
    mode_t expected;
  };
  // A new file with Keep gets 0666 less the umask: 0666 with 027 gives 0640. In the last case 0600
  // less 0277 would leave 0400, so the mode passed at creation is not enough and has to be set
  // afterwards.
  const Case cases[] = {
      {"keeps group-readable", Privacy::Keep, 0640, 022, 0640},
      {"keeps executable", Privacy::Keep, 0755, 022, 0755},
      {"keeps owner-only under an open umask", Privacy::Keep, 0600, 0, 0600},
      {"new file follows umask", Privacy::Keep, std::nullopt, 027, 0640},
      {"new file with open umask", Privacy::Keep, std::nullopt, 0, 0666},
      {"private new file", Privacy::Private, std::nullopt, 0, 0600},
      {"private over a readable file", Privacy::Private, 0644, 022, 0600},
      {"private over a world-writable file", Privacy::Private, 0666, 0, 0600},
      // The file must stay writable for the next save whatever the umask takes away.
      {"private under a umask taking owner bits", Privacy::Private, std::nullopt, 0277, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path target = dir / "file";
    if (c.existing) {
      write_file(target, "old");
      // Set explicitly, since the mode of a newly written file depends on the umask in force.
      fs::permissions(target, static_cast<fs::perms>(*c.existing));
    }
    {
      // Covers the save alone; the old file is prepared before it and the results are read after
      // it.
      kiln_atomic_test::ScopedUmask mask(c.umask);
      ASSERT_TRUE(atomic_write(target, "new", c.privacy));
    }
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(file_mode(target), c.expected) << std::oct << file_mode(target);
  }
}

TEST(AtomicWrite, NeverOpensThroughLinkAtTemporaryName) {
  struct Case {
    const char* name;
    bool victim_exists;
  };
  for (const auto& c : {Case{"link to a file", true}, Case{"dangling link", false}}) {
    for (Privacy privacy : {Privacy::Keep, Privacy::Private}) {
      SCOPED_TRACE(testing::Message() << c.name << (privacy == Privacy::Keep ? "" : ", private"));
      TempDir dir;
      const fs::path victim = dir / "victim";
      if (c.victim_exists) {
        write_file(victim, "keep me");
        // An unusual mode, so that a mode change made through the link would show as well as a
        // write.
        fs::permissions(victim, static_cast<fs::perms>(0604));
      }
      // The exact name the next save will try first. Creation has to fail on the link, even a
      // dangling one, and move on to the next counter value.
      const fs::path planted =
          dir / next_temp_name("state", kiln_atomic::detail::peek_temp_counter());
      fs::create_symlink(victim, planted);

      ASSERT_TRUE(atomic_write(dir / "state", "saved", privacy));

      EXPECT_EQ(read_file(dir / "state"), "saved");
      EXPECT_TRUE(fs::is_symlink(planted));
      if (c.victim_exists) {
        EXPECT_EQ(read_file(victim), "keep me");
        EXPECT_EQ(file_mode(victim), 0604u);
      } else {
        // symlink_status does not follow links, so this proves that nothing at all was created at
        // the victim's path.
        EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
      }
    }
  }
}

TEST(AtomicWrite, GivesUpAfterEightTakenTemporaryNames) {
  struct Case {
    int taken;
    bool succeeds;
  };
  // Eight names are tried per save. With 7 taken the eighth is free and the save succeeds; with 8
  // taken there is none left.
  for (const auto& c : {Case{7, true}, Case{8, false}}) {
    SCOPED_TRACE(c.taken);
    TempDir dir;
    const fs::path target = dir / "state";
    write_file(target, "old");
    const std::uint64_t next = kiln_atomic::detail::peek_temp_counter();
    // Takes consecutive counter values from the next one on, which are the names the save will go
    // through.
    for (int i = 0; i < c.taken; ++i)
      write_file(dir / next_temp_name("state", next + i), "");

    auto written = atomic_write(target, "new");

    if (c.succeeds) {
      ASSERT_TRUE(written) << written.error().message;
      EXPECT_EQ(read_file(target), "new");
    } else {
      ASSERT_FALSE(written);
      EXPECT_TRUE(written.error().is(std::errc::file_exists));
      // This message names the folder and has neither the "cannot save" head nor the closing note,
      // unlike those from write_error.
      EXPECT_EQ(written.error().message,
                dir.path().string() + ": could not create a temporary file");
      EXPECT_EQ(read_file(target), "old");
    }
    // Files at those names belong to someone else: left alone.
    EXPECT_EQ(temp_files(dir.path()).size(), static_cast<std::size_t>(c.taken));
  }
}

TEST(AtomicWrite, ThreadsWritingOneTargetEachLandWhole) {
  TempDir dir;
  const fs::path target = dir / "shared";
  constexpr int kThreads = 8;
  constexpr int kWrites = 20;
  std::vector<std::string> contents;
  // Each thread has its own letter and length: thread 3 writes 65539 times 'd'. A file mixed from
  // two writers or cut short therefore matches none of the contents.
  for (int t = 0; t < kThreads; ++t)
    contents.emplace_back(64 * 1024 + t, static_cast<char>('a' + t));

  // One slot per thread, so the counts need no lock.
  std::vector<int> failures(kThreads, 0);
  {
    // The jthreads join when this block ends, so every write is finished before the failures and
    // the file are read.
    std::vector<std::jthread> writers;
    for (int t = 0; t < kThreads; ++t) {
      // The index is copied because the loop changes it while the threads run; the rest is shared
      // by reference and outlives them.
      writers.emplace_back([&, t] {
        for (int i = 0; i < kWrites; ++i) {
          if (!atomic_write(target, contents[t])) ++failures[t];
        }
      });
    }
  }

  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  const std::set<std::string> possible(contents.begin(), contents.end());
  // Which thread renames last is open, so any one complete content is accepted.
  EXPECT_TRUE(possible.contains(read_file(target)));
  EXPECT_TRUE(temp_files(dir.path()).empty());
}

}  // namespace
