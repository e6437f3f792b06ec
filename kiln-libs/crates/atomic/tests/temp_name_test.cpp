/*
 * Checks the names given to temporary files: a dot, the start of the target's name, then the
 * process number, a counter and a fixed ending. Two limits shorten the target's part, 64
 * characters and the bytes one directory entry can hold, and neither may split a valid UTF-8
 * character. The tests call temp_name directly, save through atomic_write to see the same names in
 * use, and check which names abandoned_temp takes for leftovers. The counter is shared by the
 * whole process, so expected names are built from its value just before the call.
 */
#include "temp_name.hpp"

#include <fcntl.h>
#include <limits.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "kiln_os/process_id.hpp"
#include "kiln_os/unique_fd.hpp"
#include "support.hpp"

namespace {

using kiln_atomic::detail::peek_temp_counter;
using kiln_atomic::detail::temp_name;

// `times` counts units, not bytes: a two-byte unit repeated 100 times gives 200 bytes.
std::string repeat(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += unit;
  return out;
}

// The part after the kept name, such as ".4711-3.kiln_tmp" for process 4711 and counter 3.
std::string tail_for(std::uint64_t counter) {
  return "." + std::to_string(kiln_os::process_id()) + "-" + std::to_string(counter) + ".kiln_tmp";
}

TEST(TempName, NamesFileAfterTargetProcessAndCounter) {
  // Peeking does not use up a number while each temp_name call takes one, hence first + 2 at the
  // end.
  const std::uint64_t first = peek_temp_counter();
  EXPECT_EQ(temp_name("state.json"), ".state.json" + tail_for(first));
  EXPECT_EQ(temp_name("state.json"), ".state.json" + tail_for(first + 1));
  EXPECT_EQ(peek_temp_counter(), first + 2);
}

// The limit counts characters, not bytes: 64 two-byte characters keep 128 bytes.
TEST(TempName, KeepsFirstSixtyFourCharacters) {
  struct Case {
    const char* name;
    std::string file_name;
    std::string kept;
  };
  // In the mixed case "a" and 31 pairs make 63 characters, so one more two-byte character fits and
  // the three-byte one after it is dropped. The surrogate case counts each of its three bytes as a
  // character: 21 groups make 63, and the 64th is a lone first byte.
  const Case cases[] = {
      {"ascii", std::string(100, 'x'), std::string(64, 'x')},
      {"two-byte", repeat("\u00e9", 100), repeat("\u00e9", 64)},
      {"three-byte", repeat("\u20ac", 100), repeat("\u20ac", 64)},
      {"mixed widths", "a" + repeat("\u00e9\u20ac", 50),
       "a" + repeat("\u00e9\u20ac", 31) + "\u00e9"},
      {"exactly 64", std::string(64, 'q'), std::string(64, 'q')},
      {"short", "a.b", "a.b"},
      // Bytes that start no valid sequence count one character each.
      {"invalid bytes", std::string(100, '\xFF'), std::string(64, '\xFF')},
      {"cut sequences", repeat("\xE2\x82", 50), repeat("\xE2\x82", 32)},
      {"overlong form", repeat("\xC0\xAF", 50), repeat("\xC0\xAF", 32)},
      {"surrogate", repeat("\xED\xA0\x80", 40), repeat("\xED\xA0\x80", 21) + "\xED"},
      {"valid and invalid", repeat("\u00e9\xFF", 50), repeat("\u00e9\xFF", 32)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to be read before temp_name, which moves the counter on.
    const std::uint64_t counter = peek_temp_counter();
    EXPECT_EQ(temp_name(c.file_name), "." + c.kept + tail_for(counter));
  }
}

// Whether a cut of `text` at `end` falls between characters rather than inside one.
bool ends_at_character_boundary(const std::string& text, std::size_t end) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so a cut in front of one would split
  // it. After one four-byte emoji a cut at 4 is fine, one at 2 is not.
  return end == text.size() || (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
}

// Here the byte limit decides. 62 emoji and "ab" are exactly 64 characters, so the character limit
// would keep all 250 bytes, and the dot and tail would push the name past NAME_MAX.
TEST(TempName, LongUtf8NameFitsOneDirectoryEntry) {
  const std::string emoji = "\U0001F600";
  struct Case {
    const char* name;
    std::string file_name;
  };
  const Case cases[] = {
      {"four-byte characters then ascii", repeat(emoji, 62) + "ab"},
      {"ascii then four-byte characters", "ab" + repeat(emoji, 62)},
      {"three ascii and four-byte characters", "abc" + repeat(emoji, 61) + "def"},
  };
  jvr_test::TempDir folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.file_name.size(), 250u);
    const std::string name = temp_name(c.file_name);

    EXPECT_LE(name.size(), std::size_t{NAME_MAX});
    // The last '-' stands between process number and counter, and the '.' before it starts the
    // tail. In ".abc.123-7.kiln_tmp" these are at 8 and 4, so the kept part is the 3 bytes "abc".
    const std::size_t tail = name.rfind('.', name.rfind('-'));
    const std::string kept = name.substr(1, tail - 1);
    ASSERT_TRUE(c.file_name.starts_with(kept));
    EXPECT_TRUE(ends_at_character_boundary(c.file_name, kept.size()));
    // Nothing more would have fitted: the next character is a whole emoji.
    EXPECT_GT(name.size() + emoji.size(), std::size_t{NAME_MAX});

    // And the file system takes it.
    kiln_os::UniqueFd fd(
        ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    EXPECT_TRUE(fd) << std::strerror(errno);
  }
}

TEST(TempName, WriterUsesCutNameForLongTargets) {
  struct Case {
    const char* name;
    std::string file_name;
    // The 250-byte case has no closing dot: 58 emoji are the least expected, and more may fit when
    // the process number and counter are short.
    std::string prefix;  // what the temporary name starts with
  };
  const Case cases[] = {
      {"ascii", std::string(100, 'x'), "." + std::string(64, 'x') + "."},
      {"two-byte", repeat("\u00e9", 100), "." + repeat("\u00e9", 64) + "."},
      {"250 bytes", repeat("\U0001F600", 62) + "ab", "." + repeat("\U0001F600", 58)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir dir;
    kiln_atomic_test::RecordingFs recorder;

    auto written = kiln_atomic::atomic_write(recorder, dir / c.file_name, "content");

    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(jvr_test::read_file(dir / c.file_name), "content");
    // One recorded rename, so the first entry is the temporary file of this save.
    ASSERT_EQ(recorder.froms.size(), 1u);
    const std::string from = recorder.froms[0].filename().string();
    EXPECT_TRUE(from.starts_with(c.prefix)) << from;
    EXPECT_LE(from.size(), std::size_t{NAME_MAX});
  }
}

TEST(TempName, ThreadsNeverShareAName) {
  constexpr int kThreads = 4;
  constexpr int kNames = 2000;
  // Sized up front, so each thread appends only to its own inner list and no lock is needed.
  std::vector<std::vector<std::string>> made(kThreads);
  {
    // Each jthread joins when this list goes out of scope, so the block has to end before the
    // names are read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&made, t] {
        for (int i = 0; i < kNames; ++i)
          made[t].push_back(temp_name("f"));
      });
    }
  }
  std::set<std::string> distinct;
  for (const auto& names : made)
    distinct.insert(names.begin(), names.end());
  // A set drops repeats, so one shared name would bring the count below 8000.
  EXPECT_EQ(distinct.size(), std::size_t{kThreads * kNames});
}

