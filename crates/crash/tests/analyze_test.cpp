// The analysis built from a processor's result, the reason texts that count as requested, and
// the symbol store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <tuple>

#include "jvr_crash/analyze/state.hpp"
#include "jvr_crash/symbols/store.hpp"
#include "jvr_crash/symbols/sym_file.hpp"
#include "jvr_test/answer_in_child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_crash::analyze {
namespace {

TEST(Analyze, FromStateKeepsTheProcessorsOrderAndPlacesFramesInTheirModules) {
  ProcessState state;
  state.modules = {
      {"/opt/jvr/skerrydownloadmanager-window", "1.0.0.0", "/opt/jvr/x.debug", "ABC0", 0x400000,
       0x10000},
      {"/lib/x86_64-linux-gnu/libc.so.6", std::nullopt, std::nullopt, std::nullopt, 0x7f0000000000,
       0x200000},
      {"C:\\Zeta\\Zeta.dll", std::nullopt, std::nullopt, std::nullopt, 0x10000000, 0x1000}};
  state.threads = {
      {7,
       "main",
       {
           // A real frame with two inline frames in it.
           {0x401234,
            0,
            {"App::tick", "tick.cpp", 40},
            {{"inner", "a.hpp", 3}, {"outer", std::nullopt, std::nullopt}}},
           {0x7f0000001000, 1, {}, {}},
           {0xdead, std::nullopt, {}, {}},  // no module covers it
       }},
      {8, "", {{0x10000010, 2, {}, {}}, {0x7f0000002000, 1, {}, {}}}},
  };
  state.system = {"linux", "6.1", "amd64", "GenuineIntel", 4};
  state.exception = Exception{"simulated exception 0x0cca11ed", 0x401234};
  state.requesting = 0;

  const Analysis a = from_state(state);
  ASSERT_EQ(a.threads.size(), 2u);
  const std::string window = "skerrydownloadmanager-window";
  const std::vector<Frame> main{
      {"inner", "a.hpp", 3, window, 0x1234},
      {"outer", std::nullopt, std::nullopt, window, 0x1234},
      {"App::tick", "tick.cpp", 40, window, 0x1234},
      {std::nullopt, std::nullopt, std::nullopt, "libc.so.6", 0x1000},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0xdead},
  };
  EXPECT_EQ(a.threads[0], (Thread{7, "main", main}));
  EXPECT_EQ(a.threads[1].name, std::nullopt);
  EXPECT_EQ(a.threads[1].frames[0].module, "Zeta.dll");
  // Each module once, by byte value: upper case first.
  EXPECT_EQ(a.no_symbols, (std::vector<std::string>{"Zeta.dll", "libc.so.6"}));
  EXPECT_EQ(a.modules[0], (ModuleInfo{window, "1.0.0.0", "x.debug", "ABC0", 0x400000, 0x10000}));
  EXPECT_EQ(a.modules[2].name, "Zeta.dll");
  EXPECT_EQ(a.reason, "simulated exception 0x0cca11ed");
  EXPECT_EQ(a.crash_address, 0x401234u);
  EXPECT_TRUE(a.requested);
  EXPECT_EQ(a.requesting_thread, 7u);
  EXPECT_EQ(a.os, "linux");
  EXPECT_EQ(a.cpu, "amd64");
  EXPECT_EQ(a.cpu_count, 4u);

  // No exception, and a requesting position past the list.
  state.exception.reset();
  state.requesting = 2;
  const Analysis quiet = from_state(state);
  EXPECT_EQ(quiet.reason, std::nullopt);
  EXPECT_EQ(quiet.crash_address, std::nullopt);
  EXPECT_FALSE(quiet.requested);
  EXPECT_EQ(quiet.requesting_thread, std::nullopt);
}

