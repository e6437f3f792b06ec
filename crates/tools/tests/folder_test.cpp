// The tools folder's records, the user's choice and the version rules, on real files and real
// programs.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/chosen.hpp"
#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/gallery.hpp"
#include "jvr_tools/install.hpp"
#include "jvr_tools/installed.hpp"
#include "jvr_tools/workdir.hpp"
#include "support/archives.hpp"

namespace jvr_tools {
namespace {

namespace fs = std::filesystem;

// Makes an executable shell script at the path, so a test decides what a program prints. The
// script ignores its arguments, so it gives the same answer whatever flag it is asked with.
// Missing parent folders are made first.
void program(const fs::path& path, const std::string& script) {
  fs::create_directories(path.parent_path());
  jvr_test::write_file(path, "#!/bin/sh\n" + script + "\n");
  fs::permissions(path, fs::perms::owner_all);
}

TEST(Programs, ReadsWhatIsChosenAndWritesOnlyThat) {
  jvr_test::TempDir dir;
  const auto yt = dir / "bin/yt-dlp";
  const auto gdl = dir / "bin/gallery-dl";
  program(yt, "echo 2025.10.22");
  program(gdl, "echo 1.30.0");
  // The text opens with a UTF-8 byte order mark and carries an extra member, a null entry and an
  // unknown name with a value of another type. None of these may cost the two good entries.
  jvr_test::write_file(dir / "programs.json",
                       "\xEF\xBB\xBF{\"yt-dlp\": {\"version\": \"2025.10.22\", \"exe\": \"" +
                           yt.string() + "\", \"extra\": 1}, \"ffmpeg\": null, \"gallery-dl\": " +
                           "{\"version\": \"1.30.0\", \"exe\": \"" + gdl.string() +
                           "\"}, \"unknown\": [1]}");
  const auto read = chosen::read(dir.path());
  EXPECT_EQ(read.ytdlp, (Installed{"2025.10.22", yt}));
  EXPECT_FALSE(read.ffmpeg);
  EXPECT_EQ(read.gallery_dl, (Installed{"1.30.0", gdl}));

  // Writing back what was read drops the extra, null and unknown members. The comparison is exact,
  // so member order, two-space indentation and the lack of a final newline are part of the format.
  ASSERT_TRUE(chosen::write(dir.path(), read).has_value());
  EXPECT_EQ(jvr_test::read_file(dir / "programs.json"),
            "{\n  \"yt-dlp\": {\n    \"version\": \"2025.10.22\",\n    \"exe\": \"" + yt.string() +
                "\"\n  },\n  \"gallery-dl\": {\n    \"version\": \"1.30.0\",\n    \"exe\": \"" +
                gdl.string() + "\"\n  }\n}");
  // With no choices left the file stays and holds an empty object, and the .tmp name beside it
  // must be gone once the write is over.
  ASSERT_TRUE(chosen::write(dir.path(), {}).has_value());
  EXPECT_EQ(jvr_test::read_file(dir / "programs.json"), "{}");
  EXPECT_FALSE(fs::exists(dir / "programs.json.tmp"));

  // A name given twice makes the whole file read as no choices, so neither the first nor the last
  // entry wins.
  jvr_test::write_file(dir / "programs.json",
                       "{\"yt-dlp\": {\"version\": \"1\", \"exe\": \"" + yt.string() +
                           "\"}, \"yt-dlp\": {\"version\": \"2\", \"exe\": \"" + yt.string() +
                           "\"}}");
  EXPECT_EQ(chosen::read(dir.path()), chosen::Programs{});
}

// Checks the order of the look-up: the recorded choice wins while its file exists, then the copy
// that make_current recorded in the tools folder.
TEST(Programs, AChoiceWhoseFileIsGoneGivesWayToTheOwnCopy) {
  jvr_test::TempDir dir;
  const auto tools = dir / "tools";
  const auto picked = dir / "elsewhere/yt-dlp";
  program(picked, "echo 1");
  // The tools folder doesn't exist yet, so write has to create it. The three members are yt-dlp,
  // ffmpeg and gallery-dl, in that order.
  ASSERT_TRUE(chosen::write(tools, {Installed{"1", picked}, {}, {}}).has_value());
  const auto mine = tools / "yt-dlp/2025.10.22/yt-dlp_linux";
  program(mine, "echo 2025.10.22");
  ASSERT_TRUE(make_current(tools / "yt-dlp", {"2025.10.22", mine}).has_value());
  // PATH is replaced so that a yt-dlp installed on the machine can't turn up as the answer.
  jvr_test::ScopedEnv path("PATH", "");
  EXPECT_EQ(installed(tools), (Installed{"1", picked}));
  // Only the program is removed and its entry in programs.json stays, so chosen has to look at the
  // file itself and not just at the record.
  fs::remove(picked);
  EXPECT_FALSE(chosen::chosen(tools, Kind::Ytdlp));
  EXPECT_EQ(installed(tools), (Installed{"2025.10.22", mine}));
  EXPECT_TRUE(refreshable(tools));
}

TEST(SystemCopies, AreUsedWithNeitherAChoiceNorAnOwnCopyAndNeverWritten) {
  jvr_test::TempDir dir;
  const auto bin = dir / "bin";
  program(bin / "yt-dlp", "echo 2025.01.01");
  program(bin / "ffmpeg", "echo ffmpeg version 5.1");
  program(bin / "gallery-dl", "echo 1.26.0");
  // The first PATH entry doesn't exist, so the search must go on to the next one. Replacing the
  // whole variable also hides the machine's real programs.
  jvr_test::ScopedEnv path("PATH", ((dir / "empty").string() + ":" + bin.string()).c_str());
  const auto tools = dir / "tools";
  // The version is the word "system", not the 2025.01.01 that the script would print.
  EXPECT_EQ(installed(tools), (Installed{"system", bin / "yt-dlp"}));
  EXPECT_EQ(ffmpeg::installed(tools), (Installed{"system", bin / "ffmpeg"}));
  EXPECT_EQ(gallery::installed(tools), (Installed{"system", bin / "gallery-dl"}));
  // Looking programs up must leave no trace: a system copy isn't refreshable, and the tools folder
  // isn't even created.
  EXPECT_FALSE(refreshable(tools));
  EXPECT_FALSE(fs::exists(tools));
  // "system" is no version number and gets the default Accepts, unlike "nightly", for which the
  // Versions test expects all three to be true.
  EXPECT_EQ(gallery::Accepts::of("system"), gallery::Accepts{});
}

TEST(Choose, RecordsAProgramThatAnswersAsItsKindAndNothingElse) {
  jvr_test::TempDir dir;
  const auto tools = dir / "tools";
  // This test runs the machine's real ffmpeg and stops here where that isn't installed.
  const std::string debian = "/usr/bin/ffmpeg";
  ASSERT_TRUE(fs::exists(debian));
  std::string line;
  {
    // The expected version is read from the program's own first line, so the test holds for
    // whichever ffmpeg is installed.
    jvr_test::Child child(debian, {"-version"});
    line = child.read_line().value_or("");
  }
  // "ffmpeg version 5.1.9-0+deb12u1 Copyright ...": the third word.
  const std::string expected = line.substr(15, line.find(' ', 15) - 15);
  const auto got = chosen::choose(tools, Kind::Ffmpeg, debian);
  ASSERT_TRUE(got.has_value()) << got.error().text();
  EXPECT_EQ(*got, (Installed{expected, debian}));
  EXPECT_EQ(chosen::read(tools).ffmpeg, *got);

  // A fresh folder is needed because the first one already has a programs.json. /bin/true runs
  // without failing, so a clean exit isn't enough: the output must name ffmpeg.
  jvr_test::TempDir other;
  const auto refused = chosen::choose(other / "tools", Kind::Ffmpeg, "/bin/true");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "this program isn't ffmpeg");
  EXPECT_FALSE(fs::exists(other / "tools/programs.json"));

