/*
 * Tests extraction from end to end on real archives, then signature detection and base names on
 * their own. A script builds the fixtures once per process, and each extraction goes into a fresh
 * temporary folder whose tree is compared with what the case expects. Tables hold the cases, and a
 * scoped trace names the one that failed. The tests on ended and killed runs fork a child, then
 * ask cut_off_runs in the parent what it left behind. Others bring in a real 7-Zip, a shell script
 * in its place, or a thread that swaps folders during the run.
 */
#include "jvr_extract/extract.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "jvr_test/temp_dir.hpp"

namespace jvr_extract {
namespace {

namespace fs = std::filesystem;

// The archives, made once per run by the script with zip, 7zz, tar, gzip, xz and Python.
const fs::path& fixtures() {
  // Function statics are initialised in order on the first call, so the folder exists before the
  // script writes below it.
  static const jvr_test::TempDir dir;
  static const bool made = [] {
    // Both paths stand in single quotes so that the shell keeps spaces in them.
    const std::string command =
        std::string("python3 '") + JVR_EXTRACT_FIXTURE_SCRIPT + "' '" + (dir / "fx").string() + "'";
    return std::system(command.c_str()) == 0;
  }();
  // Checked on each call, so every test that needs the fixtures reports the failure although the
  // script ran once. ASSERT_TRUE can't be used, as it returns without a value.
  EXPECT_TRUE(made) << "the fixture script failed";
  static const fs::path path = dir / "fx";
  return path;
}

// Everything below root: folders end in "/", small files show their text, links their target.
std::set<std::string> tree(const fs::path& root) {
  // A set, because directory iteration comes in no fixed order.
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    // Looks at the entry itself and not through a link, so a dangling link is listed instead of
    // throwing and a link to a folder isn't taken for one.
    const auto status = it->symlink_status();
    if (fs::is_symlink(status)) {
      out.insert(rel + " -> " + fs::read_symlink(it->path()).string());
    } else if (fs::is_directory(status)) {
      out.insert(rel + "/");
    } else if (fs::file_size(it->path()) <= 64) {
      // Small files carry their content into the comparison, as in "a.txt=alpha", while larger
      // ones show only their size, as in "random.bin (204800 bytes)".
      out.insert(rel + "=" + jvr_test::read_file(it->path()));
    } else {
      out.insert(rel + " (" + std::to_string(fs::file_size(it->path())) + " bytes)");
    }
  }
  return out;
}

// One row of the big table. The defaults describe a plain run without a password or a tight limit
// that succeeds, so a row names only what differs.
struct Case {
  const char* archive;  // below the fixtures folder
  std::optional<std::string> password;
  Layout layout = Layout::FolderWhenSeveral;
  std::vector<std::string> taken;  // made in the target first: "name/" a folder, "name=text"
  std::uint64_t max_bytes = UINT64_MAX;
  std::uint64_t max_entries = 100000;
  std::set<std::string> placed;  // the target's whole tree afterwards
  // A vector, so the order in which entries are reported is checked too.
  std::vector<Skipped> skipped;
  // Counts names that had to change, not the files below them: two.zip placed in "two (1)/" has
  // two files and counts 1.
  std::uint64_t renamed = 0;
  std::string error;  // the start of the error's description; empty: success
};

// Neighbouring rows often differ in one thing. The same encrypted archive runs with no password,
// an empty one, a wrong one and the right one, which keeps "needs a password" apart from "wrong
// password". Misleading names such as photo.jpg, a ZIP, and x.zip, a tar, show that content
// decides. Eleven entries against a limit of 10 cross it by one. Rows that name things in taken
// expect them untouched, with the new file or folder placed beside them under a numbered name.
const Case kCases[] = {
    {.archive = "names.zip",
     .placed = {"a/", "a/b/", "a/b/c=abc"},
     .skipped = {{"../o.txt", "goes outside the folder"},
                 {"/abs.txt", "absolute path"},
                 {"\\x", "absolute path"},
                 {"C:\\x", "drive or stream name"},
                 {"x:stream", "drive or stream name"},
                 {"a/../../x", "goes outside the folder"}}},
    {.archive = "case.zip", .placed = {"case/", "case/Readme.txt=lower", "case/README.TXT=upper"}},
    {.archive = "link.zip", .placed = {"real.txt=real"}, .skipped = {{"pw", "link"}}},
    {.archive = "devices.tar",
     .placed = {"kept.txt=kept"},
     .skipped = {{"fifo", "link or device"},
                 {"sym", "link or device"},
                 {"hard", "link or device"},
                 {"chr", "link or device"}}},
    {.archive = "gnulong.tar",
     .placed = {std::string(120, 'l') + "/",
                std::string(120, 'l') + "/" + std::string(120, 'n') + "=gnu"}},
    {.archive = "pax.tar",
     .placed = {"\u00fcber/", "\u00fcber/" + std::string(120, 'l') + "/",
                "\u00fcber/" + std::string(120, 'l') + "/" + std::string(120, 'n') + "=pax"}},
    {.archive = "liar.zip", .error = "damaged: "},
    {.archive = "linkdir.tar", .placed = {"d/", "d/f=f"}, .skipped = {{"d", "link or device"}}},
    {.archive = "overlap.zip", .error = "damaged: entries overlap"},
    {.archive = "crc.zip", .error = "damaged: "},
    {.archive = "inflate.zip", .error = "damaged: "},
    {.archive = "span/span.zip", .error = "7-Zip is not installed"},
    {.archive = "spangap/span.zip", .error = "volume 2 is missing"},
    {.archive = "zip64.zip", .placed = {"zip64/", "zip64/a.txt=alpha", "zip64/b.txt=beta"}},
    {.archive = "multidisk.zip", .error = "damaged: "},
    {.archive = "pkware.zip", .error = "needs a password"},
    {.archive = "pkware.zip", .password = "", .error = "wrong password"},
    {.archive = "pkware.zip", .password = "wrong", .error = "wrong password"},
    {.archive = "pkware.zip", .password = "right", .placed = {"s.txt=secret text"}},
    {.archive = "third.zip", .error = "needs a password"},
    {.archive = "one.zip", .password = "unused", .placed = {"only.txt=only"}},
    {.archive = "aes.zip", .error = "needs a password"},
    {.archive = "aes.zip", .password = "", .error = "wrong password"},
    {.archive = "aes.zip", .password = "wrong", .error = "wrong password"},
    {.archive = "aes.zip", .password = "right", .placed = {"s.txt=secret text"}},
    {.archive = "vol/set.zip.001", .placed = {"random.bin (204800 bytes)"}},
    {.archive = "gap/set.zip.001", .error = "volume 2 is missing"},
    {.archive = "d64.zip", .error = "i/o: "},
    {.archive = "bzip2.zip", .error = "i/o: compression method 12 is not supported"},
    {.archive = "members.txt.gz", .placed = {"members.txt=first second"}},
    {.archive = "odd/c.bin", .placed = {"c.bin.out=c"}},
    {.archive = "odd/.gz", .placed = {".gz.out=dot"}},
    {.archive = "note.txt.xz", .placed = {"note.txt=xz text"}},
    {.archive = "photo.jpg", .placed = {"inside.txt=zip"}},
    {.archive = "x.zip", .placed = {"in.txt=tar"}},
    {.archive = "tree.TGZ", .placed = {"in.txt=tar"}},
    {.archive = "tree.tar.xz", .placed = {"in.txt=tar"}},
    {.archive = "three.bin", .error = "not an archive"},
    {.archive = "zeros.gz", .max_bytes = 1 << 20, .error = "too big: "},
    {.archive = "eleven.zip", .max_entries = 10, .error = "too many entries"},
    {.archive = "two.zip",
     .taken = {"two/"},
     .placed = {"two/", "two (1)/", "two (1)/a.txt=a", "two (1)/b.txt=b"},
     .renamed = 1},
    {.archive = "one.zip",
     .layout = Layout::AlwaysFolder,
     .taken = {"one/"},
     .placed = {"one/", "one (1)/", "one (1)/only.txt=only"},
     .renamed = 1},
    {.archive = "one.zip",
     .layout = Layout::Straight,
     .taken = {"only.txt=mine"},
     .placed = {"only.txt=mine", "only (1).txt=only"},
     .renamed = 1},
    {.archive = "empty.zip", .layout = Layout::AlwaysFolder, .placed = {"empty/"}},
    {.archive = "empty.zip", .placed = {}},
};

// Sends each row through the public extract and checks four things: the tree, the error or the
// report, the marked files, and that nothing appeared next to the target. An ASSERT that fails
// leaves the whole test, so later rows don't run after it.
TEST(Extract, PlacesEachFixtureOrFailsAsItShould) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.archive) + (c.password ? " password " + *c.password : ""));
    // The target lies one level down, so an entry that climbs out with ".." lands where the test
    // can see it.
    jvr_test::TempDir jail;
    const fs::path target = jail / "target";
    fs::create_directory(target);
    for (const std::string& taken : c.taken) {
      if (taken.ends_with('/')) {
        fs::create_directory(target / taken);
      } else {
        // "only.txt=mine" splits at index 8 into the name "only.txt" and the text "mine".
        const auto eq = taken.find('=');
        jvr_test::write_file(target / taken.substr(0, eq), taken.substr(eq + 1));
      }
    }
    // Declared ahead of the policy, whose callback fills it by reference during the run.
    std::vector<fs::path> marked;
    Policy policy{.target = target,
                  .password = c.password,
                  .mark = [&](const fs::path& p) { marked.push_back(p); },
                  .max_bytes = c.max_bytes,
                  .max_entries = c.max_entries,
                  .layout = c.layout};
    auto report = extract(fixtures() / c.archive, policy);

    // The jail's tree holds the target folder itself plus everything in it. With only.txt
    // extracted that is 2 against 1, and one more entry would mean a file outside.
    EXPECT_EQ(tree(jail.path()).size(), tree(target).size() + 1) << "something outside";
    std::set<std::string> expected_tree = c.placed;
    // A row with nothing in placed, be it a failure or an empty archive, must leave what was there
    // before. A row that fills placed lists the earlier things itself.
    if (c.placed.empty()) {
      for (const std::string& taken : c.taken)
        expected_tree.insert(taken);
    }
    EXPECT_EQ(tree(target), expected_tree);
    if (!c.error.empty()) {
      ASSERT_FALSE(report.has_value());
      // Compared by its start, since rows such as "damaged: " leave the library's wording open.
      EXPECT_TRUE(report.error().describe().starts_with(c.error)) << report.error().describe();
      // A failed run must not have marked files that it then took away.
      EXPECT_TRUE(marked.empty());
      continue;
    }
    ASSERT_TRUE(report.has_value()) << report.error().describe();
    EXPECT_EQ(report->skipped, c.skipped);
    EXPECT_EQ(report->renamed, c.renamed);
    // Every file counted was marked once, and the loop below checks that each marked path is the
    // final one, where a file now stands.
    EXPECT_EQ(report->files, marked.size());
    for (const fs::path& p : marked)
      EXPECT_TRUE(fs::is_regular_file(p)) << p;
    EXPECT_FALSE(report->in_place);
    EXPECT_FALSE(report->left_in.has_value());
  }
}

