/*
 * Exercises name checks, target choice, the rename and the refusal checks against real files in
 * temporary folders. Most tests are tables: each row runs in a loop under SCOPED_TRACE, so a
 * failure names its row. The rename tests follow the order callers need, reserve_target_path first
 * and then rename_reserved_or_number with the target moved in. File contents serve as identity,
 * showing which file ended up under which name.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <barrier>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "jvr_test/temp_dir.hpp"
#include "skerry_rename/name.hpp"
#include "skerry_rename/refusal.hpp"
#include "skerry_rename/rename.hpp"

namespace skerrydownloadmanager::deferred_rename {
namespace {

namespace fs = std::filesystem;
using jvr_test::read_file;
using jvr_test::TempDir;
using jvr_test::write_file;

// Entries ending in "/" are made as folders, the others as files holding their own name.
void make_entries(const fs::path& dir, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    if (entry.ends_with('/')) {
      fs::create_directories(dir / entry);
    } else {
      // Creating the parent first lets one entry such as "Photos/a.jpg" make both the folder and
      // the file. The content is the entry's full relative path, which tests can later compare.
      fs::create_directories((dir / entry).parent_path());
      write_file(dir / entry, entry);
    }
  }
}

// Lists the top level only, without descending. The set makes the comparison independent of the
// order in which the directory is read.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename());
  return names;
}

TEST(DeferredRename, ChecksTypedNames) {
  struct Case {
    std::string typed;
    // Holds either the cleaned name or the problem, so a single comparison covers both outcomes: a
    // refusal never matches a row that expects a name.
    std::expected<std::string, NameProblem> answer;
  };
  // Exactly 200 units is the longest accepted name; the row that adds one more letter has to fail.
  const std::string letters200(200, 'a');
  const Case cases[] = {
      {"  report.pdf \t", "report.pdf"},
      {"\u3000Trip\u00a0", "Trip"},
      {"   ", std::unexpected(NameProblem::Empty)},
      {"report.", std::unexpected(NameProblem::EndsWithDot)},
      {"..", std::unexpected(NameProblem::EndsWithDot)},
      {".", std::unexpected(NameProblem::EndsWithDot)},
      {letters200, letters200},
      {letters200 + "a", std::unexpected(NameProblem::TooLong)},
      // 100 letters outside the basic plane are 200 UTF-16 units, one more is too many.
      {[] {
         std::string s;
         for (int i = 0; i < 100; ++i)
           s += "\U0001F600";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 100; ++i)
           s += "\U0001F600";
         return s;
       }()},
      {[] {
         // One plain letter plus 100 pairs makes 201 UTF-16 units. The limit is therefore tested
         // at an odd count too, where counting characters would give only 101.
         std::string s = "a";
         for (int i = 0; i < 100; ++i)
           s += "\U0001F600";
         return s;
       }(),
       std::unexpected(NameProblem::TooLong)},
      {"zero\u200bwidth", std::unexpected(NameProblem::BadCharacter)},
      {"soft\u00adhyphen", std::unexpected(NameProblem::BadCharacter)},
      {"bell\x07", std::unexpected(NameProblem::BadCharacter)},
      {"what?", std::unexpected(NameProblem::BadCharacter)},
      {"a/b", std::unexpected(NameProblem::BadCharacter)},
      {"a\\b", std::unexpected(NameProblem::BadCharacter)},
      {"con.txt", std::unexpected(NameProblem::Reserved)},
      {"COM1", std::unexpected(NameProblem::Reserved)},
      {"console.txt", "console.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(validate_name(c.typed), c.answer);
  }
  EXPECT_EQ(problem_text(NameProblem::TooLong), "The name is too long");
}

TEST(DeferredRename, SplitsStemsAndExtensions) {
  struct Case {
    const char* name;
    StemAndExt parts;
  };
  // These rows keep the stem from becoming empty: ".tar.gz" gives up only ".gz", while ".rar" and
  // ".bashrc" are all stem. Compound endings and volume numbers stay together in the extension,
  // and the original letter case is kept.
  const Case cases[] = {
      {"archive.zip", {"archive", ".zip"}},
      {"data.tar.gz", {"data", ".tar.gz"}},
      {"DATA.TAR.LZ4", {"DATA", ".TAR.LZ4"}},
      {".tar.gz", {".tar", ".gz"}},
      {"movie.part01.rar", {"movie", ".part01.rar"}},
      {"set.r00", {"set", ".r00"}},
      {"disk.7z.001", {"disk", ".7z.001"}},
      {".rar", {".rar", ""}},
      {".bashrc", {".bashrc", ""}},
      {"name.", {"name.", ""}},
      {"README", {"README", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split_stem_and_ext(c.name), c.parts);
  }
}

// Each case renames one entry in a fresh folder: the target chosen, then the rename itself,
// which must leave every other entry as it was.
TEST(DeferredRename, ChoosesTargetsAndRenames) {
  struct Case {
    std::vector<std::string> entries;
    std::string current;
    std::string wanted;
    // Decides where a number goes. A file gets it before the extension, as in "Trip (1).mp4"; a
    // folder has no extension, so "Trips.old" becomes "Trips.old (1)".
    bool folder;
    std::string target;  // empty: nothing to rename
  };
  // The rows cover the extension rules first, then names blocked by a file, a part file, an
  // earlier number or a folder, then folders, and last the inputs that give no target. "Trip.
  // .mp4" loses its extension, is trimmed from "Trip. " to "Trip", and gets ".mp4" back.
  const Case cases[] = {
      {{"video.mp4"}, "video.mp4", "Trip", false, "Trip.mp4"},
      {{"video.mp4"}, "video.mp4", "Trip.MP4", false, "Trip.mp4"},
      {{"video.mp4"}, "video.mp4", "Trip.mkv", false, "Trip.mkv.mp4"},
      {{"video.mp4"}, "video.mp4", "Trip. .mp4", false, "Trip.mp4"},
      {{"img123.jpg"}, "img123.jpg", "Holiday.JPG", false, "Holiday.jpg"},
      {{"data.tar.gz"}, "data.tar.gz", "backup", false, "backup.tar.gz"},
      {{"movie.part01.rar"}, "movie.part01.rar", "film", false, "film.part01.rar"},
      {{"r.pdf"}, "r.pdf", "  report.pdf ", false, "report.pdf"},
      {{"video.mp4", "Trip.mp4"}, "video.mp4", "Trip", false, "Trip (1).mp4"},
      {{"video.mp4", "Trip.mp4.jvr.part"}, "video.mp4", "Trip", false, "Trip (1).mp4"},
      {{"video.mp4", "Trip.mp4", "Trip (1).mp4"}, "video.mp4", "Trip", false, "Trip (2).mp4"},
      {{"video.mp4", "Trip.mp4/"}, "video.mp4", "Trip", false, "Trip (1).mp4"},
      {{"Photos/a.jpg"}, "Photos", "Trips", true, "Trips"},
      {{"Photos/a.jpg", "Trips/"}, "Photos", "Trips", true, "Trips (1)"},
      {{"Photos/a.jpg", "Trips.old/"}, "Photos", "Trips.old", true, "Trips.old (1)"},
      {{"video.mp4"}, "video.mp4", "video.mp4", false, ""},
      {{"video.mp4"}, "video.mp4", "video", false, ""},
      {{"video.mp4"}, "video.mp4", "report.", false, ""},
      {{"video.mp4"}, "video.mp4", "a/b", false, ""},
      {{"video.mp4"}, "video.mp4", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current + " -> " + c.wanted);
    TempDir dir;
    make_entries(dir.path(), c.entries);
    // Taken before the reservation, so anything that the choice or the rename leaves behind in the
    // folder shows up in the final comparison.
    const std::set<std::string> before = names_in(dir.path());
    auto target = reserve_target_path(dir / c.current, c.wanted, c.folder);
    if (c.target.empty()) {
      EXPECT_FALSE(target.has_value());
      continue;
    }
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->path, dir / c.target);
    // No row here changes only the letter case, the one situation in which a target comes without
    // a reservation.
    EXPECT_TRUE(target->reservation.has_value());
    auto renamed = rename_reserved_or_number(dir / c.current, std::move(*target), c.folder);
    ASSERT_TRUE(renamed.has_value()) << renamed.error().message;
    EXPECT_EQ(*renamed, dir / c.target);
    // The expected listing is the old one with a single name exchanged. Equality also rules out
    // leftover temporary names and vanished neighbours.
    std::set<std::string> expected = before;
    expected.erase(c.current);
    expected.insert(c.target);
    EXPECT_EQ(names_in(dir.path()), expected);
    if (!c.folder) {
      // make_entries wrote the old name into the file, so this proves that the source itself
      // moved. A blocking "Trip.mp4" would hold its own name instead.
      EXPECT_EQ(read_file(*renamed), c.current);
    }
  }
}

TEST(DeferredRename, LongTakenNameStillGetsAFreeNumber) {
  TempDir dir;
  write_file(dir / "video.mp4", "clip");
  // 80 units pass the 200-unit check, yet the name is long in bytes, so the limit that matters
  // here is the folder's and not the validator's.
  std::string wanted;
  for (int i = 0; i < 80; ++i)
    wanted += "\u65e5";  // 240 bytes, 80 UTF-16 units
  auto fitted = reserve_target_path(dir / "video.mp4", wanted, false);
  ASSERT_TRUE(fitted.has_value());
  // The first reservation serves only to learn the fitted name. The path is copied before the
  // reset destroys it, and the reset gives up the claim before a real file takes the name.
  const fs::path taken = fitted->path;
  fitted.reset();
  write_file(taken, "someone else");

  auto numbered = reserve_target_path(dir / "video.mp4", wanted, false);
  ASSERT_TRUE(numbered.has_value());
  const std::string name = numbered->path.filename();
  EXPECT_TRUE(name.ends_with(" (1).mp4")) << name;
  // The number has to come out of the stem's room: a numbered name longer than the fitted one
  // would mean that " (1)" was simply added on top.
  EXPECT_LE(name.size(), taken.filename().native().size());
  auto renamed = rename_reserved_or_number(dir / "video.mp4", std::move(*numbered), false);
  ASSERT_TRUE(renamed.has_value()) << renamed.error().message;
  EXPECT_EQ(read_file(*renamed), "clip");
  EXPECT_EQ(read_file(taken), "someone else");
}

TEST(DeferredRename, TargetTakenAfterTheChoiceGetsTheNextNumber) {
  TempDir dir;
  write_file(dir / "video.mp4", "clip");
  auto target = reserve_target_path(dir / "video.mp4", "Trip", false);
  ASSERT_TRUE(target.has_value());
  // Writing the file directly pays no heed to the reservation, as another program would not. The
  // first rename then fails with file_exists, and the numbering loop starts at 1 and finds "Trip
  // (1).mp4" free.
  write_file(dir / "Trip.mp4", "late comer");
  auto renamed = rename_reserved_or_number(dir / "video.mp4", std::move(*target), false);
  ASSERT_TRUE(renamed.has_value()) << renamed.error().message;
  EXPECT_EQ(*renamed, dir / "Trip (1).mp4");
  EXPECT_EQ(read_file(dir / "Trip.mp4"), "late comer");
  EXPECT_EQ(read_file(dir / "Trip (1).mp4"), "clip");
}

TEST(DeferredRename, TwoThreadsRenamingToOneNameKeepBothFiles) {
  // Which thread gets ahead is up to the scheduler, so the race is repeated in fresh folders to
  // meet more than one interleaving.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    TempDir dir;
    write_file(dir / "a.mp4", "first");
    write_file(dir / "b.mp4", "second");
    // Both threads wait here until the other has arrived, so that neither finishes before the
    // other has started.
    std::barrier start(2);
    // Each thread writes only its own string, and the strings are read after both joins, so no
    // lock is needed.
    std::string errors[2];
    auto rename_one = [&](const char* name, std::string& error) {
      start.arrive_and_wait();
      auto target = reserve_target_path(dir / name, "Trip", false);
      if (!target) {
        error = "no target";
        return;
      }
      auto renamed = rename_reserved_or_number(dir / name, std::move(*target), false);
      if (!renamed) error = renamed.error().message;
    };
    std::thread one(rename_one, "a.mp4", std::ref(errors[0]));
    std::thread two(rename_one, "b.mp4", std::ref(errors[1]));
    one.join();
    two.join();
    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"Trip.mp4", "Trip (1).mp4"}));
    // Either file may win the plain name. Comparing the contents as a set accepts both outcomes
    // but fails if one file replaced the other.
    const std::set<std::string> contents{read_file(dir / "Trip.mp4"),
                                         read_file(dir / "Trip (1).mp4")};
    EXPECT_EQ(contents, (std::set<std::string>{"first", "second"}));
  }
}

TEST(DeferredRename, RenameRefusesWhatWouldLeaveTheFolderOrReplace) {
  TempDir dir;
  fs::create_directories(dir / "sub");
  write_file(dir / "a", "a");
  write_file(dir / "b", "b");
  struct Case {
    fs::path from;
    fs::path to;
    std::string message;  // empty: any error of this kind
    std::errc kind;
  };
  // Each row stops at a different check: a source without a folder, a target in another folder, a
  // target that is not a plain name, and an existing target. For dir / ".." the parent does equal
  // the folder, so only the single-component test refuses it.
  const Case cases[] = {
      {"a", dir / "b", "missing parent folder", std::errc::invalid_argument},
      {dir / "a", dir / "sub" / "b", "target must be a single name in the same folder",
       std::errc::invalid_argument},
      {dir / "a", dir / "..", "target must be a single name in the same folder",
       std::errc::invalid_argument},
      {dir / "a", dir / "b", "", std::errc::file_exists},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to.string());
    auto renamed = rename_entry_io(c.from, c.to);
    ASSERT_FALSE(renamed.has_value());
    EXPECT_TRUE(renamed.error().is(c.kind)) << renamed.error().message;
    // The existing-target row leaves its message empty because that text comes from the rename
    // call and not from the checks in rename_entry_io; the error kind is enough.
    if (!c.message.empty()) {
      EXPECT_EQ(renamed.error().message, c.message);
    }
  }
  EXPECT_EQ(read_file(dir / "b"), "b");
  // Equal paths succeed without touching the disk, even though the target exists.
  EXPECT_TRUE(rename_entry_io(dir / "a", dir / "a").has_value());

  // Building the path from a std::string keeps the zero byte and the "d" after it. A C string
  // would end at "c", so without a refusal the file could land under a name nobody asked for.
  auto nul =
      os_rename_no_replace(dir / "a", fs::path(std::string((dir / "c").native() + '\0' + "d")));
  ASSERT_FALSE(nul.has_value());
  EXPECT_EQ(nul.error().message, "interior NUL");
  EXPECT_TRUE(fs::exists(dir / "a"));
}

TEST(DeferredRename, TellsFolderTargets) {
  TempDir dir;
  fs::create_directories(dir / "folder");
  write_file(dir / "file.bin", "x");
  EXPECT_TRUE(is_folder_target({.path = dir / "folder"}));
  EXPECT_FALSE(is_folder_target({.path = dir / "file.bin"}));
  // Neither "gallery" nor "t" exists on disk, so these answers come from the facts alone. With
  // torrent folder "u" the facts do not match, and the disk check then finds no folder.
  EXPECT_TRUE(is_folder_target({.path = dir / "gallery", .gallery = true}));
  EXPECT_TRUE(is_folder_target({.path = dir / "t", .torrent_folder = dir / "t"}));
  EXPECT_FALSE(is_folder_target({.path = dir / "t", .torrent_folder = dir / "u"}));
}

// The refusal checks over one folder: dl holds a download's files, its sub-folder and whatever
// a case adds.
TEST(DeferredRename, RefusalChecks) {
  struct Case {
    const char* what;
    std::vector<std::string> entries;
    // Receives the temporary folder as an argument because the table is built before any such
    // folder exists.
    std::function<bool(const fs::path& dir)> check;
    bool answer;
  };
  const auto split = [](const char* name, std::vector<fs::path> others) {
    // Captures by value, since the returned check runs long after this call has ended. The
    // relative paths are joined to the folder only at that point.
    return [name, others](const fs::path& dir) {
      std::vector<fs::path> paths;
      for (const fs::path& other : others)
        paths.push_back(dir / other);
      return is_split_archive_name(name, dir, paths);
    };
  };
  const auto untracked = [](const char* folder) {
    return [folder](const fs::path& dir) {
      // The tracked list is fixed at these two files, so whatever else a row puts under "dl" has
      // to be reported.
      const std::vector<fs::path> files{dir / "dl" / "a.bin", dir / "dl" / "sub" / "b.bin"};
      return folder_has_untracked_files(dir / folder, files);
    };
  };
  const std::vector<std::string> download{"dl/a.bin", "dl/sub/b.bin"};
  const auto with = [&](std::vector<std::string> more) {
    more.insert(more.end(), download.begin(), download.end());
    return more;
  };
  // The first rows set apart the two sources of evidence for a split archive: a sibling volume on
  // disk, or a path belonging to another download. "SET.R00" and "Set.r01" match "set.rar" despite
  // their case, while the same volume in another folder does not count.
  const Case cases[] = {
      {"set.rar alone", {"set.rar"}, split("set.rar", {}), false},
      {"set.rar beside set.r00", {"set.rar", "SET.R00"}, split("set.rar", {}), true},
      {"another download's set.r01", {"set.rar"}, split("set.rar", {"Set.r01"}), true},
      {"another download's set.r01 elsewhere",
       {"set.rar"},
       split("set.rar", {fs::path("other") / "set.r01"}),
       false},
      {"another download's other.r01", {"set.rar"}, split("set.rar", {"other.r01"}), false},
      {"a later part volume", {}, split("movie.part02.rar", {}), true},
      {"a numbered volume", {}, split("disk.7z.001", {}), true},
      {"not a volume", {}, split("video.mp4", {}), false},
      {"only the download's files", download, untracked("dl"), false},
      {"an extra file", with({"dl/extra.txt"}), untracked("dl"), true},
      {"an empty sub-folder", with({"dl/empty/"}), untracked("dl"), true},
      {"a path not yet created", {}, untracked("dl"), false},
      {"the folder given with a trailing slash", download, untracked("dl/"), false},
      {"a link to a listed file", with({}),
       [](const fs::path& dir) {
         // Links are created inside the check because make_entries knows only files and folders.
         // The link itself is not in the list, so it counts as untracked although the file it
         // points to is listed.
         fs::create_symlink(dir / "dl" / "a.bin", dir / "dl" / "link.bin");
         const std::vector<fs::path> files{dir / "dl" / "a.bin", dir / "dl" / "sub" / "b.bin"};
         return folder_has_untracked_files(dir / "dl", files);
       },
       true},
      {"a link to a folder outside", with({"outside/x.bin"}),
       [](const fs::path& dir) {
         fs::create_directory_symlink(dir / "outside", dir / "dl" / "sub" / "out");
         const std::vector<fs::path> files{dir / "dl" / "a.bin", dir / "dl" / "sub" / "b.bin"};
         return folder_has_untracked_files(dir / "dl", files);
       },
       true},
      {"a listed link is tracked", with({}),
       [](const fs::path& dir) {
         // The link's destination does not exist, so the row passes only if the link's own path is
         // compared and not what it leads to.
         fs::create_symlink(dir / "nowhere", dir / "dl" / "link");
         const std::vector<fs::path> files{dir / "dl" / "a.bin", dir / "dl" / "sub" / "b.bin",
                                           dir / "dl" / "link"};
         return folder_has_untracked_files(dir / "dl", files);
       },
       false},
      {"any entries",
       {"dl/"},
       [](const fs::path& dir) { return folder_has_any_entries(dir); },
       true},
      {"no entries",
       {"dl/"},
       [](const fs::path& dir) { return folder_has_any_entries(dir / "dl"); },
       false},
      {"no folder",
       {},
       [](const fs::path& dir) { return folder_has_any_entries(dir / "dl"); },
       false},
      {"same folder by spelling, not on disk",
       {},
       [](const fs::path&) {
         // Nothing exists at either path, which leaves only the spelling to compare: letter case
         // and trailing slashes must not matter.
         return paths_refer_to_same_dir("/NoSuch/Folder//", "/nosuch/folder");
       },
       true},
      {"same folder through a link",
       {"real/"},
       [](const fs::path& dir) {
         // The spellings differ, so only looking at the disk can show that both lead to one
         // folder.
         fs::create_directory_symlink(dir / "real", dir / "alias");
         return paths_refer_to_same_dir(dir / "alias", dir / "real");
       },
       true},
      {"different folders",
       {"one/", "two/"},
       [](const fs::path& dir) { return paths_refer_to_same_dir(dir / "one", dir / "two"); },
       false},
      {"inside by components",
       {},
       [](const fs::path& dir) { return path_is_at_or_inside_dir(dir / "a" / "b", dir / "a/"); },
       true},
      {"inside whatever the letter case",
       {},
       [](const fs::path& dir) {
         return path_is_at_or_inside_dir(dir / "Save" / "\u00c9t\u00e9", dir / "save/");
       },
       true},
      {"a backslash is a name character, not a separator",
       {},
       [](const fs::path& dir) { return path_is_at_or_inside_dir(dir / "a\\b", dir / "a"); },
       false},
      {"a longer sibling name is not inside",
       {},
       [](const fs::path& dir) { return path_is_at_or_inside_dir(dir / "ab", dir / "a"); },
       false},
      {"a path not yet created, inside through a link",
       {"real/"},
       [](const fs::path& dir) {
         // "new/deeper" does not exist, so the whole path cannot be resolved. The answer has to
         // come from following the part that does exist, "alias", to "real".
         fs::create_directory_symlink(dir / "real", dir / "alias");
         return path_is_at_or_inside_dir(dir / "alias" / "new" / "deeper", dir / "real");
       },
       true},
      {"a path not yet created, outside",
       {"real/", "other/"},
       [](const fs::path& dir) {
         return path_is_at_or_inside_dir(dir / "other" / "new", dir / "real");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for every row keeps links and files made by one check out of the next.
    TempDir dir;
    make_entries(dir.path(), c.entries);
    EXPECT_EQ(c.check(dir.path()), c.answer);
  }
  // Paths compare by component, so doubled slashes alone would not make this fail. The "." and the
  // trailing slash, which adds an empty last component, would.
  EXPECT_EQ(trim_trailing_sep("/a//b/./c/"), fs::path("/a/b/c"));
}

}  // namespace
}  // namespace skerrydownloadmanager::deferred_rename