TEST(Analyze, ReasonsAndFileNames) {
  const std::pair<const char*, bool> reasons[] = {
      {"simulated exception 0x0cca11ed", true},
      {"EXCEPTION 0X0CCA11ED", true},
      {"Simulated", true},
      {"SIGUSR2", true},
      {"SIGSEGV /SEGV_MAPERR", false},
      {"SIGABRT", false},
  };
  for (const auto& [reason, requested] : reasons)
    EXPECT_EQ(is_requested(reason), requested) << reason;
  const std::pair<const char*, const char*> names[] = {
      {"C:\\Program Files\\App\\lib.dll", "lib.dll"},
      {"a/b\\c", "c"},
      {"name", "name"},
      {"dir\\", ""},
  };
  for (const auto& [path, name] : names)
    EXPECT_EQ(file_name(path), name) << path;
}

TEST(Symbols, TheStoreCountsLowerCaseSymFilesThreeFoldersDown) {
  namespace fs = std::filesystem;
  jvr_test::TempDir data;
  const fs::path store = symbols::store(data.path(), "1.0.10");
  EXPECT_EQ(store, data.path() / "symbols" / "1.0.10");
  EXPECT_FALSE(symbols::have(data.path(), "1.0.10"));  // no store at all
  const auto put = [](const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "MODULE Linux x86_64 0 x\n";
  };
  put(store / "x.SYM");
  EXPECT_FALSE(symbols::have(data.path(), "1.0.10"));
  put(store / "a" / "b" / "c" / "d" / "deep.sym");
  EXPECT_FALSE(symbols::have(data.path(), "1.0.10"));
  put(store / "skerrydownloadmanager-window" / "ABC0" / "skerrydownloadmanager-window.sym");
  EXPECT_TRUE(symbols::have(data.path(), "1.0.10"));
  EXPECT_EQ(symbols::fetch(store, "1.0.10", nullptr).error(), "this build publishes no symbols");
}

// tick() at 0x1000 inlines parse() (called from tick.cpp:20) over 0x1010..0x1040, and parse()
// inlines digit() (called from parse.hpp:7) over 0x1020..0x1030 and again at 0x1038.
TEST(Symbols, InlinedCallsComeInnermostFirstEachAtTheCallOfTheOneInsideIt) {
  jvr_test::TempDir dir;
  const auto file = dir.path() / "app.sym";
  std::ofstream(file) << "MODULE Linux x86_64 ABC0 app\n"
                         "FILE 0 tick.cpp\n"
                         "FILE 1 parse.hpp\n"
                         "FILE 2 digit.hpp\n"
                         "INLINE_ORIGIN 0 parse()\n"
                         "INLINE_ORIGIN 1 1 digit()\n"  // the older form, with a file
                         "FUNC 1000 100 0 tick()\n"
                         "INLINE 0 20 0 0 1010 30\n"
                         "INLINE 1 7 1 1 1020 10 1038 4\n"
                         "INLINE 1 bad\n"
                         "1000 10 11 0\n"
                         "1010 10 5 1\n"
                         "1020 20 2 2\n"
                         "PUBLIC 2000 0 helper\n";
  const auto sym = symbols::SymFile::read(file);
  ASSERT_TRUE(sym);
  using I = std::vector<InlineFrame>;
  const std::tuple<std::uint64_t, Named, I> cases[] = {
      {0x1004, {"tick()", "tick.cpp", 11}, {}},
      {0x1014, {"tick()", "tick.cpp", 20}, {{"parse()", "parse.hpp", 5}}},
      {0x1024,
       {"tick()", "tick.cpp", 20},
       {{"digit()", "digit.hpp", 2}, {"parse()", "parse.hpp", 7}}},
      // A second range of the same inlined call, its line from the function's line record.
      {0x1039,
       {"tick()", "tick.cpp", 20},
       {{"digit()", "digit.hpp", 2}, {"parse()", "parse.hpp", 7}}},
      {0x1034, {"tick()", "tick.cpp", 20}, {{"parse()", "digit.hpp", 2}}},
      // Past the inlined calls and the line records: the function alone.
      {0x1080, {"tick()", std::nullopt, std::nullopt}, {}},
      {0x2345, {"helper", std::nullopt, std::nullopt}, {}},
      {0x0800, {}, {}},
  };
  for (const auto& [offset, named, inlines] : cases) {
    SCOPED_TRACE(offset);
    const symbols::Lookup got = sym->look_up(offset);
    EXPECT_EQ(got.named.function, named.function);
    EXPECT_EQ(got.named.file, named.file);
    EXPECT_EQ(got.named.line, named.line);
    ASSERT_EQ(got.inlines.size(), inlines.size());
    for (std::size_t i = 0; i < inlines.size(); ++i) {
      EXPECT_EQ(got.inlines[i].function, inlines[i].function);
      EXPECT_EQ(got.inlines[i].file, inlines[i].file);
      EXPECT_EQ(got.inlines[i].line, inlines[i].line);
    }
  }
}