// Random bytes, or for an entry worth deflating, their hex digits.
std::string random_entry(std::size_t size, bool text, std::uint64_t seed) {
  // The standard fixes this generator's output, so a seed gives the same bytes on every run and a
  // failure can be repeated.
  std::mt19937_64 bits(seed);
  std::string out(size, '\0');
  for (char& c : out) {
    const auto b = static_cast<unsigned>(bits() & 0xFF);
    // Text uses the low four bits: a byte of 0xA7 becomes '7'. Hex digits carry four bits of
    // chance in eight, so deflate has something to save, while the raw bytes don't shrink.
    c = text ? "0123456789abcdef"[b & 0xF] : static_cast<char>(b);
  }
  return out;
}

// Covers AES entries at both sizes, stored and deflated, with 128-bit and 256-bit keys. The right
// password must give back the source byte for byte, a wrong one must be called wrong, and changed
// data must be called damaged.
TEST(Extract, AesEntriesOfAnySizeAreJudgedByTheirAuthenticationCode) {
  // Entries of 300 KB and 20 MB, zipped here by 7-Zip with each key size, stored and deflated.
  jvr_test::TempDir made;
  for (const std::size_t size : {300'000u, 20'000'000u}) {
    for (const bool deflated : {false, true}) {
      const std::string entry = std::to_string(size) + (deflated ? ".txt" : ".bin");
      // The size serves as the seed as well, and the source stays beside the archives for the
      // comparison at the end.
      jvr_test::write_file(made / entry, random_entry(size, deflated, size));
      for (const int bits : {128, 256}) {
        // Builds names such as "128-stored-300000.bin.zip". The loop that adds cases further down
        // builds them again, so the two must change together.
        const std::string zip =
            std::to_string(bits) + "-" + (deflated ? "deflated-" : "stored-") + entry + ".zip";
        // Changing into the folder first makes the archive store the bare file name, which is also
        // where the extracted file is looked for.
        const std::string command = "cd '" + made.path().string() + "' && 7zz a -bd -bso0 -tzip" +
                                    " -mem=AES" + std::to_string(bits) +
                                    (deflated ? " -mm=Deflate -mx5" : " -mx0") + " -ps3cret '" +
                                    zip + "' '" + entry + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
      }
    }
  }
  struct AesCase {
    std::string archive;  // below the fixtures' aes folder (or the one made here), beside the
                          // entry's source
    const char* password;
    // Doubles as the switch between success and failure: an empty name means that error must
    // match.
    std::string entry;  // the file it yields, equal to its source; none: it fails
    const char* error = "";
    bool made_here = false;
  };
  // The wrong passwords include one that differs only in the case of a letter, an empty one and
  // one cut short.
  std::vector<AesCase> cases = {
      {"128-stored.zip", "s3cret", "random.bin"},
      {"256-stored.zip", "s3cret", "random.bin"},
      {"128-deflated.zip", "s3cret", "text.txt"},
      {"256-deflated.zip", "s3cret", "text.txt"},
      {"256-stored.zip", "S3cret", "", "wrong password"},
      {"128-deflated.zip", "", "", "wrong password"},
      // Past the password check a changed byte is damage, never a wrong password.
      {"tampered.zip", "s3cret", "", "damaged: "},
      {"tampered-code.zip", "s3cret", "", "damaged: "},
      {"tampered-deflated.zip", "s3cret", "", "damaged: "},
      {"256-stored-20000000.bin.zip", "S3cret", "", "wrong password", true},
      {"128-deflated-300000.txt.zip", "s3", "", "wrong password", true},
  };
  // Adds a success case for each of the eight archives made above: two sizes, two methods and two
  // key sizes.
  for (const std::string size : {"300000", "20000000"})
    for (const std::string kind : {"stored-", "deflated-"})
      for (const std::string bits : {"128-", "256-"}) {
        const std::string entry = size + (kind == "stored-" ? ".bin" : ".txt");
        cases.push_back({bits + kind + entry + ".zip", "s3cret", entry, "", true});
      }
  for (const AesCase& c : cases) {
    SCOPED_TRACE(c.archive + " password " + c.password);
    const fs::path folder = c.made_here ? made.path() : fixtures() / "aes";
    jvr_test::TempDir target;
    auto report =
        extract(folder / c.archive, Policy{.target = target.path(), .password = c.password});
    if (c.entry.empty()) {
      ASSERT_FALSE(report.has_value());
      EXPECT_TRUE(report.error().describe().starts_with(c.error)) << report.error().describe();
      // The authentication code follows the entry's data, so damage may show only after much has
      // been written; none of that may remain.
      EXPECT_TRUE(fs::is_empty(target.path()));
      continue;
    }
    ASSERT_TRUE(report.has_value()) << report.error().describe();
    ASSERT_TRUE(fs::is_regular_file(target / c.entry));
    // Compares inside EXPECT_TRUE so that a mismatch doesn't print up to 20 MB of bytes.
    EXPECT_TRUE(jvr_test::read_file(target / c.entry) == jvr_test::read_file(folder / c.entry));
  }
}

// With keep_result set, a finished run leaves a record on disk. The child places the files and
// exits, and the parent, which shares no memory with it afterwards, must learn the folder and the
// counts from that record alone.
TEST(Extract, AResultKeptForTheCallerOutlivesTheProcessThatPlacedIt) {
  struct Case {
    const char* archive;
    Layout layout;
    // Empty when the files go straight into the target, as with one.zip.
    std::string folder;  // below the target
    std::uint64_t files;
    std::uint64_t renamed;
  };
  // names.zip counts a single file because its other entries are skipped for their names.
  const Case cases[] = {
      {"two.zip", Layout::FolderWhenSeveral, "two", 2, 0},
      {"one.zip", Layout::Straight, "", 1, 0},
      {"names.zip", Layout::AlwaysFolder, "names", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    jvr_test::TempDir target;
    const fs::path archive = fixtures() / c.archive;
    // The process ends right after placing, before its caller could keep the result.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child reports through its exit status: 0 only if the run succeeded and its record
      // exists. _exit skips the destructors and exit handlers that the child inherited from the
      // test process.
      auto done = extract(archive,
                          Policy{.target = target.path(), .layout = c.layout, .keep_result = true});
      ::_exit(done && done->record && fs::exists(*done->record) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto runs = cut_off_runs(target.path());
    // An ASSERT, because the lines below index the first run.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].archive, archive);
    // A value here marks a run that finished placing; the test of a killed run expects none.
    ASSERT_TRUE(runs[0].placed.has_value());
    EXPECT_EQ(runs[0].placed->folder, c.folder.empty() ? target.path() : target / c.folder);
    EXPECT_EQ(runs[0].placed->files, c.files);
    EXPECT_EQ(runs[0].placed->renamed, c.renamed);
    // The record stays until the caller removes it, and nothing is started again.
    EXPECT_TRUE(fs::exists(runs[0].record));
    // Removing the record is the caller's way of saying the result is kept, after which the run is
    // no longer listed.
    fs::remove(runs[0].record);
    EXPECT_TRUE(cut_off_runs(target.path()).empty());
  }
}

// The names in folder that a run of this program's extraction leaves while it works.
std::vector<std::string> staging_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Only names with this prefix count, so the archive and finished files in the same folder
    // don't.
    if (name.starts_with(".jvr-extract-")) names.push_back(name);
  }
  return names;
}

// Kills a child during extraction and checks what the next run finds. cut_off_runs must name the
// archive, report nothing as placed and clear the staging folder, after which the same extraction
// has to work from the start.
TEST(Extract, ARunKilledMidwayIsClearedAwayAndItsArchiveNamedForTheNextRun) {
  jvr_test::TempDir dir;
  // The space in the name checks that the archive's path comes back whole from cut_off_runs.
  const fs::path target = dir / "down loads";
  fs::create_directory(target);
  const fs::path archive = target / "zeros.gz";
  // Zeros pack into a small archive but take a while to write out at 400,000,000 bytes, which
  // gives the parent time to strike.
  ASSERT_EQ(std::system(
                ("head -c 400000000 /dev/zero | gzip -1 -c > '" + archive.string() + "'").c_str()),
            0);
  // Killed once its staging folder is there; a run that ended first is undone and tried again.
  bool killed = false;
  for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(extract(archive, Policy{.target = target}) ? 0 : 1);
    int status = 0;
    while (!killed) {
      if (!staging_names(target).empty()) {
        // kill also succeeds on a child that has ended but hasn't been waited for, so this is only
        // a first answer; the wait status settles it below.
        killed = ::kill(child, SIGKILL) == 0;
        break;
      }
      // WNOHANG returns at once, with the child's id only if it has ended. The child is then
      // already reaped, so the waitpid after the loop fails and leaves status as it is.
      if (::waitpid(child, &status, WNOHANG) == child) break;
      std::this_thread::yield();
    }
    ::waitpid(child, &status, 0);
    // If the child finished just before the signal, its status shows a normal exit and the attempt
    // doesn't count.
    killed = killed && WIFSIGNALED(status);
    // The finished output has to go, or the next attempt would find its name taken.
    if (!killed) fs::remove(target / "zeros");
  }
  ASSERT_TRUE(killed) << "every run ended before it could be killed";
  // SIGKILL can't be caught, so the child had no chance to tidy up and the staging folder must
  // still be there.
  ASSERT_FALSE(staging_names(target).empty());

  const auto runs = cut_off_runs(target);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].archive, archive);
  // No placed result means the run was cut off before it finished, unlike a record kept on
  // request.
  EXPECT_FALSE(runs[0].placed.has_value());
  // The call above did the clearing, so from here only the archive itself may be left in the
  // folder.
  EXPECT_TRUE(staging_names(target).empty());
  EXPECT_EQ(
      tree(target),
      (std::set<std::string>{"zeros.gz (" + std::to_string(fs::file_size(archive)) + " bytes)"}));
  // Once cleared, nothing more is found; the run done again places the whole file.
  EXPECT_TRUE(cut_off_runs(target).empty());
  auto again = extract(archive, Policy{.target = target});
  ASSERT_TRUE(again.has_value()) << again.error().describe();
  EXPECT_EQ(fs::file_size(target / "zeros"), 400000000u);
  EXPECT_TRUE(staging_names(target).empty());
}

