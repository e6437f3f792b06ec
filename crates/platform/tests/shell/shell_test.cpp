/*
 * Checks how a file is handed to the desktop: the Exec line is taken from a desktop entry and
 * split into arguments, files that would run as programs are recognised, and a file is opened from
 * end to end. For that last part shell scripts play the desktop's tools, environment variables
 * point the search at temporary folders, and the started script reports its name through a FIFO
 * that the test reads. Shorter tests cover file addresses and captured runs.
 */
#include "jvr_platform/shell.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "jvr_test/answer_in_child.hpp"
#include "jvr_test/temp_dir.hpp"
#include "kiln_os/regular_file.hpp"

namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

// The path stays one argument, whatever spaces or dollar signs it holds. %f, %U and %F take it,
// %i, %c and %k vanish, and a line without a file code gets it at the end. There is no list when a
// quote is left open or when no program is left, as in a line of %i alone.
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

// The key must match whole, so Executable and ExecX are passed over, and spaces round the equals
// sign are dropped. Only the entry file's own escapes are undone here: \s becomes a space and a
// doubled backslash a single one. Quotes and field codes are left for exec_argv.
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

// One sign is enough. The mode decides for tool, the suffix for run.sh, which has no #! line, and
// the first bytes for noext. The ELF bytes are written as two literals because \x7f would
// otherwise take the E as one more hex digit.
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
    // The mode is set after the write, because the mode a file is created with is cut down by the
    // umask.
    jvr_test::write_file(p, c.body);
    ::chmod(p.c_str(), c.mode);
    EXPECT_EQ(jvr_platform::runs_as_program(p), c.runs) << c.name;
  }
  // A folder, even an executable one, a missing file, a FIFO and a device do not run; the FIFO
  // is not waited on.
  ASSERT_EQ(::mkfifo((dir / "fifo.sh").c_str(), 0755), 0);
  // Both odd files end in .sh, which is enough to make a regular file count as a program, so the
  // kind of file has to be looked at before its name.
  fs::create_symlink("/dev/zero", dir / "zero.sh");
  for (const char* name : {".", "missing", "fifo.sh", "zero.sh"})
    EXPECT_FALSE(jvr_platform::runs_as_program(dir / name)) << name;
}