  // The script answers properly as gallery-dl, so it is the minimum of 1.20.0 that refuses it, and
  // no entry may be recorded.
  const auto old = dir / "old/gallery-dl";
  program(old, "echo 1.19.2");
  const auto too_old = chosen::choose(tools, Kind::GalleryDl, old);
  ASSERT_FALSE(too_old.has_value());
  EXPECT_EQ(too_old.error().text(), "gallery-dl 1.19.2 is too old: it needs 1.20.0 or newer");
  EXPECT_FALSE(chosen::read(tools).gallery_dl);

  // Forgetting the only entry leaves an empty object, which also shows that the refused gallery-dl
  // left nothing in the file.
  ASSERT_TRUE(chosen::forget(tools, Kind::Ffmpeg).has_value());
  EXPECT_EQ(jvr_test::read_file(tools / "programs.json"), "{}");
}

// For yt-dlp and gallery-dl the version is the first line with text, trimmed. For ffmpeg it is the
// word after "ffmpeg version". An inner space or a leading hyphen makes it no version.
TEST(ParseVersion, TakesTheFirstLineThatSaysOne) {
  struct Case {
    const char* output;
    Kind kind;
    std::optional<std::string> version;
  };
  // In the first case the blank line is skipped, the spaces around 2025.10.22 are cut and "more"
  // is never looked at. "version 7.1" fails because ffmpeg must name itself.
  const Case cases[] = {
      {"\n  2025.10.22  \nmore", Kind::Ytdlp, "2025.10.22"},
      {"ffmpeg version 7.1-static https://x Copyright", Kind::Ffmpeg, "7.1-static"},
      {"ffmpeg version n7.1\n", Kind::Ffmpeg, "n7.1"},
      {"version 7.1", Kind::Ffmpeg, std::nullopt},
      {"1.30.0-dev+git~1", Kind::GalleryDl, "1.30.0-dev+git~1"},
      {"-1.0", Kind::Ytdlp, std::nullopt},
      {"2025 10 22", Kind::Ytdlp, std::nullopt},
      {"", Kind::Ytdlp, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(chosen::parse_version(c.output, c.kind), c.version);
  }
  // Digits are allowed characters, so it is the length of 65 that is refused here.
  EXPECT_FALSE(chosen::parse_version(std::string(65, '1'), Kind::Ytdlp));
}

TEST(MakeCurrent, KeepsTheNewTheOldAndWhatARunningProgramUses) {
  jvr_test::TempDir dir;
  const auto folder = dir / "yt-dlp";
  for (const char* version : {"2025.09.05", "2025.10.22", "2025.11.01", "2024.01.01"}) {
    fs::create_directories(folder / version);
  }
  // An unpacking folder left behind is cleared, even one named after the new version, while the
  // partial .download file must survive.
  fs::create_directories(folder / ".unpacking-2025.11.01");
  jvr_test::write_file(folder / "yt-dlp-0011223344556677.download", "part");
  // The record is written directly, so that 2025.10.22 is the previous version by the time
  // make_current runs.
  jvr_test::write_file(folder / "current.json",
                       *current_text({"2025.10.22", folder / "2025.10.22/yt-dlp_linux"}));
  // A program of the 2024 folder still runs.
  fs::copy_file("/bin/sleep", folder / "2024.01.01/yt-dlp_linux");
  // The program is a copy of a real binary, since for a script the system would run /bin/sh as the
  // process's program. Sleeping for 60 seconds keeps it alive during the call below.
  jvr_test::Child running(folder / "2024.01.01/yt-dlp_linux", {"60"});
  const auto now = make_current(folder, {"2025.11.01", folder / "2025.11.01/yt-dlp_linux"});
  ASSERT_TRUE(now.has_value());
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder))
    left.push_back(entry.path().filename().string());
  // A directory iterator gives entries in no fixed order, so they are sorted before the
  // comparison.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"2024.01.01", "2025.10.22", "2025.11.01",
                                            "current.json", "yt-dlp-0011223344556677.download"}));
  EXPECT_EQ(read_current(folder), *now);
}

