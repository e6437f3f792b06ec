/*
 * Checks how entry names are cleaned, how taken names are numbered, and how entries reach the
 * target without following links or replacing files. Synthetic data flows from a reader through a
 * Writer into the hidden folder of a Staging, which then places the result in the target and
 * removes what is left when it is destroyed. The move_out tests start instead from a folder that
 * another program has filled. Hooks in the reader change the file system or set the stop flag at a
 * known chunk, so that most races here are repeatable. The Staging must outlive the Writer that
 * was built on it.
 */
#include "jvr_extract/safe.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "jvr_test/temp_dir.hpp"

namespace jvr_extract::safe {
namespace {

namespace fs = std::filesystem;

// Entry data of a given length, served in chunks, with a hook before each chunk.
class Bytes final : public EntryReader {
 public:
  // The hook gets the number of bytes served so far, which is 0 at the first read; an empty
  // function means no hook.
  Bytes(std::uint64_t length, std::size_t chunk, std::function<void(std::uint64_t)> before = {})
      : left_(length), chunk_(chunk), before_(std::move(before)) {}

  // Serves the smallest of what is left, the chunk size and the room in the buffer, and returns 0
  // at the end. The hook also runs before that last empty read: 3 bytes in chunks of 1, read to
  // the end, call it with 0, 1, 2 and 3.
  kiln_os::IoResult<std::size_t> read(std::span<std::byte> into) override {
    if (before_) before_(served_);
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>({left_, chunk_, into.size()}));
    std::memset(into.data(), 'z', n);
    left_ -= n;
    served_ += n;
    return n;
  }