// A stand-in program: a shell script of `body`.
void program(const fs::path& path, const std::string& body) {
  jvr_test::write_file(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
}

// The desktop's entry for the handler in the user's folder may be anything: a FIFO no one
// writes to, an endless device, a folder, a file of gigabytes. Opening a file passes it over
// for the system's entry without waiting on it or reading it whole, and tells it; the user's
// own real entry still wins.
TEST(Shell, WhatIsNoDesktopEntryInTheUsersFolderIsPassedOver) {
  jvr_test::TempDir dir;
  const fs::path bin = dir / "bin", said = dir / "said", file = dir / "notes.txt";
  fs::create_directories(bin);
  // The report goes through a FIFO because opening it to read blocks until the started program
  // opens it to write. A regular file could be read before the name was in it.
  ASSERT_EQ(::mkfifo(said.c_str(), 0600), 0);
  jvr_test::write_file(file, "notes");
  // The desktop's tools answer for a text file and its handler; whatever runs says its name.
  program(bin / "xdg-mime",
          R"(case "$2" in filetype) echo text/plain;; default) echo viewer.desktop;; esac)");
  // xdg-open is replaced as well, so that falling back on it shows up as a wrong name here and
  // does not reach the real desktop.
  for (const char* name : {"xdg-open", "system-viewer", "my-viewer"})
    program(bin / name, std::string("echo ") + name + " > '" + said.string() + "'");
  const fs::path system = dir / "system";
  fs::create_directories(system / "applications");
  jvr_test::write_file(system / "applications" / "viewer.desktop",
                       "[Desktop Entry]\nExec=" + (bin / "system-viewer").string() + " %f\n");
  // The scripts' folder comes first, so they hide installed tools of the same names.
  const std::string path = bin.string() + ":" + std::getenv("PATH");
  const jvr_test::ScopedEnv on_path("PATH", path.c_str());
  // The system's entry is found through XDG_DATA_DIRS and the user's through XDG_DATA_HOME, which
  // ranks higher. The name that comes back therefore tells which of the two entries was used.
  const jvr_test::ScopedEnv dirs("XDG_DATA_DIRS", system.c_str());
  enum class Planted : std::uint8_t { Fifo, Device, Folder, Huge, Entry };
  const struct {
    Planted what;
    const char* started;
    const char* says;  // how the refusal names it
  } cases[] = {
      {Planted::Fifo, "system-viewer", "a FIFO, not a file"},
      {Planted::Device, "system-viewer", "a device, not a file"},
      {Planted::Folder, "system-viewer", "a folder, not a file"},
      {Planted::Huge, "system-viewer", "larger than"},
      {Planted::Entry, "my-viewer", nullptr},
  };
  for (const auto& c : cases) {
    // Each case has a new home, so nothing planted for one is left for the next.
    jvr_test::TempDir home;
    const fs::path entry = home / "applications" / "viewer.desktop";
    SCOPED_TRACE(c.started + std::string(" ") + (c.says ? c.says : ""));
    fs::create_directories(entry.parent_path());
    if (c.what == Planted::Fifo) {
      ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
    }
    if (c.what == Planted::Device) fs::create_symlink("/dev/zero", entry);
    if (c.what == Planted::Folder) fs::create_directory(entry);
    if (c.what == Planted::Huge) {
      const int fd = ::open(entry.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(fd, 0);
      // This is 6 GiB, shifted as off_t because a 32-bit int would overflow. The file is one long
      // hole, so it has the size without the disk use.
      EXPECT_EQ(::ftruncate(fd, off_t{6} << 30), 0);
      ::close(fd);
    }
    if (c.what == Planted::Entry)
      jvr_test::write_file(entry,
                           "[Desktop Entry]\nExec=" + (bin / "my-viewer").string() + " %f\n");
    const jvr_test::ScopedEnv data_home("XDG_DATA_HOME", home.path().c_str());
    // The open runs in a child with a time limit, so one that blocks on the FIFO or reads the
    // device without end fails its own case and does not hang the run.
    const auto answer = jvr_test::answer_in_child([&] {
      if (!jvr_platform::Shell().open(file)) return std::string("not opened");
      // Waits for the started program to say its name.
      std::ifstream from(said);
      std::string out;
      std::getline(from, out);
      // The refusals are taken in the lambda that did the opening, after the name has come. The
      // name stays the first line and each refusal gets a line of its own.
      for (const auto& told : kiln_os::take_refusals())
        out += "\n" + told;
      return out;
    });
    if (!answer) {
      ADD_FAILURE() << "the file was not opened within the limit";
      continue;
    }
    // With no refusal there is no newline; find then gives npos and substr keeps the whole answer.
    EXPECT_EQ(answer->substr(0, answer->find('\n')), c.started);
    if (c.says) {
      // The newline and the entry's path tie the match to the start of a refusal about this very
      // entry.
      EXPECT_NE(answer->find("\n" + entry.string() + " could not be used (" + c.says),
                std::string::npos)
          << *answer;
    }
  }
}

// Escaping goes byte by byte, so an accented letter of two UTF-8 bytes becomes two escapes. A
// percent sign in a name must become %25, or it would be read back as the start of an escape.
TEST(Shell, FileAddressesEscapeEverythingButThePlainBytes) {
  EXPECT_EQ(jvr_platform::file_uri("/home/u/a b/100%.txt"), "file:///home/u/a%20b/100%25.txt");
  EXPECT_EQ(jvr_platform::file_uri("/tmp/\xc3\xa9t\xc3\xa9~_-.x"),
            "file:///tmp/%C3%A9t%C3%A9~_-.x");
}

// A program that ran and failed is still a result, here with status 3. The error is for one that
// could not be started, and carries the system's code.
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