// The limit is 1 << 20, or 1,048,576 bytes, and one chunk may add up to 0x40000, or 262,144. The
// reported size must therefore lie above the limit and at most at 1,310,720.
TEST(Extract, TooBigCarriesTheRunningTotalAndTheLimit) {
  jvr_test::TempDir target;
  auto report =
      extract(fixtures() / "zeros.gz", Policy{.target = target.path(), .max_bytes = 1 << 20});
  ASSERT_FALSE(report.has_value());
  // get gives a null pointer when the error is of another kind, so it is checked before use.
  const auto* too_big = report.error().get<Error::TooBig>();
  ASSERT_NE(too_big, nullptr) << report.error().describe();
  EXPECT_EQ(too_big->limit, 1u << 20);
  // The total after the chunk that crossed the limit, which the writer reads a chunk at a time.
  EXPECT_GT(too_big->size, 1u << 20);
  EXPECT_LE(too_big->size, (1u << 20) + 0x40000);
  EXPECT_TRUE(fs::is_empty(target.path()));
}

TEST(Extract, AStopAskedForBeforeTheRunLeavesNothing) {
  jvr_test::TempDir target;
  // Already true when the run starts, so the outcome doesn't hang on timing.
  auto stop = std::make_shared<std::atomic<bool>>(true);
  auto report = extract(fixtures() / "two.zip", Policy{.target = target.path(), .stop = stop});
  ASSERT_FALSE(report.has_value());
  EXPECT_TRUE(report.error().is<Error::Stopped>()) << report.error().describe();
  EXPECT_TRUE(fs::is_empty(target.path()));
}

