#include "download/transfer/page_fill.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "download/transfer/part_writes.hpp"
#include "jvr_engine/disk/file.hpp"
#include "jvr_engine/naming/part_lock.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = 1'048'576;

bool in_tmpfs(const char* folder) {
  struct statfs volume {};
  return ::statfs(folder, &volume) == 0 && volume.f_type == TMPFS_MAGIC;
}

// A folder of the test's own in tmpfs, or none where the machine has no tmpfs at /dev/shm.
std::unique_ptr<jvr_test::TempDir> tmpfs_folder() {
  if (!in_tmpfs("/dev/shm")) return nullptr;
  jvr_test::ScopedEnv in_memory("TMPDIR", "/dev/shm");
  return std::make_unique<jvr_test::TempDir>();
}

std::shared_ptr<disk::File> open_part(const std::filesystem::path& path, std::uint64_t size) {
  jvr_platform::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd || ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) return nullptr;
  return std::make_shared<disk::File>(std::move(fd));
}

constexpr std::uint64_t kPage = 4096;

// Which of the file's pages exist, one flag a page; a mapping only to read makes none.
std::vector<bool> pages_of(const std::filesystem::path& path) {
  jvr_platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const auto size = std::filesystem::file_size(path);
  const std::size_t count = (size + kPage - 1) / kPage;
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd.get(), 0);
  if (map == MAP_FAILED) return {};
  std::vector<unsigned char> flags(count);
  ::mincore(map, size, flags.data());
  ::munmap(map, size);
  std::vector<bool> out(count);
  for (std::size_t i = 0; i < count; ++i)
    out[i] = (flags[i] & 1) != 0;
  return out;
}

bool touches(std::size_t page, std::uint64_t from, std::uint64_t to) {
  return page * kPage + kPage > from && page * kPage < to;
}

std::uint64_t pages_in(std::uint64_t from, std::uint64_t to) {
  return (to + kPage - 1) / kPage - from / kPage;
}

TEST(PageFill, ComesOnlyForAFileOfKnownLengthInTmpfs) {
  auto memory = tmpfs_folder();
  if (!memory) GTEST_SKIP() << "no tmpfs at /dev/shm";
  jvr_test::TempDir usual;
  const bool usual_is_tmpfs = in_tmpfs(usual.path().c_str());
  struct Case {
    const char* name;
    std::filesystem::path folder;
    std::uint64_t size;
    bool fills;
  } cases[] = {
      {"tmpfs, known length", memory->path(), 4 * kMiB, true},
      {"tmpfs, length not known", memory->path(), 0, false},
      {"the usual temporary folder", usual.path(), 4 * kMiB, usual_is_tmpfs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto part = open_part(c.folder / "f.part", 4 * kMiB);
    ASSERT_TRUE(part);
    EXPECT_EQ(PageFill::for_file(*part, c.size, 4) != nullptr, c.fills);
  }
}

// The pages of a range come, within the file's length and no others, and the file's bytes stay
// what they were: written bytes, and zeros where nothing was written.
TEST(PageFill, MakesThePagesOfARangeAndLeavesTheFilesBytes) {
  auto memory = tmpfs_folder();
  if (!memory) GTEST_SKIP() << "no tmpfs at /dev/shm";
  constexpr std::uint64_t kSize = 3 * kMiB + 100;
  const std::string written(8'000, 'w');
  constexpr std::uint64_t kWrittenAt = kMiB + 7;  // pages 256 to 258
  struct Case {
    const char* name;
    std::uint64_t from, to;
    std::uint64_t pages;  // made inside the range
  } cases[] = {
      {"nothing", kMiB, kMiB, 0},
      {"a range that starts and ends mid-page", 100'000, 900'000, pages_in(100'000, 900'000)},
      {"a range over written bytes", kMiB, kMiB + 20'000, pages_in(kMiB, kMiB + 20'000)},
      {"past the end", 3 * kMiB, 8 * kMiB, pages_in(3 * kMiB, kSize)},
      {"the whole file", 0, kSize, pages_in(0, kSize)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = memory->path() / "f.part";
    std::filesystem::remove(path);
    auto part = open_part(path, kSize);
    ASSERT_TRUE(part);
    ASSERT_EQ(::pwrite(part->get(), written.data(), written.size(), kWrittenAt),
              static_cast<ssize_t>(written.size()));
    auto fill = PageFill::for_file(*part, kSize, 2);
    ASSERT_TRUE(fill);

    EXPECT_TRUE(fill->make(c.from, c.to));

    const std::vector<bool> pages = pages_of(path);
    std::uint64_t inside = 0;
    std::uint64_t stray = 0;  // neither in the range nor written
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (!pages[i]) continue;
      if (touches(i, c.from, c.to)) {
        ++inside;
      } else if (!touches(i, kWrittenAt, kWrittenAt + written.size())) {
        ++stray;
      }
    }
    EXPECT_EQ(inside, c.pages);
    EXPECT_EQ(stray, 0u);
    EXPECT_EQ(std::filesystem::file_size(path), kSize);
    std::string expected(kSize, '\0');
    expected.replace(kWrittenAt, written.size(), written);
    EXPECT_TRUE(jvr_test::read_file(path) == expected);
  }
}

// Each connection gets the pages ahead of where it writes on, and the rest of the file stays a
// hole until it is written.
TEST(PageFill, MakesEachConnectionsNextPagesOnTheBlockingPool) {
  auto memory = tmpfs_folder();
  if (!memory) GTEST_SKIP() << "no tmpfs at /dev/shm";
  rt::Runtime runtime(1, 2);
  constexpr std::uint64_t kSize = 16 * kMiB;
  const std::filesystem::path path = memory->path() / "f.part";
  auto part = open_part(path, kSize);
  ASSERT_TRUE(part);
  auto fill = PageFill::for_file(*part, kSize, 2);
  ASSERT_TRUE(fill);

  fill->ahead_of(0, 0);
  fill->ahead_of(1, 8 * kMiB);
  auto made = [&] {
    const std::vector<bool> pages = pages_of(path);
    return std::count(pages.begin(), pages.end(), true);
  };
  const auto wanted = static_cast<std::ptrdiff_t>(2 * kMiB / kPage);
  for (int i = 0; i < 3000 && made() < wanted; ++i)
    std::this_thread::sleep_for(10ms);

  const std::vector<bool> pages = pages_of(path);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const bool ahead = touches(i, 0, kMiB) || touches(i, 8 * kMiB, 9 * kMiB);
    ASSERT_EQ(pages[i], ahead) << "page " << i;
  }
  EXPECT_TRUE(jvr_test::read_file(path) == std::string(kSize, '\0'));
}

