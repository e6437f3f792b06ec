// In-place extraction against a stand-in for Mossbrook written from its command line, its
// password variable, its progress file and its exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "jvr_extract/extract.hpp"
#include "jvr_extract/mossbrook.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_extract {
namespace mossbrook_test {

namespace fs = std::filesystem;

// What the stand-in does is read from the file "mode" beside it.
constexpr const char* kStandIn = R"(#!/bin/sh
out=${2#--output=}
archive=$6
printf '%s\n' "$@" > "$0.args"
printf '%s' "${MOSSBROOK_PASSWORD-unset}" > "$0.password"
case $(cat "$0.mode") in
ok) echo one > "$out/one.txt"; echo two > "$out/two.txt"; rm "$archive"; exit 0;;
pw) exit 5;;
partway) echo one > "$out/one.txt"; : > "$archive.mossbrook"; exit 130;;
resume) echo two > "$out/two.txt"; rm -f "$archive.mossbrook" "$archive"; exit 0;;
bad) printf 'error: error: bad\nmore\n' >&2; exit 2;;
silent) exit 2;;
refuse) echo "error: Run the command again with --keep-archive" >&2; exit 2;;
full) echo "error: no room" >&2; exit 3;;
esac
exit 9
)";

struct Fixture {
  jvr_test::TempDir dir;
  fs::path program = dir / "bin" / "mossbrook";
  fs::path runs = dir / "runs";
  fs::path target = dir / "target";
  fs::path archive = target / "a.zip";

  Fixture() {
    fs::create_directories(program.parent_path());
    fs::create_directories(target);
    jvr_test::write_file(program, kStandIn);
    fs::permissions(program, fs::perms::owner_all);
    // A real ZIP, for the runs that fall back to extracting it as usual.
    const std::string make = "cd '" + target.string() +
                             "' && python3 -c \"import zipfile; z = zipfile.ZipFile('a.zip', "
                             "'w'); z.writestr('usual.txt', 'usual'); z.close()\"";
    EXPECT_EQ(std::system(make.c_str()), 0);
  }
  void mode(const std::string& m) { jvr_test::write_file(program.string() + ".mode", m); }
  // Both calls of a test share target, program and runs folder; that is what lets a second run
  // find the record of the first.
  Result<Report> run(bool in_place, std::optional<std::string> password = {}) {
    return extract(archive, Policy{.target = target,
                                   .password = std::move(password),
                                   .mossbrook = program,
                                   .runs = runs,
                                   .in_place = in_place});
  }
  // Lists everything below the target, folders included, so comparing the whole set also catches a
  // leftover output folder or progress file.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(target))
      out.insert(fs::relative(entry.path(), target).string());
    return out;
  }
};