TEST(PutFolder, RefusesBadVersionsAndTakesTheNextFreeFolder) {
  jvr_test::TempDir dir;
  const auto tools = dir / "tools";
  // The version becomes a folder name, so separators, a colon, a leading dot and an empty name are
  // refused. This happens before the archive is read, as the bytes are empty here and the error is
  // still about the version, and before the tools folder is made.
  for (const char* version : {"../x", ".hidden", "", "a:b", "a\\b"}) {
    SCOPED_TRACE(version);
    const auto got = put_folder(tools, version, {}, "https://example.org/a.zip");
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(got.error().text().starts_with("unexpected release data: version \""));
    EXPECT_FALSE(fs::exists(tools));
  }
  testing::make_zip(dir / "build.zip",
                    {{"yt-dlp_linux", "exec", "#!/bin/sh\n"}, {"_internal/", "dir"}});
  const std::string zip = jvr_test::read_file(dir / "build.zip");
  // The span only points into zip, so that string must stay alive and unchanged until put_folder
  // returns.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(zip.data()),
                                            zip.size());
  // The version's folder is already taken, so the new build goes to 2025.10.22-2 and the existing
  // folder isn't overwritten. put_folder also records the result as current.
  fs::create_directories(tools / "yt-dlp/2025.10.22");
  const auto got = put_folder(tools, "2025.10.22", bytes, "https://example.org/a.zip");
  ASSERT_TRUE(got.has_value()) << got.error().text();
  EXPECT_EQ(got->exe, tools / "yt-dlp/2025.10.22-2/yt-dlp_linux");
  EXPECT_EQ(read_current(tools / "yt-dlp"), *got);

  // This archive differs from the first only in lacking _internal/, so the program alone isn't a
  // complete release. The failed attempt must not leave its unpacking folder behind.
  testing::make_zip(dir / "lacking.zip", {{"yt-dlp_linux", "exec", "#!/bin/sh\n"}});
  const std::string lacking = jvr_test::read_file(dir / "lacking.zip");
  const auto missing = put_folder(
      tools, "2025.11.01", {reinterpret_cast<const std::uint8_t*>(lacking.data()), lacking.size()},
      "https://x");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text(), "the release has no yt-dlp_linux in the release's archive");
  EXPECT_FALSE(fs::exists(tools / "yt-dlp/.unpacking-2025.11.01"));
}

