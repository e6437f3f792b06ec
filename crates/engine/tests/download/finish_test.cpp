/*
 * Checks with real files in a temporary folder how a complete part file becomes the destination,
 * and how a server's answer is recognised as the same file. finish() takes over the part file's
 * handle, sets length and time, gives the file a free name and removes or keeps the saved state.
 * place() does the naming and takes its rename and sleep steps through PlaceSteps, so that races
 * and locks can be acted out. Throughout, a file that someone else created must survive.
 * same_file() is tested apart from this, against a Ctx that transfers nothing.
 */
#include "download/run/finish.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ctx_fixture.hpp"
#include "download/run/place.hpp"
#include "download/transfer/ctx.hpp"
#include "download/transfer/same_file.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_engine::download {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using jvr_platform::IoError;
using jvr_test::read_file;
using jvr_test::write_file;

class Finish : public ::testing::Test {
 protected:
  // Must stay ahead of dest_, whose initializer uses it: members are initialised in the order they
  // are declared.
  jvr_test::TempDir dir_;
  fs::path dest_ = dir_ / "file.bin";
  Shared shared_{*url::Url::parse("http://example.test/file.bin")};

  // The part file of dest with its bytes, opened as a run holds it.
  PartFile part_of(const fs::path& dest, const std::string& bytes, int flags = O_RDWR) {
    write_file(naming::part_path(dest), bytes);
    int fd = ::open(naming::part_path(dest).c_str(), flags | O_CLOEXEC);
    // EXPECT and not ASSERT, because ASSERT_GE returns without a value and does not compile in a
    // function that returns something.
    EXPECT_GE(fd, 0);
    return std::make_shared<disk::File>(jvr_platform::UniqueFd(fd));
  }
};