// Neither policy names a 7-Zip program. The lone archive must fail for that reason, but the split
// set must fail on its gap first, which a user can mend whether or not the program is there.
TEST(Extract, SevenZipArchivesNeedTheProgramButTheirVolumesAreCheckedFirst) {
  jvr_test::TempDir dir;
  // The length is given because the bytes include a NUL, where a plain C string would end.
  const std::string seven_head("7z\xBC\xAF\x27\x1C\0\x04", 8);
  jvr_test::write_file(dir / "lone.7z", seven_head);
  jvr_test::write_file(dir / "set.7z.001", seven_head);
  // Volume 3 without volume 2 makes a gap, so the missing number must be 2.
  jvr_test::write_file(dir / "set.7z.003", "rest");
  const fs::path target = dir / "out";
  fs::create_directory(target);
  auto lone = extract(dir / "lone.7z", Policy{.target = target});
  ASSERT_FALSE(lone.has_value());
  EXPECT_TRUE(lone.error().is<Error::NoSevenZip>()) << lone.error().describe();
  auto split = extract(dir / "set.7z.001", Policy{.target = target});
  ASSERT_FALSE(split.has_value());
  ASSERT_TRUE(split.error().is<Error::VolumeMissing>()) << split.error().describe();
  EXPECT_EQ(split.error().get<Error::VolumeMissing>()->number, 2u);
  EXPECT_TRUE(fs::is_empty(target));
}