 private:
  std::uint64_t left_;
  std::size_t chunk_;
  std::function<void(std::uint64_t)> before_;
  std::uint64_t served_ = 0;
};

TEST(RelPath, CleansNamesAndRefusesThoseThatLeaveTheFolder) {
  struct Case {
    std::string name;
    std::string path;  // empty: refused
    std::string_view reason;
  };
  // Holds 64 folders "d/". Without its last slash it is a path of 64 parts, which the limit of 64
  // still allows; with "f" added it has 65 and is refused.
  std::string deep;
  for (int i = 0; i < 64; ++i)
    deep += "d/";
  // Backslashes separate parts just as slashes do, so "..\\x" leaves the folder like "../x".
  // "a/../../x" starts inside but climbs one level too far. A colon is refused after a drive
  // letter and within a plain name alike, and "./." is refused because no part remains.
  const Case cases[] = {
      {"./a//b/./c", "a/b/c", {}},
      {"a\\b\\c.txt", "a/b/c.txt", {}},
      {"/x", "", kAbsolute},
      {"\\x", "", kAbsolute},
      {"///", "", kAbsolute},
      {"../o.txt", "", kOutside},
      {"..\\x", "", kOutside},
      {"a/../../x", "", kOutside},
      {"C:\\x", "", kDriveOrStream},
      {"x:stream", "", kDriveOrStream},
      {"./.", "", kEmptyName},
      {"", "", kEmptyName},
      {deep.substr(0, deep.size() - 1), deep.substr(0, deep.size() - 1), {}},
      {deep + "f", "", kTooDeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rel = rel_path(c.name, 64);
    if (c.path.empty()) {
      ASSERT_FALSE(rel.has_value()) << *rel;
      EXPECT_EQ(rel.error(), c.reason);
    } else {
      ASSERT_TRUE(rel.has_value()) << rel.error();
      EXPECT_EQ(rel->string(), c.path);
    }
  }
}

TEST(Numbered, PutsTheNumberBeforeTheLastExtension) {
  struct Case {
    const char* name;
    std::uint64_t n;
    const char* numbered;
  };
  // A leading dot does not begin an extension, so .profile gets its number at the end. Of a.tar.gz
  // just ".gz" counts as the extension.
  const Case cases[] = {{"report.pdf", 1, "report (1).pdf"},
                        {"report.pdf", 2, "report (2).pdf"},
                        {".profile", 1, ".profile (1)"},
                        {"a.tar.gz", 1, "a.tar (1).gz"},
                        {"folder", 3, "folder (3)"}};
  for (const Case& c : cases)
    EXPECT_EQ(numbered_name(c.name, c.n), c.numbered) << c.name;

  jvr_test::TempDir dir;
  jvr_test::write_file(dir / "report.pdf", "0");
  jvr_test::write_file(dir / "report (1).pdf", "1");
  // A link to nothing still takes its name. A check that follows links would call it free and
  // answer 2 instead of 3.
  fs::create_symlink(dir / "nowhere", dir / "report (2).pdf");
  EXPECT_EQ(numbered(dir / "report.pdf"), dir / "report (3).pdf");
}

// A target folder with a Staging made inside it. Members are destroyed in reverse order, so
// staging can clear its folder while dir still exists; keep it declared last.
struct Staged {
  jvr_test::TempDir dir;
  fs::path target = dir / "target";
  std::optional<Staging> staging;

  Staged() {
    fs::create_directory(target);
    auto made = Staging::create(target);
    EXPECT_TRUE(made.has_value());
    staging.emplace(std::move(*made));
  }
};

TEST(Writer, CountsEveryByteAgainstTheLimitsRefusedEntriesToo) {
  // An entry may run past its declared size by exactly this much: with 10 declared, 1048586 bytes
  // pass and 1048587 are damage.
  constexpr std::uint64_t kSlack = 1 << 20;
  struct Case {
    const char* name;
    std::optional<std::uint64_t> declared;
    std::uint64_t length;
    std::uint64_t max_bytes;
    std::string error;  // empty: written whole
  };
  // A declared size of UINT64_MAX guards the sum with the slack: plain 64-bit addition would wrap
  // to 1048575 and refuse these 3145728 bytes. An unknown size has no such check. The byte limit
  // itself is allowed, one more is not, and "../f" shows that an entry refused for its name still
  // uses up the limit.
  const Case cases[] = {
      {"f", 10, 10 + kSlack, UINT64_MAX, ""},
      {"f", 10, 10 + kSlack + 1, UINT64_MAX, "damaged: f is bigger than it says"},
      {"f", std::nullopt, 3 * kSlack, UINT64_MAX, ""},
      {"f", UINT64_MAX, 3 * kSlack, UINT64_MAX, ""},
      {"f", 10000, 10000, 10000, ""},
      {"f", 10001, 10001, 10000, "too big: 10001 of 10000 bytes"},
      {"../f", 10001, 10001, 10000, "too big: 10001 of 10000 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.length));
    Staged staged;
    Writer writer(*staged.staging, Limits{.max_bytes = c.max_bytes}, nullptr);
    // With chunks of 1000, ten fill a limit of 10000 exactly, and the single byte after them
    // crosses it.
    Bytes data(c.length, 1000);
    auto wrote = writer.file(c.name, c.declared, data);
    if (c.error.empty()) {
      ASSERT_TRUE(wrote.has_value()) << wrote.error().describe();
      EXPECT_EQ(fs::file_size(staged.staging->root() / c.name), c.length);
      EXPECT_EQ(writer.bytes(), c.length);
    } else {
      ASSERT_FALSE(wrote.has_value());
      EXPECT_EQ(wrote.error().describe(), c.error);
      // The chunk that crosses the byte limit is not written.
      if (fs::exists(staged.staging->root() / c.name)) {
        EXPECT_LE(fs::file_size(staged.staging->root() / c.name), c.max_bytes);
      }
    }
  }
}

TEST(Writer, KeepsNamesThatDifferInCaseAndNumbersTrueDuplicates) {
  Staged staged;
  Writer writer(*staged.staging, Limits{}, nullptr);
  // The second "Readme.txt" is a true duplicate and becomes "Readme (1).txt", while README.TXT is
  // a name of its own. "d\\x" cleans to d/x, which is taken by then, so it becomes "d/x (1)".
  // Duplicates are compared after cleaning, not as the archive spells them.
  for (const char* name : {"Readme.txt", "README.TXT", "Readme.txt", "d/x", "d\\x"}) {
    Bytes data(1, 1);
    ASSERT_TRUE(writer.file(name, 1, data).has_value()) << name;
  }
  const fs::path root = staged.staging->root();
  for (const char* name : {"Readme.txt", "README.TXT", "Readme (1).txt", "d/x", "d/x (1)"}) {
    EXPECT_TRUE(fs::is_regular_file(root / name)) << name;
  }
  // Being numbered is not being left out, so none of the five entries is reported.
  EXPECT_TRUE(writer.take_skipped().empty());
}

TEST(Writer, LeavesOutEntriesBelowAFolderSwappedForALink) {
  Staged staged;
  const fs::path outside = staged.dir / "outside";
  fs::create_directory(outside);
  const fs::path root = staged.staging->root();
  Writer writer(*staged.staging, Limits{}, nullptr);
  ASSERT_TRUE(writer.dir("d").has_value());
  // While d/f1 is being written, d is moved aside and a link to the outside put in its place.
  Bytes first(3, 1, [&](std::uint64_t served) {
    // Acts before the first chunk alone; the later reads must find the swap already made and not
    // repeat it.
    if (served != 0) return;
    fs::rename(root / "d", root / "moved");
    fs::create_directory_symlink(outside, root / "d");
  });
  ASSERT_TRUE(writer.file("d/f1", 3, first).has_value());
  Bytes second(3, 1);
  // Leaving an entry out is not a failure: the call succeeds and the reason is collected for
  // take_skipped.
  ASSERT_TRUE(writer.file("d/f2", 3, second).has_value());
  ASSERT_TRUE(writer.dir("d/sub").has_value());
  EXPECT_TRUE(fs::is_empty(outside));
  // The bytes followed the folder that was moved, since the file was already open in it; the link
  // now at "d" had no effect on them.
  EXPECT_EQ(jvr_test::read_file(root / "moved" / "f1"), "zzz");
  EXPECT_EQ(writer.take_skipped(),
            (std::vector<Skipped>{{"d/f2", "through a link"}, {"d/sub", "through a link"}}));
  // bytes() counts what was written, the 3 of d/f1. total() adds the 3 of d/f2, which was read but
  // left out.
  EXPECT_EQ(writer.bytes(), 3u);
  EXPECT_EQ(writer.total(), 6u);
}

TEST(Writer, NothingLandsOutsideWhileAThreadKeepsSwappingAFolderForALink) {
  Staged staged;
  const fs::path outside = staged.dir / "outside";
  fs::create_directory(outside);
  const fs::path root = staged.staging->root();
  std::atomic<bool> done{false};
  std::jthread swapper([&] {
    int round = 0;
    while (!done.load()) {
      std::error_code ec;
      // symlink_status looks at "d" itself, so a link there does not pass for a folder and the
      // thread waits.
      if (!fs::is_directory(fs::symlink_status(root / "d", ec))) {
        std::this_thread::yield();
        continue;
      }
      // A new name each round keeps the rename from meeting a folder moved earlier. If the writer
      // makes "d" again before the link is set, creating the link fails and the next round moves
      // that folder too. The error codes matter: an exception leaving the thread would end the
      // whole test program.
      fs::rename(root / "d", root / ("aside" + std::to_string(round++)), ec);
      fs::create_directory_symlink(outside, root / "d", ec);
    }
  });
  Writer writer(*staged.staging, Limits{}, nullptr);
  std::size_t skipped = 0;
  for (int i = 0; i < 2000; ++i) {
    // The writer makes d again whenever the swapper has not yet put its link there.
    Bytes data(4096, 4096);
    ASSERT_TRUE(writer.file("d/f" + std::to_string(i), 4096, data).has_value());
    skipped = writer.take_skipped().size() + skipped;
  }
  done = true;
  // The swapper must have ended before the outside folder is looked at, or it could still be
  // changing links.
  swapper.join();
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(writer.entries(), 2000u);
  // Each entry is 4096 bytes long and is either written whole or skipped, so the two amounts
  // together must give the total of 8192000.
  EXPECT_EQ(writer.bytes() + skipped * 4096, writer.total());
}

TEST(Writer, StopsAtTheEndOfTheChunkTheFlagWasSetIn) {
  jvr_test::TempDir dir;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // Declared outside the block so that the path can still be checked once the Staging has been
  // destroyed.
  fs::path root;
  {
    auto staging = Staging::create(dir.path());
    ASSERT_TRUE(staging.has_value());
    root = staging->root();
    Writer writer(*staging, Limits{}, stop);
    // The flag is set before the first chunk is handed over. That chunk is still written, and the
    // writer stops before the next, which leaves 1000 of 10000 bytes.
    Bytes data(10000, 1000, [&](std::uint64_t) { stop->store(true); });
    auto wrote = writer.file("long.bin", 10000, data);
    ASSERT_FALSE(wrote.has_value());
    EXPECT_TRUE(wrote.error().is<Error::Stopped>()) << wrote.error().describe();
    EXPECT_EQ(fs::file_size(root / "long.bin"), 1000u);
    Bytes next(1, 1);
    // The flag stays set, so a later entry is stopped as well, however short it is.
    EXPECT_TRUE(writer.file("next", 1, next).error().is<Error::Stopped>());
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Staging, OnlyWhatTheWriterMadeIsPlaced) {
  Staged staged;
  const fs::path outside = staged.dir / "outside";
  fs::create_directory(outside);
  jvr_test::write_file(outside / "secret", "secret");
  const fs::path root = staged.staging->root();
  Writer writer(*staged.staging, Limits{}, nullptr);
  ASSERT_TRUE(writer.dir("empty/").has_value());
  for (const char* name : {"a/b.txt", "c.txt", "c.txt"}) {
    // While the first entry is written, another process drops its own things in.
    Bytes data(3, 1, [&](std::uint64_t served) {
      // The planting happens once, at the first read of the first entry. The planted link serves
      // as the mark that it is done.
      if (served != 0 || fs::exists(fs::symlink_status(root / "link"))) return;
      fs::create_directory_symlink(outside, root / "link");
      // This needs the folder "a" to exist, which holds only because a/b.txt comes first in the
      // list and the writer makes its folder before reading data.
      fs::create_symlink(outside / "secret", root / "a" / "secret");
      jvr_test::write_file(root / "a" / "planted.txt", "planted");
      fs::create_directories(root / "dropped" / "deeper");
    });
    ASSERT_TRUE(writer.file(name, 3, data).has_value()) << name;
  }
  // Must come before place, which would otherwise move the planted things too. The list from
  // made() decides what stays.
  ASSERT_TRUE(staged.staging->keep_only(writer.made()).has_value());
  // Four items are left at the top: empty, a, c.txt and "c (1).txt". That is several, so they go
  // into a folder "arc".
  auto report = staged.staging->place("arc", Layout::FolderWhenSeveral, nullptr);
  ASSERT_TRUE(report.has_value()) << report.error().describe();
  std::set<std::string> placed;
  for (const auto& entry : fs::recursive_directory_iterator(staged.target))
    placed.insert(fs::relative(entry.path(), staged.target).string());
  EXPECT_EQ(placed, (std::set<std::string>{"arc", "arc/empty", "arc/a", "arc/a/b.txt", "arc/c.txt",
                                           "arc/c (1).txt"}));
  EXPECT_EQ(report->files, 3u);
  // Removing the planted links must not touch the file they point to.
  EXPECT_EQ(jvr_test::read_file(outside / "secret"), "secret");
}

TEST(Staging, PlacesWithoutReplacingAndRemovesWhatIsLeft) {
  struct Case {
    Layout layout;
    std::vector<std::string> staged;  // top-level items, "x/" a folder
    std::vector<std::string> taken;
    std::vector<std::string> placed;  // what the target holds afterwards
    std::uint64_t renamed;
    std::uint64_t files;
  };
  // A single item is placed without a folder around it. Two items need "arc", and as that name is
  // taken they go into "arc (1)", which counts as one rename however many files it holds. Laid out
  // straight, each taken item is renamed by itself, so "a" and "b" make two. With nothing staged,
  // AlwaysFolder still makes its folder and Straight makes nothing.
  const Case cases[] = {
      {Layout::FolderWhenSeveral, {"only/"}, {}, {"only", "only/f"}, 0, 1},
      {Layout::FolderWhenSeveral, {"a", "b"}, {"arc"}, {"arc", "arc (1)/a", "arc (1)/b"}, 1, 2},
      {Layout::AlwaysFolder, {}, {}, {"arc"}, 0, 0},
      {Layout::Straight, {}, {}, {}, 0, 0},
      {Layout::Straight, {"a", "b/"}, {"a", "b"}, {"a (1)", "b (1)/f", "a", "b"}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.staged.size());
    jvr_test::TempDir dir;
    for (const auto& taken : c.taken)
      jvr_test::write_file(dir / taken, "taken");
    fs::path root;
    {
      auto staging = Staging::create(dir.path());
      ASSERT_TRUE(staging.has_value());
      root = staging->root();
      EXPECT_TRUE(root.filename().string().starts_with(".jvr-extract-"));
      for (const auto& item : c.staged) {
        if (item.ends_with('/')) {
          fs::create_directories(root / item);
          jvr_test::write_file(root / item / "f", "f");
        } else {
          jvr_test::write_file(root / item, item);
        }
      }
      std::vector<fs::path> marked;
      auto report =
          staging->place("arc", c.layout, [&](const fs::path& p) { marked.push_back(p); });
      ASSERT_TRUE(report.has_value()) << report.error().describe();
      EXPECT_EQ(report->renamed, c.renamed);
      EXPECT_EQ(report->files, c.files);
      // The callback is called once for each file placed, not for folders: "only/" with its one
      // file gives 1.
      EXPECT_EQ(marked.size(), c.files);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
    for (const auto& placed : c.placed)
      EXPECT_TRUE(fs::exists(dir / placed)) << placed;
    // Compares the number of items really at the top with the distinct first parts of the expected
    // paths, so an unexpected leftover fails too. "a (1)", "b (1)/f", "a" and "b" make 4.
    std::size_t top = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
      ++top;
    std::set<std::string> tops;
    for (const auto& placed : c.placed)
      tops.insert(fs::path(placed).begin()->string());
    EXPECT_EQ(top, tops.size());
  }
}

// What an outside program wrote: a link, a reserved name cleaning changes, a folder holding
// both a safe file and a link, and plain files.
void write_foreign(const fs::path& out) {
  fs::create_directories(out / "sub");
  jvr_test::write_file(out / "ok.txt", "ok");
  jvr_test::write_file(out / "con", "device");
  jvr_test::write_file(out / "sub" / "kept.txt", "kept");
  fs::create_symlink("/etc/passwd", out / "pw");
  fs::create_symlink("/etc", out / "sub" / "etc");
}

TEST(MoveOut, MovesAroundWhatIsUnsafeAndLeavesItBehind) {
  struct Case {
    Layout layout;
    std::vector<std::string> taken;
    std::vector<std::string> placed;  // below the target
    std::string folder;               // the report's folder below the target
    std::uint64_t renamed;
  };
  // A taken file is numbered by itself when laid out straight; a taken folder name moves the whole
  // result to "arc (1)". Either way it is one rename, and an empty folder here stands for the
  // target itself.
  const Case cases[] = {
      {Layout::Straight, {}, {"ok.txt", "sub/kept.txt"}, "", 0},
      {Layout::Straight, {"ok.txt"}, {"ok (1).txt", "ok.txt", "sub/kept.txt"}, "", 1},
      {Layout::FolderWhenSeveral, {}, {"arc/ok.txt", "arc/sub/kept.txt"}, "arc", 0},
      {Layout::AlwaysFolder, {"arc"}, {"arc (1)/ok.txt", "arc (1)/sub/kept.txt"}, "arc (1)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " " + std::to_string(c.taken.size()));
    jvr_test::TempDir dir;
    const fs::path out = dir / "out";
    const fs::path target = dir / "target";
    fs::create_directory(target);
    write_foreign(out);
    for (const auto& taken : c.taken)
      jvr_test::write_file(target / taken, "taken");
    std::vector<fs::path> marked;
    auto report =
        move_out(out, target, "arc", c.layout, 64, [&](const fs::path& p) { marked.push_back(p); });
    ASSERT_TRUE(report.has_value()) << report.error().describe();
    for (const auto& placed : c.placed)
      EXPECT_TRUE(fs::is_regular_file(target / placed)) << placed;
    EXPECT_EQ(report->folder, c.folder.empty() ? target : target / c.folder);
    EXPECT_EQ(report->renamed, c.renamed);
    EXPECT_EQ(report->files, 2u);
    EXPECT_EQ(marked.size(), 2u);
    // Collected into a set because a folder is walked in no fixed order.
    std::set<std::pair<std::string, std::string>> skipped;
    for (const auto& s : report->skipped)
      skipped.emplace(s.name, s.reason);
    EXPECT_EQ(skipped, (std::set<std::pair<std::string, std::string>>{
                           {"con", "unsafe name"}, {"pw", "link"}, {"sub/etc", "link"}}));
    // What was left out stays where the program wrote it; no link was followed or moved.
    EXPECT_EQ(report->left_in, out);
    EXPECT_TRUE(fs::is_symlink(out / "pw"));
    EXPECT_TRUE(fs::is_symlink(out / "sub" / "etc"));
    EXPECT_TRUE(fs::is_regular_file(out / "con"));
    // The file was moved, not copied, so the output folder no longer has it.
    EXPECT_FALSE(fs::exists(out / "ok.txt"));
  }
}

TEST(MoveOut, AnEmptiedOutputFolderIsRemovedAndAnUnreadableOneStopsTheMove) {
  jvr_test::TempDir dir;
  const fs::path target = dir / "target";
  fs::create_directories(dir / "out" / "a" / "b");
  jvr_test::write_file(dir / "out" / "a" / "b" / "f", "f");
  fs::create_directory(target);
  auto report = move_out(dir / "out", target, "arc", Layout::Straight, 64, {});
  ASSERT_TRUE(report.has_value()) << report.error().describe();
  // With nothing left behind there is no folder to tell of, and "out" goes together with its
  // emptied folders a and b.
  EXPECT_FALSE(report->left_in.has_value());
  EXPECT_FALSE(fs::exists(dir / "out"));
  EXPECT_TRUE(fs::is_regular_file(target / "a" / "b" / "f"));

  // A folder that cannot be read must not pass for an empty one: the move stops and the error
  // names both where files were going and where the rest would be.
  auto missing = move_out(dir / "gone", target, "arc", Layout::Straight, 64, {});
  ASSERT_FALSE(missing.has_value());
  const auto* stopped = missing.error().get<Error::MoveStopped>();
  ASSERT_NE(stopped, nullptr) << missing.error().describe();
  EXPECT_EQ(stopped->to, target);
  EXPECT_EQ(stopped->left, dir / "gone");
}

}  // namespace
}  // namespace jvr_extract::safe
