/*
 * Pins down how a browser is named from its program path, how paths are resolved, which programs
 * count as lying in a temporary folder, and what a manifest says about the program behind it. Most
 * tests run a table of cases, with SCOPED_TRACE naming the row that failed. Files, links and
 * environment variables are set up per test through TempDir and ScopedEnv.
 */
#include "jvr_browser/browsers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "jvr_browser/browser_holder.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace jvr_browser::browsers;
using jvr_test::ScopedEnv;
using jvr_test::TempDir;

// A program file such as msedge.exe is enough for a name, while chrome.exe is shared by several
// browsers and needs a folder hint above it; without one the result is none. Only the last path
// component counts as the program, so firefox.exe used as a folder name gives nothing.
TEST(BrowsersWindowsNamed, ProgramFileAndFolderHint) {
  struct Case {
    const char* path;
    std::optional<std::string> name;
  } cases[] = {
      {R"(C:\Program Files\Google\Chrome\Application\chrome.exe)", "Google Chrome"},
      {R"(D:\Portable\chrome.exe)", std::nullopt},
      {R"(C:\Users\me\AppData\Local\imput\Helium\Application\chrome.exe)", "Helium"},
      {R"(C:\Users\me\AppData\Local\Chromium\Application\CHROME.EXE)", "Chromium"},
      {"C:/Program Files/Google/Chrome/chrome.exe", std::nullopt},  // hints use backslashes
      {R"(C:\Program Files\Mozilla Firefox\firefox.exe)", "Mozilla Firefox"},
      {"msedge.exe", "Microsoft Edge"},
      {"/opt/zen/zen.exe", "Zen Browser"},
      {R"(C:\Program Files\Google\Chrome\Application\chrome.exe.bak)", std::nullopt},
      {R"(C:\firefox.exe\other.exe)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(windows_named(c.path), c.name);
  }
}

TEST(BrowsersFullPath, ResolvesTheExistingPartAndKeepsTheRest) {
  TempDir dir;
  // The temporary folder may itself be reached through a link, so expected paths start from its
  // canonical form.
  fs::path real = fs::canonical(dir.path());
  fs::create_directories(dir / "a/b");
  fs::create_directory_symlink(dir / "a/b", dir / "link");

  EXPECT_EQ(full_path(dir / "a/b"), real / "a/b");
  EXPECT_EQ(full_path(dir / "link"), real / "a/b");
  // The link is followed although the end of the path does not exist: link becomes a/b, and
  // missing/deeper.exe is appended unchanged.
  EXPECT_EQ(full_path(dir / "link/missing/deeper.exe"), real / "a/b/missing/deeper.exe");
  EXPECT_EQ(full_path(dir / "a/./b/../b/x"), real / "a/b/x");
  EXPECT_EQ(full_path(dir / "a/missing/"), real / "a/missing");
  // Nothing of a relative path exists: it comes back as given.
  EXPECT_EQ(full_path("no-such-folder-here/x"), fs::path("no-such-folder-here/x"));
  EXPECT_EQ(full_path(""), fs::path(""));
}

// The folder names must fit a whole pattern. 7zS1234 passes, 7zX12345 has the wrong letter,
// 7zO12G45 holds a G among its hex digits, and Temp1_tool lacks the .zip ending.
TEST(BrowsersTemporary, ArchiveToolFoldersAnywhereAbove) {
  TempDir dir;
  struct Case {
    const char* folder;
    bool temporary;
  } cases[] = {
      {"7zO4A2B9C1D", true},    {"7zS1234", true},
      {"7zE0", false},  // too short
      {"7zX12345", false},      {"7zO12G45", false},
      {"Temp1_tool.zip", true}, {"TEMP12_tool.ZIP", true},
      {"Temp_tool.zip", false}, {"Temp1a_tool.zip", false},
      {"Temp1_tool", false},    {"Rar$EXa123.456", true},
      {"rar", false},           {"outer/7zO4A2B9C1D/inner/deeper", true},
      {"plain", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // The list of temporary folders is empty here, so the names alone decide; none of these
    // folders is created on disk.
    EXPECT_EQ(temporary(dir / c.folder / "skerrydownloadmanager.exe", {}), c.temporary);
  }
  // Only the folders above count, not the program file's own name.
  EXPECT_FALSE(temporary(dir / "plain/7zO4A2B9C1D", {}));
}

TEST(BrowsersTemporary, UnderAGivenFolderComparedByComponent) {
  TempDir dir;
  fs::create_directories(dir / "Temp/sub");
  // Tempest begins with the same letters as Temp, so a plain text prefix test would wrongly
  // include it.
  fs::create_directories(dir / "Tempest");
  fs::create_directory_symlink(dir / "Temp", dir / "tmp-link");
  // Given through a link, with a trailing separator: both sides are resolved first.
  std::vector<fs::path> folders = {dir / "tmp-link/"};
  struct Case {
    fs::path program;
    bool temporary;
  } cases[] = {
      {dir / "Temp/sub/prog.exe", true},
      {dir / "TEMP/missing/prog.exe", true},
      {dir / "tmp-link/sub/prog.exe", true},
      {dir / "Tempest/prog.exe", false},
      {dir / "prog.exe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program.string());
    EXPECT_EQ(temporary(c.program, folders), c.temporary);
  }
  // A folder spelt in another case than on disk still counts.
  std::vector<fs::path> lower = {dir / "temp"};
  EXPECT_TRUE(temporary(dir / "Temp/sub/prog.exe", lower));
}

TEST(BrowsersTemporary, FoldersFromTheEnvironment) {
  TempDir dir;
  // The four variables cover an absolute folder, a relative one, another absolute one and nullptr
  // for no value.
  ScopedEnv tmpdir("TMPDIR", dir.path().c_str());
  ScopedEnv tmp("TMP", "relative/tmp");
  ScopedEnv temp("TEMP", "/some/temp");
  ScopedEnv tempdir("TEMPDIR", nullptr);
  {
    ScopedEnv root("SystemRoot", nullptr);
    // The relative TMP adds nothing, and the TMPDIR folder appears twice: the list keeps its order
    // and is not cleared of duplicates.
    EXPECT_EQ(temporary_folders(),
              (std::vector<fs::path>{dir.path(), "/some/temp", dir.path(), "/var/tmp"}));
    EXPECT_TRUE(in_temporary_folder(dir / "unpacked/prog.exe"));
    EXPECT_FALSE(in_temporary_folder("/nonexistent-root-folder/prog.exe"));
  }
  ScopedEnv root("SystemRoot", "/windows");
  // This second override of TEMP lies on top of the first; locals are destroyed in reverse order,
  // so it goes first. An empty value adds no folder, while SystemRoot now adds its Temp folder
  // ahead of /var/tmp.
  ScopedEnv empty_temp("TEMP", "");
  EXPECT_EQ(temporary_folders(),
            (std::vector<fs::path>{dir.path(), dir.path(), "/windows/Temp", "/var/tmp"}));
}

// Three outcomes are told apart. Alive needs a regular program file, ProgramGone means the
// manifest names a path where no such file stands, and ManifestGone covers a manifest that is
// absent, malformed or without one usable path. A relative path is taken from the manifest's own
// folder, and blanks around a path are dropped.
TEST(BrowsersHolder, ManifestStates) {
  TempDir dir;
  fs::create_directories(dir / "host");
  jvr_test::write_file(dir / "host/nmhost.exe", "");
  // A folder with a program's name shows that existence alone does not make a holder alive.
  fs::create_directories(dir / "host/folder.exe");
  std::string absolute = (dir / "host/nmhost.exe").string();
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: no manifest file
    Holder expected;
  } cases[] = {
      {"relative", R"({"name":"x","path":"host/nmhost.exe","allowed_origins":["a"]})",
       Holder(Alive{dir / "host/nmhost.exe"})},
      {"absolute", "{\"path\": \"  " + absolute + "\\n\", \"type\": \"stdio\"}",
       Holder(Alive{absolute})},
      {"missing program", R"({"path":"host/gone.exe"})",
       Holder(ProgramGone{dir / "host/gone.exe"})},
      {"folder", R"({"path":"host/folder.exe"})", Holder(ProgramGone{dir / "host/folder.exe"})},
      {"no manifest", std::nullopt, Holder(ManifestGone{dir / "no manifest.json"})},
      {"not json", "path=host/nmhost.exe", Holder(ManifestGone{dir / "not json.json"})},
      {"array", R"(["host/nmhost.exe"])", Holder(ManifestGone{dir / "array.json"})},
      {"number", R"({"path":5})", Holder(ManifestGone{dir / "number.json"})},
      {"blank", R"({"path":" \t "})", Holder(ManifestGone{dir / "blank.json"})},
      {"no path", R"({"name":"x"})", Holder(ManifestGone{dir / "no path.json"})},
      {"twice", R"({"path":"host/nmhost.exe","path":"x"})",
       Holder(ManifestGone{dir / "twice.json"})},
      {"not utf-8", "{\"path\":\"host/nmhost.exe\",\"name\":\"\xff\"}",
       Holder(ManifestGone{dir / "not utf-8.json"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row's name doubles as its file name, which is why the expected ManifestGone paths
    // repeat it.
    fs::path manifest = dir / (std::string(c.name) + ".json");
    if (c.content) jvr_test::write_file(manifest, *c.content);
    Holder holder = Holder::of(manifest);
    EXPECT_EQ(holder, c.expected);
    EXPECT_EQ(holder.alive(), std::holds_alternative<Alive>(c.expected.state()));
  }
  // With no program to point at, path() gives the manifest itself.
  EXPECT_EQ(Holder::of(dir / "blank.json").path(), dir / "blank.json");
}

// Blanks outside the quotes go first, then the quotes, doubled ones included. Blanks inside the
// quotes belong to the path, so the leading space of the fourth row stays.
TEST(BrowsersHolder, RegisteredManifestPath) {
  struct Case {
    const char* value;
    const char* path;
  } cases[] = {
      {R"(C:\host\manifest.json)", R"(C:\host\manifest.json)"},
      {"  \"C:\\host\\manifest.json\"\r\n", R"(C:\host\manifest.json)"},
      {R"(""/a b/m.json"")", "/a b/m.json"},
      {R"( " /a/m.json" )", " /a/m.json"},
      {"\"\"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(registered_manifest(c.value), fs::path(c.path));
  }
}

}  // namespace
