/*
 * Feeds chosen rename errors to atomic_write and checks how often it tries again, what it reports
 * and what it leaves on disk. FailingFs takes the place of the real file system for the rename
 * step, counting attempts and reading the temporary file at each one. Lock-like errors are tried
 * up to 8 times in all, other errors once. The last test checks is_transient_lock, the sorting of
 * errors into these two groups, on its own.
 */
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "jvr_test/temp_dir.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "kiln_os/io_error.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_test::read_file;
using jvr_test::TempDir;
using jvr_test::write_file;
using kiln_atomic::atomic_write;
using kiln_atomic::is_transient_lock;
using kiln_atomic_test::temp_files;
using kiln_os::IoError;

// Far above the 8 attempts a save makes, so the real rename is never reached.
constexpr int kAlways = 1000;

// Fails the first `failures` renames with `error`, then renames for real.
class FailingFs : public kiln_atomic::AtomicFs {
 public:
  FailingFs(int error, int failures) : error_(error), failures_(failures) {}

  kiln_os::IoResult<void> rename(const fs::path& from, const fs::path& to) override {
    // Counted before the comparison below: with 2 failures, attempts 1 and 2 return the error and
    // attempt 3 renames for real.
    ++attempts;
    // The temporary file must be complete and closed by the time it is renamed.
    last_from_content = read_file(from);
    if (attempts <= failures_) return std::unexpected(IoError::from_errno(error_));
    return real_.rename(from, to);
  }

  int attempts = 0;
  // Overwritten at each attempt, so it shows that the temporary file was still whole at the last
  // one.
  std::string last_from_content;

 private:
  int error_;
  int failures_;
  kiln_atomic::RealFs real_;
};

// With 7 failures the save succeeds on attempt 8, the last one allowed; with more it gives up and
// returns the error of the rename.
TEST(AtomicWriteRename, RetriesOnlyWhileTheTargetLooksLocked) {
  struct Case {
    const char* name;
    int error;
    // A count of 1 with one expected attempt proves that there was no retry, as a second rename
    // would have succeeded.
    int failures;
    // Also decides the end of the message: "the original file was not changed" is expected only
    // where there was a file to keep.
    bool target_exists;
    int attempts;
    const char* message;  // after "cannot save <path>: "; empty when the save succeeds
  };
  const Case cases[] = {
      {"locked twice", EACCES, 2, true, 3, ""},
      {"busy until the last attempt", EBUSY, 7, true, 8, ""},
      {"locked for good", EACCES, kAlways, true, 8,
       "the file is locked or read-only (Permission denied (os error 13)); the original file was "
       "not changed"},
      {"not permitted for good", EPERM, kAlways, false, 8,
       "the file is locked or read-only (Operation not permitted (os error 1))"},
      {"busy for good", ETXTBSY, kAlways, true, 8,
       "Text file busy (os error 26); the original file was not changed"},
      {"other volume", EXDEV, kAlways, true, 1,
       "the temporary file is on a different volume than the destination (Invalid cross-device "
       "link (os error 18)); the original file was not changed"},
      {"other volume, new file", EXDEV, 1, false, 1,
       "the temporary file is on a different volume than the destination (Invalid cross-device "
       "link (os error 18))"},
      {"input/output error", EIO, kAlways, true, 1,
       "Input/output error (os error 5); the original file was not changed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path target = dir / "state.json";
    if (c.target_exists) write_file(target, "old");
    FailingFs failing(c.error, c.failures);

    auto written = atomic_write(failing, target, "new");

    EXPECT_EQ(failing.attempts, c.attempts);
    EXPECT_EQ(failing.last_from_content, "new");
    if (*c.message == '\0') {
      ASSERT_TRUE(written) << written.error().message;
      EXPECT_EQ(read_file(target), "new");
    } else {
      ASSERT_FALSE(written);
      // The code of the failed rename comes back unchanged, so callers can still test for it
      // behind the friendlier text.
      EXPECT_EQ(written.error().code, std::error_code(c.error, std::system_category()));
      EXPECT_EQ(written.error().message, "cannot save " + target.string() + ": " + c.message);
      if (c.target_exists) {
        EXPECT_EQ(read_file(target), "old");
      } else {
        // A failed first save must not leave an empty or partial target behind.
        EXPECT_FALSE(fs::exists(target));
      }
    }
    // Holds after failures too: the temporary file is removed when the save gives up.
    EXPECT_TRUE(temp_files(dir.path()).empty());
  }
}

TEST(IsTransientLock, PermissionAndBusyOnly) {
  struct Case {
    const char* name;
    std::error_code code;
    bool transient;
  };
  // Puts an errno value in the system category. The portable case below uses the generic category
  // instead, so the answer has to be right for both.
  const auto os = [](int err) { return std::error_code(err, std::system_category()); };
  const Case cases[] = {
      {"EACCES", os(EACCES), true},
      {"EPERM", os(EPERM), true},
      {"EBUSY", os(EBUSY), true},
      {"ETXTBSY", os(ETXTBSY), true},
      {"portable permission denied", std::make_error_code(std::errc::permission_denied), true},
      // The numbers Windows uses for sharing and lock violations mean other things here.
      {"EPIPE (32)", os(EPIPE), false},
      {"EDOM (33)", os(EDOM), false},
      {"EROFS", os(EROFS), false},
      {"EXDEV", os(EXDEV), false},
      {"ENOENT", os(ENOENT), false},
      {"EEXIST", os(EEXIST), false},
      {"ENOSPC", os(ENOSPC), false},
      {"no error", std::error_code(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The message is arbitrary because the answer must depend on the code alone.
    EXPECT_EQ(is_transient_lock(IoError::with(c.code, "whatever")), c.transient);
  }
}

}  // namespace