// Only a temporary file whose writer no longer runs is abandoned.
TEST(TempName, AbandonedOnlyWhenItsWriterIsGone) {
  const pid_t gone = jvr_test::ended_process_id();
  const std::string dead = std::to_string(gone);
  const std::string own = std::to_string(kiln_os::process_id());
  struct Case {
    std::string name;
    bool abandoned;
  };
  // A leftover needs the whole shape: a leading dot, a file name, a process number made of digits
  // only, a counter, and the ending as the very last part. The file name may hold dots itself, as
  // "f.bin.jvr.json" does. A name that misses any of this is not abandoned, even when it holds the
  // number of an ended process.
  const Case cases[] = {
      {".f.bin.jvr.json." + dead + "-3.kiln_tmp", true},
      {"." + dead + "-0.kiln_tmp", false},  // no file name before it
      {".f.bin." + own + "-3.kiln_tmp", false},
      {".f.bin.1-3.kiln_tmp", false},  // init runs as long as the machine
      {".f.bin." + dead + ".kiln_tmp", false},
      {".f.bin.x" + dead + "-3.kiln_tmp", false},
      {"f.bin." + dead + "-3.kiln_tmp", false},
      {".f.bin." + dead + "-3.kiln_tmp.bak", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kiln_atomic::abandoned_temp(c.name), c.abandoned);
  }
}

}  // namespace