TEST(Versions, CompareAndReadAsThePublishersWriteThem) {
  struct Newer {
    const char* a;
    const char* b;
    bool newer;
  };
  // Parts compare as numbers from the left: 10 beats 9 in 2025.10.22 against 2025.9.30, and 7.1
  // beats 7.0 whatever date follows. When all shared parts are equal, the longer version is newer.
  const Newer newer_cases[] = {
      {"2025.10.22", "2025.10.22", false},  {"2025.10.22", "", true},
      {"nightly", "2025.1.1", false},       {"2025.10.22", "2025.9.30", true},
      {"2025.10.22.1", "2025.10.22", true}, {"7.0.20250115", "7.1.20250101", false},
  };
  for (const Newer& c : newer_cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    EXPECT_EQ(newer(c.a, c.b), c.newer);
  }

  const std::string digest(64, 'a');
  const std::string upper(64, 'B');
  // The first line has the right name but a digest of 63 characters, and the second has a good
  // digest for another name. Only the third fits, with its upper-case digits, asterisk and CRLF,
  // so the first byte is 0xBB.
  const std::string list = std::string(63, 'c') + "  yt-dlp_linux.zip\n" + digest +
                           "  yt-dlp_linux.zip.old\r\n" + upper + " *yt-dlp_linux.zip\r\n";
  const auto found = sum_for(list, "yt-dlp_linux.zip");
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)[0], 0xBB);
  EXPECT_FALSE(sum_for(list, "other"));

  struct Line {
    const char* name;
    std::optional<std::string> line;
  };
  const Line lines[] = {
      {"ffmpeg-n7.1-latest-linux64-lgpl-7.1.tar.xz", "7.1"},
      {"ffmpeg-n7.1.1-22-g0f1b2c3d-linux64-lgpl-7.1.tar.xz", "7.1"},
      {"ffmpeg-n7.1-latest-linux64-gpl-7.1.tar.xz", std::nullopt},
      {"ffmpeg-n7.1-latest-linux64-lgpl-shared-7.1.tar.xz", std::nullopt},
      {"ffmpeg-N-118000-gabcdef-linux64-lgpl.tar.xz", std::nullopt},
      {"ffmpeg-n7.1-latest-linux64-lgpl-7.1.zip", std::nullopt},
      {"ffmpeg-n7.10-latest-linux64-lgpl-7.1.tar.xz", std::nullopt},
      {"ffmpeg-n7.1-x-gz-linux64-lgpl-7.1.tar.xz", std::nullopt},
  };
  for (const Line& c : lines) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ffmpeg::stable_line(c.name), c.line);
  }
  const std::vector<Asset> assets = {{"ffmpeg-n7.0-latest-linux64-lgpl-7.0.tar.xz", "a"},
                                     {"ffmpeg-n7.1-latest-linux64-lgpl-7.1.tar.xz", "b"},
                                     {"ffmpeg-n7.1.1-1-gab-linux64-lgpl-7.1.tar.xz", "c"},
                                     {"checksums.sha256", "d"}};
  EXPECT_EQ(ffmpeg::best_build(assets)->browser_download_url, "c");
  // The line and the day make up the version and the time is dropped. This is the three-part form
  // that newer compares above.
  EXPECT_EQ(ffmpeg::version_of("7.1", "2025-01-15T12:55:41Z"), "7.1.20250115");

  struct Gallery {
    const char* version;
    bool too_old;
    gallery::Accepts accepts;
  };
  // The minimum is inclusive: 1.20.0 passes and 1.19.99 doesn't. A name without numbers counts as
  // new and accepts everything, a leading "v" is skipped, and 1.26.x is still judged by its first
  // two parts.
  const Gallery galleries[] = {
      {"1.20.0", false, {false, false, false}}, {"1.19.99", true, {false, false, false}},
      {"0.99", true, {false, false, false}},    {"nightly", false, {true, true, true}},
      {"1.27.0", false, {false, true, false}},  {"v1.32.0", false, {true, true, true}},
      {"1.26.x", false, {false, true, false}},
  };
  for (const Gallery& c : galleries) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(gallery::too_old(c.version), c.too_old);
    EXPECT_EQ(gallery::Accepts::of(c.version), c.accepts);
  }
  // Spaces, the "v" and the "-dev" suffix are cut, leaving 1, 26 and 9. A single number is too
  // little to be a release.
  EXPECT_EQ(gallery::release(" v1.26.9-dev "), (gallery::Triple{1, 26, 9}));
  EXPECT_FALSE(gallery::release("1"));
}