// Runs an extraction against a thread that tries to turn a staged folder into a link leading out.
// Whichever side wins each race, the folder outside must stay empty, and each of the 2000 entries
// must be either placed or skipped.
TEST(Extract, AFolderSwappedForALinkDuringTheRunLeadsNothingOutside) {
  jvr_test::TempDir jail;
  const fs::path target = jail / "target";
  const fs::path outside = jail / "outside";
  fs::create_directory(target);
  fs::create_directory(outside);
  std::atomic<bool> done{false};
  // Waits for the staged folder d to appear, then puts a link to the outside in its place.
  std::jthread swapper([&] {
    while (!done.load()) {
      // Staged folders come and go during the scan, so errors are expected. The error_code
      // overloads keep them from throwing, which in a thread would end the whole process.
      std::error_code ec;
      for (fs::directory_iterator it(target, ec); !ec && it != fs::directory_iterator();
           it.increment(ec)) {
        const fs::path d = it->path() / "d";
        // Reads the status of d itself, so the link put there by an earlier pass isn't taken for a
        // folder and swapped again.
        if (fs::is_directory(fs::symlink_status(d, ec))) {
          // The real folder moves aside within the same staging folder, which frees its name for
          // the link. Between the two calls d doesn't exist, and the extraction may meet that
          // moment as well.
          fs::rename(d, it->path() / "aside", ec);
          if (!ec) fs::create_directory_symlink(outside, d, ec);
        }
      }
      std::this_thread::yield();
    }
  });
  auto report = extract(fixtures() / "many.tar", Policy{.target = target});
  // Must come before the join and before any ASSERT can return. The loop watches only this flag,
  // not the jthread's own stop token, so joining without it would wait forever.
  done = true;
  swapper.join();
  ASSERT_TRUE(report.has_value()) << report.error().describe();
  EXPECT_TRUE(fs::is_empty(outside));
  for (const Skipped& s : report->skipped)
    EXPECT_EQ(s.reason, "through a link") << s.name;
  // Holds even if the swap came too late to matter: then all 2000 are files and none is skipped.
  EXPECT_EQ(report->files + report->skipped.size(), 2000u);
}