TEST(Mossbrook, EachOutcomeLeavesWhatItShould) {
  struct Case {
    const char* mode;
    std::optional<std::string> password;
    std::string error;  // empty: success
    std::set<std::string> names;
  };
  const Case cases[] = {
      {"ok", {}, "", {"a", "a/one.txt", "a/two.txt"}},
      {"pw", {}, "needs a password", {"a.zip"}},
      {"pw", "guess", "wrong password", {"a.zip"}},
      {"bad", {}, "damaged: bad", {"a.zip"}},
      {"silent", {}, "damaged: Mossbrook failed", {"a.zip"}},
      {"full", {}, "no space: no room", {"a.zip"}},
      {"refuse", {}, "", {"a.zip", "usual.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.password ? " " + *c.password : ""));
    Fixture f;
    f.mode(c.mode);
    auto report = f.run(true, c.password);
    EXPECT_EQ(f.names(), c.names);
    EXPECT_FALSE(fs::exists(mossbrook::record_file(f.runs, f.archive)));
    // The script writes "unset" just when the variable is absent; an empty variable would give an
    // empty file, so the two can be told apart.
    EXPECT_EQ(jvr_test::read_file(f.program.string() + ".password"), c.password.value_or("unset"));
    if (!c.error.empty()) {
      ASSERT_FALSE(report.has_value());
      EXPECT_EQ(report.error().describe(), c.error);
      continue;
    }
    ASSERT_TRUE(report.has_value()) << report.error().describe();
    // The fallback after "refuse" succeeds too, but must not claim to have worked in place.
    EXPECT_EQ(report->in_place, std::string(c.mode) == "ok");
  }
}

TEST(Mossbrook, NoPasswordOfTheCallersEnvironmentReachesIt) {
  Fixture f;
  f.mode("ok");
  ::setenv("MOSSBROOK_PASSWORD", "inherited", 1);
  // A child process inherits the environment by default, so the runner has to remove the variable
  // itself. The test clears it before the first assertion that could leave early.
  auto report = f.run(true);
  ::unsetenv("MOSSBROOK_PASSWORD");
  ASSERT_TRUE(report.has_value()) << report.error().describe();
  EXPECT_EQ(jvr_test::read_file(f.program.string() + ".password"), "unset");
  const std::string args = jvr_test::read_file(f.program.string() + ".args");
  EXPECT_EQ(args, "extract\n--output=" + (f.target / "a.mossbrook-out").string() +
                      "\n-y\n-q\n--\n" + f.archive.string() + "\n");
}

TEST(Mossbrook, AnInterruptedRunKeepsItsRecordAndTheNextExtractGoesOnInItsFolder) {
  Fixture f;
  f.mode("partway");
  auto stopped = f.run(true);
  ASSERT_FALSE(stopped.has_value());
  const auto* partway = stopped.error().get<Error::StoppedPartway>();
  ASSERT_NE(partway, nullptr) << stopped.error().describe();
  // A stopped run leaves its files in the working folder, not under the final name "a".
  EXPECT_EQ(partway->folder, f.target / "a.mossbrook-out");
  EXPECT_TRUE(fs::exists(mossbrook::record_file(f.runs, f.archive)));
  EXPECT_TRUE(mossbrook::progress(f.archive));

  // Resumed although in-place extraction is no longer asked for.
  f.mode("resume");
  auto resumed = f.run(false);
  ASSERT_TRUE(resumed.has_value()) << resumed.error().describe();
  EXPECT_TRUE(resumed->in_place);
  // The first run wrote one.txt alone and the second two.txt alone, so finding both under "a"
  // proves that the second went on in the first one's folder.
  EXPECT_EQ(f.names(), (std::set<std::string>{"a", "a/one.txt", "a/two.txt"}));
  EXPECT_FALSE(fs::exists(mossbrook::record_file(f.runs, f.archive)));
}

TEST(Mossbrook, RecordsKeyTheExactPath) {
  Fixture f;
  f.mode("partway");
  ASSERT_FALSE(f.run(true).has_value());
  const fs::path upper = f.target / "A.zip";
  EXPECT_NE(mossbrook::record_file(f.runs, upper), mossbrook::record_file(f.runs, f.archive));
  EXPECT_EQ(mossbrook::find(f.runs, upper), std::nullopt);
  EXPECT_EQ(mossbrook::find(f.runs, f.archive), f.target / "a.mossbrook-out");
  // A progress file without a record of this program's is extracted as usual.
  fs::copy_file(f.archive, upper);
  jvr_test::write_file(upper.string() + ".mossbrook", "");
  f.mode("ok");
  fs::create_directories(f.target / "u");
  auto usual =
      extract(upper, Policy{.target = f.target / "u", .mossbrook = f.program, .runs = f.runs});
  ASSERT_TRUE(usual.has_value()) << usual.error().describe();
  EXPECT_FALSE(usual->in_place);
  EXPECT_TRUE(fs::exists(f.target / "u" / "usual.txt"));
}

TEST(Mossbrook, APathWithALineBreakIsRefusedBeforeItStarts) {
  Fixture f;
  f.mode("ok");
  const fs::path odd = f.target / "a\nb.zip";
  fs::copy_file(f.archive, odd);
  auto report = extract(
      odd, Policy{.target = f.target, .mossbrook = f.program, .runs = f.runs, .in_place = true});
  ASSERT_FALSE(report.has_value());
  EXPECT_NE(report.error().describe().find("a line break in a path"), std::string::npos)
      << report.error().describe();
  EXPECT_FALSE(fs::exists(f.program.string() + ".args"));
}

}  // namespace mossbrook_test
}  // namespace jvr_extract