TEST(WorkFolder, IsAPrivateFolderInTheTemporaryFolderOrElseTheDataFoldersWork) {
  jvr_test::TempDir dir;
  const auto temp = dir / "temp";
  fs::create_directories(temp);
  // The data folder doesn't exist yet and isn't needed while the temporary folder can be written.
  const auto own = workdir::choose(temp, dir / "data");
  ASSERT_TRUE(own.work.has_value());
  EXPECT_TRUE(own.made);
  EXPECT_EQ(own.work->parent_path(), temp);
  EXPECT_TRUE(own.work->filename().string().starts_with("jvr-helpers-"));
  // The mode is compared exactly, so the group and others have no access at all.
  EXPECT_EQ(fs::status(*own.work).permissions(), fs::perms::owner_all);
  // The work folder is the only entry, so choosing it leaves no trial file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 1);

  // A folder that is not there cannot be written, whatever the user running the test may do.
  const auto gone = dir / "gone";
  // The fallback is created along with its missing parent, and the result also names the temporary
  // folder that couldn't be used.
  const auto fallback = workdir::choose(gone, dir / "data");
  EXPECT_EQ(fallback.work, dir / "data/work");
  EXPECT_EQ(fallback.unwritable_temp, gone);
  EXPECT_TRUE(fs::is_directory(dir / "data/work"));

  // A plain file can't hold a work folder, so here both places fail and no work folder is given.
  // The same goes for having no data folder.
  jvr_test::write_file(dir / "file", "not a folder");
  EXPECT_FALSE(workdir::choose(gone, dir / "file").work);
  EXPECT_FALSE(workdir::choose(gone, std::nullopt).work);
  EXPECT_EQ(workdir::absolute(""), fs::path());
  EXPECT_TRUE(workdir::absolute("relative").is_absolute());
}

}  // namespace
}  // namespace jvr_tools