// Here 7-Zip does the unpacking and its output is checked afterwards, so links and unsafe names in
// it must still be skipped. The rows also cover passwords, a cut-off archive and a split ZIP,
// which fails in the first table for want of the program.
TEST(Extract, SevenZipRunsThenWhatItWroteIsChecked) {
  struct Case {
    const char* archive;
    std::optional<std::string> password;
    std::set<std::string> placed;
    // Pairs in a set, so the order in which the output is walked doesn't matter.
    std::set<std::pair<std::string, std::string>> skipped;
    std::string error;
  };
  const Case cases[] = {
      {"links.7z", {}, {"a.txt=seven"}, {{"con", "unsafe name"}, {"pw", "link"}}, ""},
      {"enc.7z", {}, {}, {}, "needs a password"},
      {"enc.7z", "wrong", {}, {}, "wrong password"},
      {"enc.7z", "right", {"a.txt=seven"}, {}, ""},
      {"trunc.7z", {}, {}, {}, "volume 0 is missing"},
      {"span/span.zip", {}, {"r.bin (307200 bytes)"}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + (c.password ? " " + *c.password : ""));
    jvr_test::TempDir target;
    auto report = extract(
        fixtures() / c.archive,
        Policy{.target = target.path(), .password = c.password, .seven_zip = "/usr/bin/7zz"});
    // Checked ahead of the error, so failing rows, whose placed is empty, also prove that nothing
    // was left.
    EXPECT_EQ(tree(target.path()), c.placed);
    if (!c.error.empty()) {
      ASSERT_FALSE(report.has_value());
      EXPECT_EQ(report.error().describe(), c.error);
      continue;
    }
    ASSERT_TRUE(report.has_value()) << report.error().describe();
    std::set<std::pair<std::string, std::string>> skipped;
    for (const auto& s : report->skipped)
      skipped.emplace(s.name, s.reason);
    EXPECT_EQ(skipped, c.skipped);
    EXPECT_EQ(report->bytes, 0u);
    // Each successful row places exactly one file, whatever else it skips.
    EXPECT_EQ(report->files, 1u);
  }
}

