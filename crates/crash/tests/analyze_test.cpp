// The analysis built from a processor's result, the reason texts that count as requested, and
// the symbol store.
#include <gtest/gtest.h>

#include <fstream>

#include "jvr_crash/analyze/state.hpp"
#include "jvr_crash/symbols/store.hpp"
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

}  // namespace
}  // namespace jvr_crash::analyze
