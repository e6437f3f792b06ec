/*
 * Checks how theme files are found, ordered, named and followed. Most tests write small files into
 * a temporary folder, call themefile on it and compare ids, names and paths with the expected
 * list. Built-in themes come first in each listing, so many checks count positions from them, and
 * index 9 is the first place after the built-ins. The followed pywal file is state that outlives a
 * call, so its test clears it at both ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/theme/lookwatch.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"

namespace {

using namespace skerrydownloadmanager;
using jvr_test::ScopedEnv;
using jvr_test::TempDir;
namespace fs = std::filesystem;

// The parent folders are made first, so a test can write "boxed/theme.json" in one call.
void write_with_folders(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  jvr_test::write_file(path, text);
}

// The order matters as much as the names: listings are compared element by element, and entries[5]
// is expected to be Luna.
const std::vector<std::string> kBuiltinIds{"classic", "high-contrast", "metro", "adwaita", "breeze",
                                           "luna",    "aero",          "aqua",  "emerald"};

std::vector<std::string> ids(const std::vector<themefile::Entry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries)
    out.push_back(e.id);
  return out;
}

// Works on a copy, so the shared list stays as it is; the extra ids follow in the order given.
std::vector<std::string> with_builtins(std::vector<std::string> more) {
  auto out = kBuiltinIds;
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

TEST(Listing, EmptyOrMissingFolderListsTheNineBuiltins) {
  TempDir dir;
  fs::create_directories(dir / "themes");
  // An empty folder, a path that does not exist and no folder at all must give the same result,
  // without an error.
  for (const std::optional<fs::path>& folder :
       {std::optional<fs::path>(dir / "themes"), std::optional<fs::path>(dir / "none"),
        std::optional<fs::path>()}) {
    const auto entries = themefile::list_in(folder, std::nullopt);
    EXPECT_EQ(ids(entries), kBuiltinIds);
    EXPECT_EQ(entries[5].name, "Luna");
    // A built-in has no file behind it, so its path is empty.
    EXPECT_FALSE(entries[5].path);
  }
}

TEST(Listing, FolderThemesByIdWithTheirNames) {
  TempDir dir;
  const fs::path folder = dir / "themes";
  // These two files must not show up: "classic" belongs to a built-in and "native" is reserved
  // too, so neither id can be taken over from the folder.
  write_with_folders(folder / "classic.toml", "name = \"Fake classic\"\n");
  write_with_folders(folder / "native.toml", "name = \"Fake native\"\n");
  write_with_folders(folder / "night.toml", "name = \"Night Owl\"\n");
  // Two files share the stem "night"; the listing holds a single entry, and it is the JSON one.
  write_with_folders(folder / "night.json", R"({"name": "Second night"})");
  // A file that does not parse is still listed, with its stem as the name.
  write_with_folders(folder / "broken.toml", "name = \n");
  // The extension counts in any letter case, and a theme without a name is shown by its stem.
  write_with_folders(folder / "plain.JSON", R"({"light": {}})");
  write_with_folders(folder / "ocean.yml",
                     "scheme: Ocean\nbase00: 2b303b\nbase01: 343d46\nbase04: a7adba\n"
                     "base05: c0c5ce\nbase08: bf616a\nbase0A: ebcb8b\nbase0B: a3be8c\n"
                     "base0D: 8fa1b3\n");
  write_with_folders(folder / "readme.txt", "not a theme");
  // A subfolder holding theme.json is a theme whose id is the folder's name; an empty subfolder
  // and the .txt file are passed over.
  write_with_folders(folder / "boxed/theme.json", R"({"name": "Boxed"})");
  fs::create_directories(folder / "empty-folder");
  const auto entries = themefile::list_in(folder, std::nullopt);
  // Folder themes follow the built-ins sorted by id, not in the order they were written.
  EXPECT_EQ(ids(entries), with_builtins({"boxed", "broken", "night", "ocean", "plain"}));
  EXPECT_EQ(entries[0].name, "Classic");
  struct Case {
    std::size_t at;
    const char* name;
    fs::path path;
  } cases[] = {{9, "Boxed", folder / "boxed/theme.json"},
               {10, "broken", folder / "broken.toml"},
               {11, "Second night", folder / "night.json"},
               {12, "Ocean", folder / "ocean.yml"},
               {13, "plain", folder / "plain.JSON"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entries[c.at].name, c.name);
    EXPECT_EQ(entries[c.at].path, c.path);
  }
}

TEST(Listing, PywalComesRightAfterTheBuiltinsUnlessTheFolderHasOne) {
  TempDir dir;
  const fs::path folder = dir / "themes";
  write_with_folders(folder / "a.toml", "");
  write_with_folders(dir / "wal/colors.json", "{}");
  // The pywal entry sits at index 9, ahead of "a", although it would sort after it.
  auto entries = themefile::list_in(folder, dir / "wal/colors.json");
  EXPECT_EQ(ids(entries), with_builtins({"pywal", "a"}));
  EXPECT_EQ(entries[9].name, "pywal");
  EXPECT_EQ(entries[9].path, dir / "wal/colors.json");

  // A pywal path with no file behind it adds no entry.
  EXPECT_EQ(ids(themefile::list_in(folder, dir / "gone.json")), with_builtins({"a"}));

  // The user's own pywal.toml replaces the generated entry and takes its sorted place, which here
  // is the last.
  write_with_folders(folder / "pywal.toml", "name = \"Mine\"\n");
  entries = themefile::list_in(folder, dir / "wal/colors.json");
  EXPECT_EQ(ids(entries), with_builtins({"a", "pywal"}));
  EXPECT_EQ(entries.back().path, folder / "pywal.toml");
}

TEST(Listing, PywalFileRules) {
  TempDir dir;
  struct Case {
    const char* pywal;
    const char* xdg;
    const char* home;
    fs::path want;
  } cases[] = {
      {"/p", "/x", "/h", "/p/colors.json"},
      {"", "/x", "/h", "/x/wal/colors.json"},
      {nullptr, nullptr, "/h", "/h/.cache/wal/colors.json"},
      {nullptr, "", "", ""},
  };
  // The rows go down the order of precedence. PYWAL_CACHE_DIR holds colors.json directly, while
  // the cache folders have a "wal" folder in between. An empty variable is passed over, as the
  // second row shows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want.string());
    ScopedEnv p("PYWAL_CACHE_DIR", c.pywal);
    ScopedEnv x("XDG_CACHE_HOME", c.xdg);
    ScopedEnv h("HOME", c.home);
    const auto file = themefile::pywal_file();
    ASSERT_TRUE(file);
    if (c.want.empty()) {
      // Only the profile folder is left.
      EXPECT_TRUE(file->string().ends_with("/.cache/wal/colors.json")) << *file;
    } else {
      EXPECT_EQ(*file, c.want);
    }
  }
}

// Slashes and backslashes turn into dashes, so a theme's name cannot lead into another folder.
// "ÉTÉ_2" shows that lower-casing reaches beyond ASCII and that an underscore stays between other
// characters.
TEST(Listing, FileNameOfAName) {
  struct Case {
    const char* name;
    const char* stem;
  } cases[] = {
      {"Night  Owl!", "night-owl"},
      {"Café Noir", "café-noir"},
      {"!!!", ""},
      {"--Dark--", "dark"},
      {"ÉTÉ_2", "été_2"},
      {"___", ""},
      {"Ночь", "ночь"},
      {"a/b\\c", "a-b-c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(themefile::name_stem(c.name), c.stem);
  }
}

TEST(Listing, FileNameOfIsNeverEmptyBuiltinOrTaken) {
  TempDir dir;
  const fs::path folder = dir / "themes";
  // Each file takes its stem whatever the extension: with night-owl and night-owl-2 both in use,
  // "Night Owl" becomes night-owl-3. The folder "mine" takes its name in the same way.
  write_with_folders(folder / "night-owl.toml", "");
  write_with_folders(folder / "night-owl-2.json", "{}");
  write_with_folders(folder / "mine/theme.toml", "");
  struct Case {
    const char* name;
    const char* source;
    const char* want;
  } cases[] = {
      {"Fresh", "x", "fresh"},         {"Night Owl", "x", "night-owl-3"},
      {"!!!", "My Theme", "my-theme"}, {"Luna", "x", "luna-2"},
      {"", "aero", "aero-2"},          {"Native", "x", "native-2"},
      {"pywal", "x", "pywal-2"},       {"!!!", "???", "-2"},
      {"Mine", "x", "mine-2"},
  };
  // The name's stem is tried first and the source's stem is used when that is empty. Built-in ids,
  // "native" and "pywal" count as taken. If both stems are empty, the number alone remains, giving
  // "-2".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(themefile::file_name_of(c.name, c.source, folder), c.want);
  }
  // Without a folder there are no files to collide with, so the plain stem is free.
  EXPECT_EQ(themefile::file_name_of("Night Owl", "x", std::nullopt), "night-owl");
}

TEST(Listing, FollowedPywalFile) {
  // Starts from a known state, since an earlier test in the same process may have left a file
  // followed.
  themefile::follow_pywal(std::nullopt);
  EXPECT_FALSE(themefile::following_pywal());
  TempDir dir;
  write_with_folders(dir / "colors.json", "{}");
  const themefile::Followed f{dir / "colors.json", themefile::stamp(dir / "colors.json")};
  ASSERT_TRUE(f.stamp);
  themefile::follow_pywal(f);
  EXPECT_EQ(themefile::following_pywal(), f);
  // Replaces only the stamp; the followed path stays.
  themefile::pywal_seen_as(std::nullopt);
  EXPECT_EQ(themefile::following_pywal()->path, f.path);
  EXPECT_FALSE(themefile::following_pywal()->stamp);
  themefile::follow_pywal(std::nullopt);
  EXPECT_FALSE(themefile::following_pywal());
  // A missing file gives an empty stamp instead of an error.
  EXPECT_FALSE(themefile::stamp(dir / "gone"));
}

TEST(Listing, ThemeFilesSnapshotsCopyWhole) {
  lookwatch::ThemeFiles a;
  a.entries = themefile::list_in(std::nullopt, std::nullopt);
  a.reload = lookwatch::Reload{"x", "/t/x.toml", std::nullopt, std::nullopt,
                               themefile::Loaded{{"p"}, palette::classic()}};
  lookwatch::ThemeFiles b = a;
  // Changing a after the copy must leave b untouched, down to the problems list nested in the
  // reload result. A snapshot that shared its lists would lose its nine entries here.
  a.entries.clear();
  a.reload->result->problems.clear();
  EXPECT_EQ(b.entries.size(), 9u);
  EXPECT_EQ(b.reload->result->problems, std::vector<std::string>{"p"});
}

}  // namespace