// Puts a small shell script in place of 7-Zip, which prints the row's text to its error output and
// exits with 2. This tests the reading of messages without needing archives that provoke them.
TEST(Extract, SevenZipFailuresAreReadFromItsErrorOutput) {
  struct Case {
    const char* output;
    std::optional<std::string> password;
    std::string error;
  };
  // The same kind of complaint means "needs a password" without one and "wrong password" with one.
  // Text that isn't recognised becomes damage described by its first line that isn't blank,
  // trimmed and in lower case, so "  ERROR: Headers Error  " gives "error: headers error". No text
  // at all falls back to a fixed sentence.
  const Case cases[] = {
      {"ERROR: Data Error in encrypted file. Wrong password? : a.txt", {}, "needs a password"},
      {"Cannot open ENCRYPTED archive", "pw", "wrong password"},
      {"ERRORS:\nUnexpected End Of Archive", {}, "volume 0 is missing"},
      {"Missing volume : x.7z.002", {}, "volume 0 is missing"},
      {"\n   \n  ERROR: Headers Error  \nmore", {}, "damaged: error: headers error"},
      {"", {}, "damaged: 7-Zip failed"},
  };
  jvr_test::TempDir dir;
  const std::string seven_head("7z\xBC\xAF\x27\x1C\0\x04", 8);
  jvr_test::write_file(dir / "a.7z", seven_head);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    // Raises n, so the first row pairs program 7z-0 with folder out-1, and no row reuses the files
    // of another.
    const fs::path program = dir / ("7z-" + std::to_string(n++));
    // The text becomes the printf format inside single quotes, so a row must not contain a quote,
    // a percent sign or a backslash.
    jvr_test::write_file(program,
                         std::string("#!/bin/sh\nprintf '") + c.output + "\\n' >&2\nexit 2\n");
    // The script must be executable before extract can start it.
    fs::permissions(program, fs::perms::owner_all);
    const fs::path target = dir / ("out-" + std::to_string(n));
    fs::create_directory(target);
    auto report = extract(dir / "a.7z",
                          Policy{.target = target, .password = c.password, .seven_zip = program});
    ASSERT_FALSE(report.has_value());
    EXPECT_EQ(report.error().describe(), c.error);
    EXPECT_TRUE(fs::is_empty(target));
  }
}

