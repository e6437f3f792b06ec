#include "jvr_platform/shell.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "jvr_test/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

TEST(Shell, ExecLinesBecomeArgumentListsWithTheFileFilledIn) {
  const fs::path file = "/home/u/Downloads/a b$c.txt";
  const struct {
    const char* exec;
    std::optional<Argv> argv;
  } cases[] = {
      {"viewer %f", Argv{"viewer", file.string()}},
      {"viewer --new %U", Argv{"viewer", "--new", file.string()}},
      {"viewer", Argv{"viewer", file.string()}},
      {"viewer %i %c %k %F", Argv{"viewer", file.string()}},
      {"viewer --file=%f", Argv{"viewer", "--file=" + file.string()}},
      {"viewer 100%% %f", Argv{"viewer", "100%", file.string()}},
      // Quoted words are taken as they are: a field code in them is no field code.
      {R"("/opt/my app/run" "%f" %f)", Argv{"/opt/my app/run", "%f", file.string()}},
      {R"(sh -c "echo \"\$1\" > out" x %f)",
       Argv{"sh", "-c", R"(echo "$1" > out)", "x", file.string()}},
      {R"(viewer "unclosed %f)", std::nullopt},
      {"", std::nullopt},
      {"  %i ", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(jvr_platform::exec_argv(c.exec, file), c.argv) << c.exec;
}

TEST(Shell, TheExecKeyComesFromTheMainGroupWithItsEscapesUndone) {
  const struct {
    const char* entry;
    std::optional<std::string> exec;
  } cases[] = {
      {"[Desktop Entry]\nName=Rec\nExec=rec %f\n", "rec %f"},
      {"[Desktop Entry]\nExec = rec\\s--x\\\\y %f\n", "rec --x\\y %f"},
      {"[Desktop Action new]\nExec=other\n[Desktop Entry]\nExecutable=no\nExec=rec\n", "rec"},
      {"[Desktop Entry]\nExecX=rec\n", std::nullopt},
      {"Exec=outside\n[Desktop Entry]\nName=x\n", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(jvr_platform::desktop_exec(c.entry), c.exec) << c.entry;
}

TEST(Shell, FilesThatWouldRunAsProgramsAreKnown) {
  jvr_test::TempDir dir;
  const struct {
    const char* name;
    const char* body;
    mode_t mode;
    bool runs;
  } cases[] = {
      {"notes.txt", "plain text", 0644, false},
      {"photo.jpg", "\xff\xd8\xff\xe0", 0644, false},
      {"tool", "anything", 0755, true},
      {"owner-only.dat", "x", 0744, true},
      {"launcher.desktop", "[Desktop Entry]\n", 0644, true},
      {"run.sh", "echo hi\n", 0644, true},
      {"noext", "#!/bin/sh\necho hi\n", 0644, true},
      {"binary",
       "\x7f"
       "ELF\x02\x01",
       0644, true},
      {"Setup.EXE", "MZ", 0644, true},
  };
  for (const auto& c : cases) {
    const fs::path p = dir / c.name;
    jvr_test::write_file(p, c.body);
    ::chmod(p.c_str(), c.mode);
    EXPECT_EQ(jvr_platform::runs_as_program(p), c.runs) << c.name;
  }
  // A folder, even an executable one, and a missing file do not run.
  EXPECT_FALSE(jvr_platform::runs_as_program(dir.path()));
  EXPECT_FALSE(jvr_platform::runs_as_program(dir / "missing"));
}

TEST(Shell, FileAddressesEscapeEverythingButThePlainBytes) {
  EXPECT_EQ(jvr_platform::file_uri("/home/u/a b/100%.txt"), "file:///home/u/a%20b/100%25.txt");
  EXPECT_EQ(jvr_platform::file_uri("/tmp/\xc3\xa9t\xc3\xa9~_-.x"),
            "file:///tmp/%C3%A9t%C3%A9~_-.x");
}

TEST(Shell, ACapturedRunKeepsBothOutputsAndTheStatus) {
  const auto ran = jvr_platform::run_captured({"sh", "-c", "echo out; echo err >&2; exit 3"});
  ASSERT_TRUE(ran.has_value());
  EXPECT_EQ(ran->status, 3);
  EXPECT_EQ(ran->out, "out\n");
  EXPECT_EQ(ran->err, "err\n");
  const auto missing = jvr_platform::run_captured({"no-such-program-anywhere"});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().os_code(), ENOENT);
}

}  // namespace