TEST_F(Finish, TheCompletePartFileBecomesTheDestination) {
  // Pre-sized past the data, as segmented runs leave it.
  PartFile part = part_of(dest_, "0123456789" + std::string(90, '\0'));
  write_file(state::state_path(dest_), "{}");
  // One row is receiving at some speed and the other is between attempts; finish() has to bring
  // both to Done with speed 0.
  shared_.conn(0, [](ConnView& row) {
    row.status.value = ConnStatus::Receiving{};
    row.speed = 5000;
  });
  shared_.conn(1,
               [](ConnView& row) { row.status.value = ConnStatus::Retrying{Error::ShortBody{}}; });
  // The quarter of a second shows that the part below a second survives: 250 ms must come back as
  // 250'000'000 ns.
  const auto stamp = std::chrono::system_clock::time_point(1'445'412'480s + 250ms);

  // The file holds 100 bytes, ten digits and 90 zeros, and the given length of 10 must cut the
  // padding off. The last argument says not to keep the state file.
  auto outcome = finish(shared_, std::move(part), dest_, 10, stamp, false);
  ASSERT_TRUE(outcome) << outcome.error().text();
  EXPECT_EQ(*outcome, (Outcome{dest_, 10}));
  // Before the read below moves the access time.
  struct stat seen {};
  ASSERT_EQ(::stat(dest_.c_str(), &seen), 0);
  EXPECT_EQ(seen.st_mtim.tv_sec, 1'445'412'480);
  EXPECT_EQ(seen.st_mtim.tv_nsec, 250'000'000);
  EXPECT_EQ(seen.st_atim.tv_sec, 1'445'412'480);

  EXPECT_EQ(read_file(dest_), "0123456789");
  EXPECT_FALSE(fs::exists(naming::part_path(dest_)));
  EXPECT_FALSE(fs::exists(state::state_path(dest_)));

  Snapshot now = shared_.snapshot();
  // Not Complete yet: finish() is one step of a run, and the last state is written when the run
  // itself ends.
  EXPECT_EQ(now.state, RunState::Finishing);
  ASSERT_EQ(now.conns.size(), 2u);
  for (const ConnView& row : now.conns) {
    EXPECT_TRUE(row.status.is<ConnStatus::Done>());
    EXPECT_EQ(row.speed, 0u);
  }
}

// The list keeps the state until it has written the download down as complete.
TEST_F(Finish, AKeptStateStaysBesideThePlacedFileAndIsToldOf) {
  write_file(state::state_path(dest_), "{}");
  auto outcome = finish(shared_, part_of(dest_, "data"), dest_, 4, std::nullopt, true);
  ASSERT_TRUE(outcome) << outcome.error().text();
  EXPECT_EQ(read_file(dest_), "data");
  EXPECT_FALSE(fs::exists(naming::part_path(dest_)));
  EXPECT_EQ(read_file(state::state_path(dest_)), "{}");
  EXPECT_EQ(shared_.snapshot().kept_state, state::state_path(dest_));
}

// The number goes in front of the extension and starts at 1. Callers have to take the path from
// the outcome, as it can differ from the one they asked for.
TEST_F(Finish, ATakenDestinationGivesTheFirstFreeNumberedName) {
  write_file(dest_, "theirs");
  auto outcome = finish(shared_, part_of(dest_, "ours"), dest_, 4, std::nullopt, false);
  ASSERT_TRUE(outcome) << outcome.error().text();
  EXPECT_EQ(outcome->path, dir_ / "file (1).bin");
  EXPECT_EQ(read_file(outcome->path), "ours");
  EXPECT_EQ(read_file(dest_), "theirs");
}

TEST_F(Finish, AnotherHolderOfThePartFileStopsIt) {
  PartFile part = part_of(dest_, "data");
  // The second owner raises the count to 2. Someone who still holds the handle could write into
  // the file after it got its final name, so finish() must refuse.
  PartFile writer = part;  // a writer that has not let go
  auto outcome = finish(shared_, std::move(part), dest_, 4, std::nullopt, false);
  ASSERT_FALSE(outcome);
  const auto* io = outcome.error().get_if<Error::Io>();
  ASSERT_NE(io, nullptr) << outcome.error().text();
  EXPECT_EQ(io->error->message, "part file still in use");
  // finish() gave up its own reference even though it failed, and the file is still open for the
  // writer.
  EXPECT_EQ(writer.use_count(), 1);
  EXPECT_TRUE(*writer);
  EXPECT_FALSE(fs::exists(dest_));
  EXPECT_TRUE(fs::exists(naming::part_path(dest_)));
}

TEST_F(Finish, FailuresLeaveThePartFileOrWhatIsLeftOfIt) {
  // A length that cannot be set: the handle cannot write.
  auto short_of = finish(shared_, part_of(dest_, "data", O_RDONLY), dest_, 4, std::nullopt, false);
  ASSERT_FALSE(short_of);
  EXPECT_TRUE(short_of.error().is<Error::Io>()) << short_of.error().text();
  EXPECT_EQ(read_file(naming::part_path(dest_)), "data");
  EXPECT_FALSE(fs::exists(dest_));

  // A rename refused for good: the part file went away under the run.
  write_file(state::state_path(dest_), "{}");
  PartFile part = part_of(dest_, "data");
  // On POSIX an open handle outlives its file's name, so setting the length still works and it is
  // the rename that fails.
  fs::remove(naming::part_path(dest_));
  auto gone = finish(shared_, std::move(part), dest_, 4, std::nullopt, false);
  ASSERT_FALSE(gone);
  const auto* io = gone.error().get_if<Error::Io>();
  ASSERT_NE(io, nullptr) << gone.error().text();
  EXPECT_EQ(io->error->code, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(dest_));
  EXPECT_TRUE(fs::exists(state::state_path(dest_)));  // kept for another attempt
}

TEST_F(Finish, TheRenameNeverReplacesAFile) {
  write_file(dir_ / "from", "ours");
  write_file(dir_ / "to", "theirs");
  // A plain POSIX rename() would replace "to" silently. Looking first and renaming afterwards
  // would leave a gap in which another program could create the file.
  auto renamed = rename_no_replace(dir_ / "from", dir_ / "to");
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().code, std::errc::file_exists);
  EXPECT_EQ(read_file(dir_ / "from"), "ours");
  EXPECT_EQ(read_file(dir_ / "to"), "theirs");

  ASSERT_TRUE(rename_no_replace(dir_ / "from", dir_ / "free"));
  EXPECT_EQ(read_file(dir_ / "free"), "ours");
  EXPECT_FALSE(fs::exists(dir_ / "from"));
}

TEST_F(Finish, AFileThatTakesTheNameAtTheLastMomentSurvives) {
  write_file(naming::part_path(dest_), "ours");
  std::vector<fs::path> raced;
  PlaceSteps steps;
  // Another program creates each chosen name after it was found free, twice.
  steps.rename = [&](const fs::path& from, const fs::path& to) {
    if (raced.size() < 2) {
      write_file(to, "theirs");
      raced.push_back(to);
    }
    // The real rename does the refusing. The first two calls lose file.bin and file (1).bin, and
    // the third finds file (2).bin free.
    return rename_no_replace(from, to);
  };
  auto placed = place(naming::part_path(dest_), dest_, steps);
  ASSERT_TRUE(placed) << placed.error().text();
  ASSERT_EQ(raced.size(), 2u);
  EXPECT_EQ(raced[0], dest_);
  EXPECT_EQ(raced[1], dir_ / "file (1).bin");
  EXPECT_EQ(*placed, dir_ / "file (2).bin");
  EXPECT_EQ(read_file(*placed), "ours");
  for (const fs::path& path : raced)
    EXPECT_EQ(read_file(path), "theirs");
}

TEST_F(Finish, FilesCreatedAtTheDestinationMeanwhileAreNeverReplaced) {
  // Which side wins a name is a matter of timing, so the race is run many times, each in a folder
  // of its own.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const fs::path folder = dir_ / std::to_string(round);
    fs::create_directory(folder);
    const fs::path dest = folder / "file.bin";
    PartFile part = part_of(dest, "ours");
    // Eight names in all, file.bin and numbers 1 to 7. The other thread stops once it holds them
    // all, so finish() can still get number 8.
    std::vector<fs::path> names = {dest};
    for (int n = 1; n < 8; ++n)
      names.push_back(folder / ("file (" + std::to_string(n) + ").bin"));

    std::atomic<bool> stop{false};
    std::vector<fs::path> theirs;
    std::jthread other([&] {
      while (!stop && theirs.size() < names.size()) {
        for (const fs::path& name : names) {
          // O_EXCL makes the open fail if the name exists, so this thread can neither open nor
          // overwrite the file that finish() placed.
          int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
          if (fd < 0) continue;
          (void)::write(fd, "theirs", 6);
          ::close(fd);
          theirs.push_back(name);
          break;
        }
      }
    });
    Shared shared(*url::Url::parse("http://example.test/file.bin"));
    auto outcome = finish(shared, std::move(part), dest, 4, std::nullopt, false);
    // Has to come before the ASSERT below. If finish() took one of the eight names, the thread can
    // never collect them all, and joining it would hang. The join also makes it possible to read
    // theirs without a lock.
    stop = true;
    other.join();

    ASSERT_TRUE(outcome) << outcome.error().text();
    EXPECT_EQ(read_file(outcome->path), "ours");
    for (const fs::path& path : theirs) {
      EXPECT_NE(path, outcome->path);
      EXPECT_EQ(read_file(path), "theirs");
    }
    EXPECT_FALSE(fs::exists(naming::part_path(dest)));
  }
}

TEST_F(Finish, LocksAreWaitedOutAndOtherRefusalsEndAtOnce) {
  // Each wait doubles the one before, up to 200 ms: 160 would become 320 and is capped, twice.
  // Seven waits mean eight attempts and at most 710 ms of waiting.
  const std::vector<std::chrono::milliseconds> every_wait = {10ms,  20ms,  40ms, 80ms,
                                                             160ms, 200ms, 200ms};
  struct Case {
    const char* name;
    std::errc refusal;
    // 100 is more than the eight attempts and so means "always"; with 7 the eighth and last
    // attempt goes through.
    int refused;  // attempts refused before the rename goes through
    std::vector<std::chrono::milliseconds> waits;
    bool placed;
  };
  const Case cases[] = {
      {"locked for the first five attempts",
       std::errc::permission_denied,
       5,
       {10ms, 20ms, 40ms, 80ms, 160ms},
       true},
      {"locked on every attempt", std::errc::device_or_resource_busy, 100, every_wait, false},
      {"locked until the last retry", std::errc::text_file_busy, 7, every_wait, true},
      {"another device", std::errc::cross_device_link, 100, {}, false},
      {"no such folder", std::errc::no_such_file_or_directory, 100, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(naming::part_path(dest_), "ours");
    int attempts = 0;
    std::vector<std::chrono::milliseconds> waits;
    PlaceSteps steps;
    steps.rename = [&](const fs::path& from, const fs::path& to) -> jvr_platform::IoResult<void> {
      if (attempts++ < c.refused) {
        return std::unexpected(IoError::from_errno(std::make_error_code(c.refusal).value()));
      }
      return rename_no_replace(from, to);
    };
    // Records the wait and returns at once, so the test checks the timing without spending it.
    steps.sleep = [&](std::chrono::milliseconds d) { waits.push_back(d); };
    auto placed = place(naming::part_path(dest_), dest_, steps);
    EXPECT_EQ(waits, c.waits);
    if (c.placed) {
      ASSERT_TRUE(placed) << placed.error().text();
      EXPECT_EQ(*placed, dest_);
      EXPECT_EQ(read_file(dest_), "ours");
      // Frees the name for the next case, which would otherwise end up as file (1).bin.
      fs::remove(dest_);
    } else {
      ASSERT_FALSE(placed);
      const auto* io = placed.error().get_if<Error::Io>();
      ASSERT_NE(io, nullptr) << placed.error().text();
      EXPECT_EQ(io->error->code, c.refusal);
      EXPECT_TRUE(fs::exists(naming::part_path(dest_)));
      EXPECT_FALSE(fs::exists(dest_));
    }
  }
}

class SameFile : public ::testing::Test {
 protected:
  rt::Runtime runtime_{1};

  std::shared_ptr<Ctx> ctx_with(state::Validators validators) {
    // 1000 is the size that the answers below are measured against; only the validators vary.
    return testing::idle_ctx(runtime_, *url::Url::parse("http://a.test/f"), 1000,
                             {.validators = std::move(validators)});
  }
};

// What decides depends on who answers. The host that gave the kept tag must send the same tag and
// the same size, and leaving either out counts as different. Another host may have tags of its
// own, so there the kept date decides, and an answer without a date is refused. With no date or no
// validators kept, the size decides alone, and an unknown size does not match.
TEST_F(SameFile, AnswersAreComparedByTheValidatorThatApplies) {
  const std::string modified = "Wed, 21 Oct 2015 07:28:00 GMT";
  state::Validators both;
  both.etag = "\"v1\"";
  both.etag_host = "a.test";
  both.last_modified = modified;
  state::Validators tag_only;
  tag_only.etag = "\"v1\"";
  tag_only.etag_host = "a.test";

  struct Case {
    const char* name;
    const state::Validators* validators;  // none: no validators at all
    const char* address;
    std::optional<std::uint64_t> len;
    std::optional<std::string> etag;
    std::optional<std::string> last_modified;
    bool same;
  };
  // The tags at host B show the rule: "other" passes because the date fits, while the kept "v1"
  // does not help against another date.
  const Case cases[] = {
      {"host A, same tag and size", &both, "http://a.test/f", 1000, "\"v1\"", modified, true},
      {"host A, another tag", &both, "http://a.test/f", 1000, "\"v2\"", modified, false},
      {"host A, no tag", &both, "http://a.test/f", 1000, std::nullopt, modified, false},
      {"host A, another size", &both, "http://a.test/f", 999, "\"v1\"", modified, false},
      {"host A, no size", &both, "http://a.test/f", std::nullopt, "\"v1\"", modified, false},
      {"host B, by the date", &both, "http://b.test/f", 1000, "\"other\"", modified, true},
      {"host B, another date", &both, "http://b.test/f", 1000, "\"v1\"",
       "Thu, 22 Oct 2015 07:28:00 GMT", false},
      {"host B, no date", &both, "http://b.test/f", 1000, "\"v1\"", std::nullopt, false},
      {"host B, no date kept: the size", &tag_only, "http://b.test/f", 1000, std::nullopt,
       std::nullopt, true},
      {"host B, no date kept, another size", &tag_only, "http://b.test/f", 10, std::nullopt,
       std::nullopt, false},
      {"no validators, same size", nullptr, "http://b.test/f", 1000, "\"x\"", std::nullopt, true},
      {"no validators, another size", nullptr, "http://a.test/f", 1001, std::nullopt, std::nullopt,
       false},
      {"no validators, no size", nullptr, "http://a.test/f", std::nullopt, std::nullopt,
       std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ctx = ctx_with(c.validators ? *c.validators : state::Validators{});
    http::Head head;
    head.status = 200;
    head.url = *url::Url::parse(c.address);
    head.len = c.len;
    // The header is set only if the case has one, so "not sent" stays distinct from "sent empty".
    if (c.etag) head.headers.set("ETag", *c.etag);
    if (c.last_modified) head.headers.set("Last-Modified", *c.last_modified);
    EXPECT_EQ(same_file(*ctx, head), c.same);
  }
}

}  // namespace
}  // namespace jvr_engine::download