// The signature decides the kind, even against the name: a 7z head called x.zip is SevenZip. The
// name matters only after a gzip or xz signature, where a.tgz means a compressed tar and a.gz a
// lone file.
TEST(Detect, ReadsTheSignatureAndTheNameOnlyBetweenCompressedTarAndLoneFile) {
  struct Case {
    std::string head;
    const char* name;
    std::optional<Kind> kind;
  };
  // The tar mark sits at offset 257 and is five bytes long, so 262 bytes is the shortest head that
  // holds it.
  std::string ustar(262, '\0');
  ustar.replace(257, 5, "ustar");
  // Heads cut short, such as three of the four bytes of a ZIP signature, must give no kind, as
  // must 512 zero bytes named old.tar. The xz heads state their length because they end in a NUL,
  // and their literal is split so that the 7 isn't read as part of the hex escape.
  const Case cases[] = {
      {"", "a.zip", std::nullopt},
      {"P", "a.zip", std::nullopt},
      {"PK\x03", "a.zip", std::nullopt},
      {"PK\x03\x04", "photo.jpg", Kind::Zip},
      {"PK\x05\x06", "empty", Kind::Zip},
      {"7z\xBC\xAF\x27\x1C", "x.zip", Kind::SevenZip},
      {"Rar!\x1A\x07", "x", Kind::Rar},
      {"\x1F\x8B", "a.tar.gz", Kind::TarGz},
      {"\x1F\x8B", "a.tgz", Kind::TarGz},
      {"\x1F\x8B", "a.gz", Kind::Gz},
      {std::string("\xFD"
                   "7zXZ\0",
                   6),
       "a.txz", Kind::TarXz},
      {std::string("\xFD"
                   "7zXZ\0",
                   6),
       "b.xz", Kind::Xz},
      {ustar, "x.zip", Kind::Tar},
      {std::string(512, '\0'), "old.tar", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(from_head(std::as_bytes(std::span(c.head)), c.name), c.kind);
  }
}

TEST(BaseName, DropsTheVolumeSuffixOrTheArchiveExtension) {
  struct Case {
    const char* name;
    const char* base;
  };
  const Case cases[] = {
      {"x.part1.rar", "x"}, {"Movie.Part02.RAR", "Movie"},
      {"set.r00", "set"},   {"disk.7z.001", "disk"},
      {"y.tar.gz", "y"},    {"Y.TGZ", "Y"},
      {"a.zip", "a"},       {"b.tar", "b"},
      {"z", "z"},           {".gz", ".gz"},
      {"c.bin", "c.bin"},
  };
  for (const Case& c : cases) {
    // The folder in front checks that only the last part of the path counts.
    EXPECT_EQ(base_name(fs::path("/some/folder") / c.name), c.base) << c.name;
  }
}

}  // namespace
}  // namespace jvr_extract
