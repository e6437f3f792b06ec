// The 7-Zip runner against the real 7zz and against stand-ins that record what they were given.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "jvr_extract/extract.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_extract {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kSevenZip = "/usr/bin/7zz";
const std::string kSevenHead("7z\xBC\xAF\x27\x1C\0\x04", 8);

void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  jvr_test::write_file(path, bytes);
}

// Returns the path so that the call can be used directly as the program of a Policy. Without the
// execute permission the script could not be started.
fs::path script(const fs::path& path, const std::string& body) {
  put(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// True for exit status 0. For a pipeline the shell reports the status of its last command, and a
// chain of && stops at the first that fails.
bool shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// Whether any process of the group (or the process) is still there once the killed ones
// have been reaped by whoever inherited them.
bool alive(pid_t id) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // Signal 0 is not delivered; it just asks whether the target exists. A negative id asks about a
  // whole process group. A process that has ended but is not reaped still counts as there, so the
  // loop goes on until ESRCH, for up to 60 seconds.
  while (::kill(id, 0) == 0 || errno != ESRCH) {
    if (std::chrono::steady_clock::now() > deadline) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Parsing stops at the line break that echo writes after the number. An empty file would throw, so
// the number must be in place before this is called.
pid_t read_pid(const fs::path& file) {
  return static_cast<pid_t>(std::stol(jvr_test::read_file(file)));
}

// Looks just for the name, not the content, so whoever makes the file should move it into place
// complete.
bool waits_for(const fs::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(SevenZipRunner, APasswordGoesToItsInputAndNeverOnItsCommandLine) {
  jvr_test::TempDir dir;
  jvr_test::write_file(dir / "a.7z", kSevenHead);
  // Records each argument on a line of its own, then reads its input to the end. cat returns only
  // at end of input, so the runner has to close its side even when there is no password to send.
  const fs::path program = script(dir / "record",
                                  "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                                  "cat > \"$0.input\"\n");
  struct Case {
    std::optional<std::string> password;
    std::string input;
    bool bare_p;
  };
  // With a password the input is that password and a line break. Without one the input is empty
  // and a bare -p is among the arguments.
  for (const Case& c : {Case{"s3cret pw", "s3cret pw\n", false}, Case{{}, "", true}}) {
    SCOPED_TRACE(c.password.value_or("(none)"));
    const fs::path target = dir / (c.password ? "with" : "without");
    fs::create_directory(target);
    auto report = extract(dir / "a.7z",
                          Policy{.target = target, .password = c.password, .seven_zip = program});
    ASSERT_TRUE(report.has_value()) << report.error().describe();
    EXPECT_EQ(jvr_test::read_file(dir / "record.input"), c.input);
    const std::string args = jvr_test::read_file(dir / "record.args");
    EXPECT_EQ(args.find("s3cret"), std::string::npos) << args;
    // The line breaks on both sides make this match -p as a whole argument, not the start of a
    // longer one that carries a password.
    EXPECT_EQ(args.find("\n-p\n") != std::string::npos, c.bare_p) << args;
  }
}

TEST(SevenZipRunner, TheRealProgramTakesThePasswordOnItsInput) {
  jvr_test::TempDir dir;
  put(dir / "in" / "a.txt", "hidden");
  // -mhe=on encrypts the list of names as well, so even listing the archive takes the password.
  ASSERT_TRUE(shell("cd '" + (dir / "in").string() + "' && " + kSevenZip +
                    " a -bd -mhe=on -pright ../e.7z a.txt >/dev/null"));
  for (const char* password : {"wrong", "right"}) {
    SCOPED_TRACE(password);
    const fs::path target = dir / password;
    fs::create_directory(target);
    auto report = extract(dir / "e.7z",
                          Policy{.target = target, .password = password, .seven_zip = kSevenZip});
    if (std::string(password) == "wrong") {
      ASSERT_FALSE(report.has_value());
      EXPECT_EQ(report.error().describe(), "wrong password");
      EXPECT_TRUE(fs::is_empty(target));
    } else {
      ASSERT_TRUE(report.has_value()) << report.error().describe();
      EXPECT_EQ(jvr_test::read_file(target / "a.txt"), "hidden");
    }
  }
}

TEST(SevenZipRunner, PastTheByteLimitItIsKilledAndLeavesNothing) {
  jvr_test::TempDir dir;
  // A gigabyte of zeros packs into a very small archive, so the size of the archive itself gives
  // no hint of what comes out.
  ASSERT_TRUE(shell("head -c 1073741824 /dev/zero | " + std::string(kSevenZip) +
                    " a -bd -mx=1 -si'zeros.bin' '" + (dir / "z.7z").string() + "' >/dev/null"));
  // exec replaces the shell without changing the process id, so the number written is that of 7zz
  // itself.
  const fs::path wrapper =
      script(dir / "7zz", "echo $$ > \"$0.pid\"\nexec " + std::string(kSevenZip) + " \"$@\"\n");
  const fs::path target = dir / "out";
  fs::create_directory(target);
  // The limit is 16777216 bytes, a 64th of what the archive holds, so the run passes it long
  // before it is done.
  auto report =
      extract(dir / "z.7z", Policy{.target = target, .seven_zip = wrapper, .max_bytes = 16 << 20});
  ASSERT_FALSE(report.has_value());
  const auto* too_big = report.error().get<Error::TooBig>();
  ASSERT_NE(too_big, nullptr) << report.error().describe();
  EXPECT_EQ(too_big->limit, 16u << 20);
  EXPECT_GT(too_big->size, 16u << 20);
  // The minus sign asks about the whole group, which works because the runner starts the program
  // as the leader of a group of its own.
  EXPECT_FALSE(alive(-read_pid(dir / "7zz.pid")));
  EXPECT_TRUE(fs::is_empty(target));
}

TEST(SevenZipRunner, PastTheEntryLimitItIsKilled) {
  jvr_test::TempDir dir;
  // Makes 20 files where 10 are allowed, then sleeps for ten minutes. The count must therefore be
  // watched while the program runs; a check after its end would come far too late. The file names
  // are relative, so they land in the folder the runner starts it in.
  const fs::path program = script(
      dir / "many", "i=0\nwhile [ $i -lt 20 ]; do : > f$i; i=$((i+1)); done\nexec sleep 600\n");
  jvr_test::write_file(dir / "a.7z", kSevenHead);
  const fs::path target = dir / "out";
  fs::create_directory(target);
  auto report =
      extract(dir / "a.7z", Policy{.target = target, .seven_zip = program, .max_entries = 10});
  ASSERT_FALSE(report.has_value());
  EXPECT_TRUE(report.error().is<Error::TooManyEntries>()) << report.error().describe();
  EXPECT_TRUE(fs::is_empty(target));
}

TEST(SevenZipRunner, TheStopFlagEndsItsWholeProcessGroup) {
  jvr_test::TempDir dir;
  jvr_test::write_file(dir / "a.7z", kSevenHead);
  // The id is written to another name and then moved, so slow.pid is complete from the moment it
  // can be seen. The sleep in the background is a second process of the same group: killing just
  // the shell would leave it running.
  const fs::path program = script(dir / "slow",
                                  "echo one > one.txt\necho $$ > \"$0.tmp\"\n"
                                  "mv \"$0.tmp\" \"$0.pid\"\nsleep 600 &\nwait\n");
  const fs::path target = dir / "out";
  fs::create_directory(target);
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // Once the program has written its file and its group it is surely running: then stop it.
  std::thread stopper([&] {
    EXPECT_TRUE(waits_for(dir / "slow.pid"));
    // Set even when the wait above ran out, so that extract on the main thread can still return
    // and the test fails instead of hanging.
    stop->store(true);
  });
  auto report = extract(dir / "a.7z", Policy{.target = target, .seven_zip = program, .stop = stop});
  stopper.join();
  ASSERT_FALSE(report.has_value());
  EXPECT_TRUE(report.error().is<Error::Stopped>()) << report.error().describe();
  EXPECT_FALSE(alive(-read_pid(dir / "slow.pid")));
  EXPECT_TRUE(fs::is_empty(target));
}

TEST(SevenZipRunner, AZipThatTheReaderCannotDecodeGoesTo7Zip) {
  jvr_test::TempDir dir;
  put(dir / "in" / "text.txt", std::string(50000, 'd'));
  // Deflate64 is a method that the ZIP reader does not decode, so a correct text.txt can only have
  // come from 7-Zip.
  ASSERT_TRUE(shell("cd '" + (dir / "in").string() + "' && " + kSevenZip +
                    " a -bd -tzip -mm=Deflate64 ../d64.zip text.txt >/dev/null"));
  const fs::path target = dir / "out";
  fs::create_directory(target);
  auto report = extract(dir / "d64.zip", Policy{.target = target, .seven_zip = kSevenZip});
  ASSERT_TRUE(report.has_value()) << report.error().describe();
  EXPECT_EQ(report->files, 1u);
  EXPECT_EQ(jvr_test::read_file(target / "text.txt"), std::string(50000, 'd'));
}

TEST(SevenZipRunner, ALinkedFolderLeadsNothingOutside) {
  jvr_test::TempDir dir;
  const fs::path outside = dir / "outside";
  fs::create_directories(outside);
  fs::create_directories(dir / "links");
  fs::create_symlink(outside, dir / "links" / "d");
  put(dir / "real" / "d" / "f", "through");
  const fs::path archive = dir / "ld.7z";
  // Packs in two steps, because no real folder can hold both: first "d" as a link to the outside,
  // then d/f from a folder where "d" is real. Unpacked by plain names, f would be written through
  // the link.
  ASSERT_TRUE(shell("cd '" + (dir / "links").string() + "' && " + kSevenZip + " a -bd -snl '" +
                    archive.string() + "' d >/dev/null && cd '" + (dir / "real").string() +
                    "' && " + kSevenZip + " a -bd '" + archive.string() + "' d/f >/dev/null"));
  const fs::path target = dir / "out";
  fs::create_directory(target);
  auto report = extract(archive, Policy{.target = target, .seven_zip = kSevenZip});
  // This must hold whether the extraction succeeds or fails.
  EXPECT_FALSE(fs::exists(outside / "f"));
  // Either outcome is accepted, since 7-Zip may refuse such an archive itself. If it succeeds, the
  // link must not be placed and something must be reported as left out.
  if (report) {
    EXPECT_FALSE(fs::is_symlink(target / "d"));
    EXPECT_FALSE(report->skipped.empty());
  }
}

TEST(SevenZipRunner, ASplitSetEndingEarlyLacksTheVolumeAfterItsLast) {
  jvr_test::TempDir dir;
  // The bytes look random but are the same in every run.
  std::string random(300000, '\0');
  for (std::size_t i = 0; i < random.size(); ++i)
    random[i] = static_cast<char>((i * 2654435761u) >> 13);
  put(dir / "in" / "r.bin", random);
  // -mx=0 stores the data without packing it, so 300000 bytes in volumes of 102400 make three.
  // Removing the third leaves a set that ends early with no gap between the remaining ones, and
  // the missing number has to come from the last volume present: 2 + 1.
  ASSERT_TRUE(shell("cd '" + (dir / "in").string() + "' && " + kSevenZip +
                    " a -bd -mx=0 -v100k ../s.7z r.bin >/dev/null && rm ../s.7z.003"));
  const fs::path target = dir / "out";
  fs::create_directory(target);
  auto report = extract(dir / "s.7z.001", Policy{.target = target, .seven_zip = kSevenZip});
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error().describe(), "volume 3 is missing");
  EXPECT_TRUE(fs::is_empty(target));
}

// 7-Zip's error output quotes the archive's path and the names of the entries it failed on:
// what went wrong is told by its own words around them, whatever the names say.
TEST(SevenZipRunner, TheFailureIsToldByWhat7ZipSaysNotByTheNamesItQuotes) {
  enum class Damage { CutShort, DataChanged };
  struct Case {
    const char* archive;
    const char* entry;
    Damage damage;
    const char* told;  // the start of the error's description
  };
  // Each name contains words that belong to another failure. An archive called "encrypted.7z" that
  // is cut short must not be told as a password error, nor a damaged entry called "wrong
  // password.txt".
  const Case cases[] = {
      {"encrypted.7z", "notes.txt", Damage::CutShort, "volume"},
      {"missing volume.7z", "wrong password.txt", Damage::DataChanged, "damaged"},
      {"plain.7z", "encrypted notes.txt", Damage::DataChanged, "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + " holding " + c.entry);
    jvr_test::TempDir dir;
    std::string text;
    for (int i = 0; i < 200; ++i)
      text += "line " + std::to_string(i) + " of a text that packs well\n";
    put(dir / "in" / c.entry, text);
    ASSERT_TRUE(shell("cd '" + (dir / "in").string() + "' && " + kSevenZip + " a -bd '../" +
                      c.archive + "' '" + c.entry + "' >/dev/null"));
    std::string bytes = jvr_test::read_file(dir / c.archive);
    if (c.damage == Damage::CutShort) {
      // A 7z archive keeps its list of entries at the end, so the first 100 bytes alone look like
      // a set whose later part is missing.
      bytes.resize(100);
    } else {
      // Byte 40 lies behind the 32 bytes of the start header, in the packed data, so the list
      // stays readable and the data fails its check. Turning over all bits makes sure that the
      // byte really changes.
      bytes[40] = static_cast<char>(bytes[40] ^ 0xFF);
    }
    put(dir / c.archive, bytes);
    const fs::path target = dir / "out";
    fs::create_directory(target);
    auto report = extract(dir / c.archive, Policy{.target = target, .seven_zip = kSevenZip});
    ASSERT_FALSE(report.has_value());
    EXPECT_TRUE(report.error().describe().starts_with(c.told)) << report.error().describe();
    EXPECT_TRUE(fs::is_empty(target));
  }
}

// The real 7zz behind a wrapper that tells its process id and, while it extracts, drops two
// files of another process into the folder it writes to.
fs::path planting_7zip(const fs::path& dir) {
  // Plants its files just when the first argument is x, the command that extracts; other calls,
  // such as listing, go straight to 7zz. The relative paths put them into the folder the runner
  // starts it in.
  return script(dir / "7zz",
                "if [ \"$1\" = x ]; then echo $$ > \"$0.pid\"; echo planted > planted-a.txt;\n"
                "  mkdir -p planted && echo planted > planted/b.txt; fi\n"
                "exec " +
                    std::string(kSevenZip) + " \"$@\"\n");
}

TEST(SevenZipRunner, OnlyTheEntriesTheArchiveListsArePlacedAndCounted) {
  jvr_test::TempDir dir;
  for (int i = 0; i < 8; ++i)
    put(dir / "in" / ("f" + std::to_string(i) + ".txt"), "file " + std::to_string(i));
  put(dir / "in" / "one.txt", "one");
  put(dir / "in" / "sub" / "deep.txt", "deep");
  const std::string in = "cd '" + (dir / "in").string() + "' && ";
  ASSERT_TRUE(shell(in + kSevenZip + " a -bd ../eight.7z f0.txt f1.txt f2.txt f3.txt f4.txt " +
                    "f5.txt f6.txt f7.txt >/dev/null"));
  ASSERT_TRUE(shell(in + kSevenZip + " a -bd ../one.7z one.txt >/dev/null"));
  // The archive holds "sub" as its single item at the top, so the result is placed without a
  // folder around it.
  ASSERT_TRUE(shell(in + kSevenZip + " a -bd -tzip -mm=Deflate64 ../d64.zip sub >/dev/null"));
  // Random data does not pack, so zip has to split the archive at 64k.
  ASSERT_TRUE(shell(in + "head -c 200000 /dev/urandom > big.bin && zip -q -s 64k ../span.zip " +
                    "one.txt sub/deep.txt f0.txt big.bin"));
  struct Case {
    const char* archive;  // every route through 7-Zip: 7z, a ZIP the reader leaves, a split set
    std::uint64_t files;
    std::set<std::string> top;  // the target's items afterwards
  };
  // Several items go into a folder named after the archive, a single one is placed as it is.
  // Planted files that slipped through would show in both columns: one.7z would give 3 files in a
  // folder "one" instead of one.txt.
  const Case cases[] = {
      {"eight.7z", 8, {"eight"}},
      {"one.7z", 1, {"one.txt"}},
      {"d64.zip", 1, {"sub"}},
      {"span.zip", 4, {"span"}},
  };
  const fs::path program = planting_7zip(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    const fs::path target = dir / ("out-" + std::string(c.archive));
    fs::create_directory(target);
    auto report = extract(dir / c.archive, Policy{.target = target, .seven_zip = program});
    ASSERT_TRUE(report.has_value()) << report.error().describe();
    EXPECT_EQ(report->files, c.files);
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(target))
      top.insert(entry.path().filename().string());
    EXPECT_EQ(top, c.top);
    // Looks at folders as well as files at every depth, because planted/b.txt shows the word only
    // in its folder's name.
    for (auto it = fs::recursive_directory_iterator(target);
         it != fs::recursive_directory_iterator(); ++it) {
      EXPECT_EQ(it->path().filename().string().find("planted"), std::string::npos) << it->path();
    }
  }
}

// Whether the process runs yet: gone, or ended and waiting to be reaped, is not running.
bool running(pid_t pid) {
  std::string stat;
  try {
    stat = jvr_test::read_file("/proc/" + std::to_string(pid) + "/stat");
  } catch (...) {
    return false;
  }
  // The second field of the line is the program's name in brackets, which may itself contain
  // brackets or spaces, so the last closing one is taken. The state letter stands two characters
  // on: in "12 (7zz) S" it is the S.
  const auto close = stat.rfind(')');
  return !stat.empty() && close != std::string::npos && close + 2 < stat.size() &&
         stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// What of the target is hidden: staging folders, and the files left of any.
std::vector<std::string> hidden(const fs::path& target) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(target)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) names.push_back(name);
  }
  return names;
}

TEST(SevenZipRunner, KilledWhile7ZipExtractsNoRunNorItsOutputOutlivesTheProcess) {
  jvr_test::TempDir dir;
  // 808 files of 131072 bytes are about 101 MiB, random and stored unpacked, which gives the test
  // time to catch 7-Zip in the middle of writing.
  ASSERT_TRUE(
      shell("mkdir -p '" + (dir / "in").string() + "' && cd '" + (dir / "in").string() +
            "' && for i in $(seq 1 808); do head -c 131072 /dev/urandom > f$i.bin; done && " +
            kSevenZip + " a -bd -mx=0 ../many.7z . >/dev/null"));
  const fs::path wrapper = script(dir / "7zz", "[ \"$1\" = x ] && echo $$ > \"$0.pid\"\nexec " +
                                                   std::string(kSevenZip) + " \"$@\"\n");
  const fs::path target = dir / "out";
  fs::create_directory(target);
  // Killed once 7-Zip has begun to write; a run that ended first is undone and tried again.
  bool killed = false;
  for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
    // The file of an earlier attempt would make this one look started before it is.
    fs::remove(dir / "7zz.pid");
    // The kill has to strike a process that is itself inside extract, while the test lives on to
    // look at what remains.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips destructors and exit handlers, so the child does not delete the temporary folder
    // that the parent still uses.
    if (child == 0) {
      ::_exit(extract(dir / "many.7z", Policy{.target = target, .seven_zip = wrapper}) ? 0 : 1);
    }
    int status = 0;
    while (!killed) {
      // The id alone shows just that 7-Zip was started. The hidden folder and a .bin file in it
      // show that output is being written, which is the moment wanted.
      if (fs::exists(dir / "7zz.pid") && !hidden(target).empty()) {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(target, ec)) {
          if (entry.path().extension() == ".bin") {
            killed = ::kill(child, SIGKILL) == 0;
            break;
          }
        }
      }
      // Also reaps a child that ended by itself, which ends this attempt. If it reaps the killed
      // child, the wait below finds none and status keeps its value.
      if (::waitpid(child, &status, WNOHANG) == child) break;
      std::this_thread::sleep_for(1ms);
    }
    if (killed) ::waitpid(child, &status, 0);
    // kill also succeeds on a child that has ended but is not yet reaped, so the status decides
    // whether the signal really ended it.
    killed = killed && WIFSIGNALED(status);
    if (!killed) {
      for (const auto& entry : fs::directory_iterator(target))
        fs::remove_all(entry.path());
    }
  }
  ASSERT_TRUE(killed) << "every run ended before it could be killed";
  const pid_t seven = read_pid(dir / "7zz.pid");
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // Counts folders only, because a hidden file, the record of the run, is meant to remain.
  const auto staged = [&] {
    std::vector<std::string> folders;
    for (const std::string& name : hidden(target))
      if (fs::is_directory(target / name)) folders.push_back(name);
    return folders;
  };
  // The killed process could clean up nothing itself, so ending 7-Zip and clearing its folder
  // happen after its death and are given up to 60 seconds.
  while ((running(seven) || !staged().empty()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(running(seven)) << "7-Zip outlived the process that started it";
  EXPECT_TRUE(staged().empty()) << "its output is still in the target";
  // Nothing but the hidden record that names the archive for the next start.
  const auto runs = cut_off_runs(target);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].archive, dir / "many.7z");
  // The target is expected to be empty only after cut_off_runs has told of the run, so this check
  // must stay behind that call.
  EXPECT_TRUE(fs::is_empty(target));
}

TEST(SevenZipRunner, FoundInTheAbsoluteFoldersOfPath) {
  jvr_test::TempDir dir;
  script(dir / "a" / "7z", "exit 0\n");
  script(dir / "b" / "7zz", "exit 0\n");
  // Has a name that is looked for but no execute permission, so it must be passed over.
  put(dir / "c" / "7za", "not runnable");
  const std::string a = (dir / "a").string();
  const std::string b = (dir / "b").string();
  const std::string c = (dir / "c").string();
  // The order of the folders decides, not the name of the program: 7z in the first is taken before
  // 7zz in the second.
  EXPECT_EQ(external::find_7zip(a + ":" + b), dir / "a" / "7z");
  // The relative folder is skipped, and so is c with its file that cannot be run, which leaves b.
  EXPECT_EQ(external::find_7zip("relative:" + c + ":" + b), dir / "b" / "7zz");
  EXPECT_EQ(external::find_7zip(c), std::nullopt);
  // An empty list finds nothing; it does not stand for the current folder.
  EXPECT_EQ(external::find_7zip(""), std::nullopt);
}

}  // namespace
}  // namespace jvr_extract