// The pages are made through a descriptor of the filler's own: once the run lets its part file
// go, the next run takes the file's lock though the filler is still there.
TEST(PageFill, HoldsNeitherThePartFileNorItsLock) {
  auto memory = tmpfs_folder();
  if (!memory) GTEST_SKIP() << "no tmpfs at /dev/shm";
  const std::filesystem::path path = memory->path() / "f.part";
  auto part = open_part(path, 4 * kMiB);
  ASSERT_TRUE(part);
  ASSERT_TRUE(naming::lock_part(part->get()));
  auto fill = PageFill::for_file(*part, 4 * kMiB, 1);
  ASSERT_TRUE(fill);
  EXPECT_EQ(part.use_count(), 1);
  ASSERT_TRUE(fill->make(0, kMiB));

  part.reset();
  jvr_platform::UniqueFd next(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(next);
  EXPECT_TRUE(naming::lock_part(next.get()));
  EXPECT_TRUE(fill->make(kMiB, 2 * kMiB));
}

// What a write handed in finds ahead of it in the run's line, which decides whether pages are
// made ahead of the writer: the write being written and those waiting, none once the line is
// empty again.
TEST(PartWrites, CountsTheWritesAheadOfEachInTheLine) {
  rt::Runtime runtime(1, 2);
  auto writes = std::make_shared<PartWrites>();
  std::promise<void> open_gate;
  std::shared_future<void> gate = open_gate.get_future().share();
  std::promise<void> first_started;
  std::vector<std::promise<void>> done(4);

  EXPECT_EQ(writes->run([&, gate] {
    first_started.set_value();
    gate.wait();
    done[0].set_value();
  }),
            0u);
  ASSERT_EQ(first_started.get_future().wait_for(60s), std::future_status::ready);
  for (std::size_t i = 1; i < done.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(writes->run([&, i] { done[i].set_value(); }), i);
  }
  open_gate.set_value();
  for (auto& write : done) {
    ASSERT_EQ(write.get_future().wait_for(60s), std::future_status::ready);
  }
  // Each write leaves the count once its own work is over: a write handed in then, alone in the
  // line, finds none ahead.
  std::size_t ahead = 1;
  for (int i = 0; i < 6000 && ahead != 0; ++i) {
    std::promise<void> probe;
    ahead = writes->run([&probe] { probe.set_value(); });
    ASSERT_EQ(probe.get_future().wait_for(60s), std::future_status::ready);
    if (ahead != 0) std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(ahead, 0u);
}

}  // namespace
}  // namespace jvr_engine::download