// A sparse file: its size without a byte written, read back as zeros.
void sparse(const std::filesystem::path& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

// What stands in the store in the place of a symbol file (a FIFO no one writes to, an endless
// device, a folder, a file of gigabytes, a line without end, a file of something else) is
// passed over without waiting on it or reading it whole, and said; the next folder's file
// names the frames. A missing file is only missing.
TEST(Symbols, WhatIsNoSymbolFileInTheStoreIsPassedOverAndSaid) {
  namespace fs = std::filesystem;
  jvr_test::TempDir dir;
  const fs::path in_store = fs::path("app") / "ABC0" / "app.sym";
  const fs::path second = dir / "second" / in_store;
  fs::create_directories(second.parent_path());
  std::ofstream(second) << "MODULE Linux x86_64 ABC0 app\nFUNC 1000 10 0 tick()\n";
  enum class Planted : std::uint8_t { Nothing, Fifo, Device, Folder, Huge, Endless, Text, Real };
  const struct {
    Planted what;
    const char* answer;  // the name at 0x1004, then what was not read
  } cases[] = {
      {Planted::Nothing, "tick()"},
      {Planted::Fifo, "tick()|app/ABC0/app.sym (a FIFO, not a file)"},
      {Planted::Device, "tick()|app/ABC0/app.sym (a device, not a file)"},
      {Planted::Folder, "tick()|app/ABC0/app.sym (a folder, not a file)"},
      {Planted::Huge, "tick()|app/ABC0/app.sym (larger than 1024 MiB)"},
      {Planted::Endless, "tick()|app/ABC0/app.sym (a line longer than 1 MiB)"},
      {Planted::Text, "tick()|app/ABC0/app.sym (no symbol file: it does not begin with MODULE)"},
      // Read in blocks: the record after many blocks of others, its line across two of them.
      {Planted::Real, "tock()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    jvr_test::TempDir first;
    const fs::path planted = first.path() / in_store;
    fs::create_directories(planted.parent_path());
    switch (c.what) {
      case Planted::Nothing:
        break;
      case Planted::Fifo:
        ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
        break;
      case Planted::Device:
        fs::create_symlink("/dev/zero", planted);
        break;
      case Planted::Folder:
        fs::create_directory(planted);
        break;
      case Planted::Huge:
        ASSERT_NO_FATAL_FAILURE(sparse(planted, off_t{6} << 30));
        break;
      case Planted::Endless:
        ASSERT_NO_FATAL_FAILURE(sparse(planted, off_t{64} << 20));
        break;
      case Planted::Text:
        std::ofstream(planted) << "FUNC 1000 10 0 not_this()\n";
        break;
      case Planted::Real: {
        std::ofstream out(planted);
        out << "MODULE Linux x86_64 ABC0 app\n";
        for (int i = 0; i < 100'000; ++i)
          out << "PUBLIC " << std::hex << 0x100000 + i << " 0 filler_" << std::dec << i << "\n";
        out << "FUNC 1000 10 0 tock()\n";
        break;
      }
    }
    const auto answer = jvr_test::answer_in_child([&] {
      const symbols::Found found = symbols::find({first.path(), dir / "second"}, "app", "ABC0");
      std::string out =
          found.sym ? found.sym->look_up(0x1004).named.function.value_or("?") : std::string("none");
      for (const std::string& unread : found.unread)
        out += "|" + unread;
      return out;
    });
    if (!answer) {
      ADD_FAILURE() << "the store was not read within the limit";
      continue;
    }
    EXPECT_EQ(*answer, c.answer);
  }
}

}  // namespace
}  // namespace jvr_crash::analyze
