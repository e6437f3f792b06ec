// The packer run as the build runs it, on catalogs it must refuse.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "jvr_test/temp_dir.hpp"

namespace {

// A status of -1 means the packer gave no exit code: the pipe did not open, or the process ended
// by a signal.
struct Outcome {
  int status = -1;
  std::string output;
};

Outcome pack(const std::string& args) {
  // One shell word, whatever the build folder's path holds.
  std::string packer = "'";
  // A quote inside single quotes is written by closing them, adding an escaped quote and opening
  // them again.
  for (const char c : std::string_view(KILN_I18N_PACK))
    packer += c == '\'' ? std::string("'\\''") : std::string(1, c);
  // args stays unquoted so that the shell splits it into words. The packer reports on stderr,
  // which popen does not capture, hence the redirection.
  const std::string command = packer + "' " + args + " 2>&1";
  Outcome run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe) != nullptr)
    run.output += buf;
  const int raw = pclose(pipe);
  // pclose returns a wait status, not the exit code, so the code has to be extracted before it is
  // compared with 1.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

void write(const std::filesystem::path& p, const std::string& text) {
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the packer starts.
  std::ofstream(p, std::ios::binary) << text;
}

TEST(Packer, RefusesWhatTheProgramWouldSkip) {
  jvr_test::TempDir dir;
  const auto out = (dir.path() / "out.cpp").string();
  write(dir.path() / "good.tsv", "\tFile\tDatei\n");
  write(dir.path() / "bad.tsv", "\tFile\tDatei\n\t{a}\t{b}\n");
  // The byte E4 opens a three-byte UTF-8 sequence, but a plain "t" follows, so the file is not
  // valid UTF-8.
  write(dir.path() / "latin1.tsv", "\tFile\tD\xE4tei\n");
  struct Case {
    const char* name;
    std::string args;
    std::string says;
  } const cases[] = {
      {"bad row", "de=" + (dir.path() / "bad.tsv").string(),
       "line 2: placeholders differ from the source text"},
      {"not UTF-8", "de=" + (dir.path() / "latin1.tsv").string(), "not UTF-8"},
      {"reserved code", "en=" + (dir.path() / "good.tsv").string(), "en: not a catalog code"},
      {"missing file", "de=" + (dir.path() / "none.tsv").string(), "cannot be read"},
  };
  // The refused runs share one output path and come before the good run, because each asserts that
  // no output file exists.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = pack("--out " + out + " --namespace x " + c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  const Outcome ok =
      pack("--out " + out + " --namespace x de=" + (dir.path() / "good.tsv").string());
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
