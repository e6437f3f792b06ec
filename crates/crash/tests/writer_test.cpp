// The minidump writer against a forked child of known threads, checked with ptrace and /proc.
#include "jvr_crash/dump/writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "dump_view.hpp"
#include "jvr_crash/analyze/analyze.hpp"
#include "jvr_crash/analyze/minidump.hpp"
#include "jvr_test/answer_in_child.hpp"
#include "jvr_test/nm_symbols.hpp"
#include "jvr_test/temp_dir.hpp"

// Calls fn(arg) from a frame without unwind tables or a frame pointer. Its frame holds a decoy
// below the return address into its caller: an address inside it that follows no call.
extern "C" void jvr_untabled_call(void (*fn)(void*), void* arg);
asm(R"(
  .text
  .globl jvr_untabled_call
  .type jvr_untabled_call, @function
jvr_untabled_call:
  push %rbp
  xor %ebp, %ebp
  lea .Ljvr_decoy(%rip), %r11
  push %r11
  push $0
  mov %rdi, %rax
  mov %rsi, %rdi
  call *%rax
  add $16, %rsp
  pop %rbp
  ret
  .fill 8, 1, 0x90
.Ljvr_decoy:
  ret
  .size jvr_untabled_call, .-jvr_untabled_call
)");

namespace jvr_crash::dump {
namespace {

namespace fs = std::filesystem;
using dump_test::View;

struct Waiter {
  int fd;
  const char* name;
};

void wait_named(void* arg) {
  const auto* w = static_cast<const Waiter*>(arg);
  ::pthread_setname_np(::pthread_self(), w->name);
  char c;
  while (::read(w->fd, &c, 1) < 0) {
  }
}

// A child with its main thread and two named threads, each blocked reading a pipe that never
// brings anything, "worker-b" through a frame only a stack scan gets past; it says it is ready
// on `ready`.
[[noreturn]] void three_threads(int ready) {
  int never[2];
  if (::pipe(never) != 0) ::_exit(1);
  Waiter wa{never[0], "worker-a"};
  Waiter wb{never[0], "worker-b"};
  std::thread a(wait_named, &wa);
  std::thread b([&wb] {
    jvr_untabled_call(wait_named, &wb);
    asm volatile("" ::: "memory");  // a call, never a jump, so that this frame stays
  });
  // Both names are set once /proc shows them.
  for (const char* name : {"worker-a", "worker-b"}) {
    for (;;) {
      bool found = false;
      for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        std::getline(comm, line);
        found = found || line == name;
      }
      if (found) break;
      std::this_thread::yield();
    }
  }
  if (::write(ready, "r", 1) != 1) ::_exit(1);
  char c;
  while (::read(never[0], &c, 1) < 0) {
  }
  ::_exit(0);
}

// Reads the clock for ever, which keeps it in the vDSO most of the time.
[[noreturn, gnu::noinline]] void read_the_clock(int ready) {
  if (::write(ready, "r", 1) != 1) ::_exit(1);
  for (;;) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    asm volatile("" : : "r"(now.tv_nsec) : "memory");
  }
}

struct Child {
  pid_t pid = -1;
  // `body` says it is ready on the file it is given; a child that blocks is dumped only once
  // every thread is blocked.
  explicit Child(void (*body)(int) = three_threads, bool blocks = true) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      body(ready[1]);
      ::_exit(1);
    }
    ::close(ready[1]);
    char c;
    if (::read(ready[0], &c, 1) != 1) pid = -1;
    ::close(ready[0]);
    if (pid > 0 && blocks) wait_all_blocked();
  }
  // Every thread inside its read (system call 0), so that its registers hold still.
  void wait_all_blocked() const {
    for (bool all = false; !all;) {
      all = true;
      for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream syscall(task.path() / "syscall");
        std::string number;
        syscall >> number;
        all = all && number == "0";
      }
      if (!all) std::this_thread::yield();
    }
  }
  ~Child() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

user_regs_struct regs_now(pid_t tid) {
  user_regs_struct regs{};
  EXPECT_EQ(::ptrace(PTRACE_SEIZE, tid, nullptr, nullptr), 0) << tid;
  ::ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr);
  ::waitpid(tid, nullptr, __WALL);
  EXPECT_EQ(::ptrace(PTRACE_GETREGS, tid, nullptr, &regs), 0);
  ::ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
  return regs;
}

TEST(MinidumpWriter, ThreadsRegistersNamesAndModulesAreThoseOfTheProcess) {
  Child child;
  ASSERT_GT(child.pid, 0);
  jvr_test::TempDir dir;
  const fs::path file = dir / "child.dmp";
  {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    jvr_platform::crash::CrashContext request;
    request.pid = static_cast<std::uint32_t>(child.pid);
    request.tid = request.pid;
    const auto written = write_minidump(fd, request);
    ::close(fd);
    ASSERT_TRUE(written) << written.error();
  }
  const View dump = dump_test::view(read_bytes(file));
  ASSERT_EQ(dump.u32(0), 0x504D444Du);
  for (const std::uint32_t stream :
       {kThreadListStream, kModuleListStream, kMemoryListStream, kExceptionStream,
        kSystemInfoStream, kThreadNamesStream, kLinuxMapsStream, kLinuxStatusStream,
        kLinuxCpuInfoStream, kLinuxAuxvStream, kLinuxCmdLineStream}) {
    EXPECT_TRUE(dump.rva(stream)) << std::hex << stream;
  }
  EXPECT_FALSE(dump.rva(0x47670007)) << "an environment stream";

  // The threads, each with the registers ptrace reads of it once the dump has let it go.
  const auto threads = dump_test::threads(dump);
  std::set<std::uint32_t> tids;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(child.pid) + "/task"))
    tids.insert(static_cast<std::uint32_t>(std::stoul(task.path().filename().string())));
  ASSERT_EQ(tids.size(), 3u);
  std::set<std::uint32_t> dumped;
  for (const auto& thread : threads) {
    dumped.insert(thread.tid);
    SCOPED_TRACE(thread.tid);
    const user_regs_struct now = regs_now(static_cast<pid_t>(thread.tid));
    EXPECT_EQ(dump.u64(thread.context + dump_test::kRipAt), now.rip);
    EXPECT_EQ(dump.u64(thread.context + dump_test::kRspAt), now.rsp);
    EXPECT_EQ(dump.u64(thread.context + 144), now.rbx);
    EXPECT_EQ(dump.u64(thread.context + 160), now.rbp);
    EXPECT_EQ(dump.u64(thread.context + 232), now.r14);
    // The stack starts at most the red zone below the pointer and holds it.
    EXPECT_LE(thread.stack_start, now.rsp);
    EXPECT_LE(now.rsp - thread.stack_start, 128u);
    EXPECT_GT(thread.stack_size, now.rsp - thread.stack_start);
    EXPECT_LE(thread.stack_size, kStackLimit);
  }
  EXPECT_EQ(dumped, tids);

  std::map<std::uint32_t, std::string> names;
  const std::uint32_t names_at = *dump.rva(kThreadNamesStream);
  for (std::uint32_t i = 0; i < dump.u32(names_at); ++i) {
    const std::size_t entry = names_at + 4 + i * 12;
    names[dump.u32(entry)] = dump.string(dump.u64(entry + 4));
  }
  EXPECT_EQ(names[static_cast<std::uint32_t>(child.pid)], "main");
  std::multiset<std::string> others;
  for (const auto& [tid, name] : names)
    if (tid != static_cast<std::uint32_t>(child.pid)) others.insert(name);
  EXPECT_EQ(others, (std::multiset<std::string>{"worker-a", "worker-b"}));

  // Each ELF file that runs code is a module once, at its first offset-0 mapping, with its
  // build id; so is the kernel's [vdso], and every executable mapping lies in a module.
  std::ifstream maps("/proc/" + std::to_string(child.pid) + "/maps");
  std::map<std::uint64_t, std::string> images;
  std::set<std::string> imaged;
  std::vector<std::uint64_t> executable;
  for (std::string line; std::getline(maps, line);) {
    const auto mapping = modules::mapping(line);
    if (!mapping) continue;
    const std::string perms = line.substr(line.find(' ') + 1, 4);
    if (perms[2] == 'x' && !mapping->path.empty()) {
      executable.push_back(mapping->start);
      // The kernel's own code ([vdso], [vsyscall]) has no file to come from.
      if (mapping->path.starts_with('['))
        images.emplace(mapping->start, std::string(mapping->path));
    }
    if (mapping->offset != 0 || !mapping->path.starts_with('/') ||
        imaged.contains(std::string(mapping->path)))
      continue;
    std::ifstream elf(std::string(mapping->path), std::ios::binary);
    char magic[4] = {};
    if (elf.read(magic, 4) && std::string_view(magic, 4) ==
                                  "\x7f"
                                  "ELF") {
      images.emplace(mapping->start, std::string(mapping->path));
      imaged.insert(std::string(mapping->path));
    }
  }
  ASSERT_TRUE(std::ranges::any_of(images, [](const auto& i) { return i.second == "[vdso]"; }));
  std::map<std::uint64_t, std::string> listed;
  const std::uint32_t modules_at = *dump.rva(kModuleListStream);
  bool own_build_id = false;
  for (std::uint32_t i = 0; i < dump.u32(modules_at); ++i) {
    const std::size_t m = modules_at + 4 + i * 108;
    listed.emplace(dump.u64(m), dump.string(dump.u32(m + 20)));
    const std::uint32_t cv_size = dump.u32(m + 76);
    const std::uint32_t cv = dump.u32(m + 80);
    EXPECT_EQ(dump.u32(cv), kElfBuildIdSignature);
    if (dump.string(dump.u32(m + 20)) == fs::read_symlink("/proc/self/exe").string())
      own_build_id = cv_size > 4;
  }
  EXPECT_EQ(listed, images);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  for (std::uint32_t i = 0; i < dump.u32(modules_at); ++i) {
    const std::size_t m = modules_at + 4 + i * 108;
    spans.emplace_back(dump.u64(m), dump.u64(m) + dump.u32(m + 8));
  }
  for (const std::uint64_t start : executable) {
    EXPECT_TRUE(std::ranges::any_of(
        spans, [&](const auto& span) { return start >= span.first && start < span.second; }))
        << std::hex << start;
  }
  EXPECT_TRUE(own_build_id) << "the test program's build id";

  // Asked for without a fault: the requested code, and the system is a Linux AMD64 one.
  const std::uint32_t exception = *dump.rva(kExceptionStream);
  EXPECT_EQ(dump.u32(exception), static_cast<std::uint32_t>(child.pid));
  EXPECT_EQ(dump.u32(exception + 8), kRequestedCode);
  const std::uint32_t system = *dump.rva(kSystemInfoStream);
  EXPECT_EQ(dump.u32(system) & 0xFFFF, 9u);
  EXPECT_EQ(dump.u32(system + 20), 0x8201u);
  EXPECT_NE(dump.text(kLinuxMapsStream).find(fs::read_symlink("/proc/self/exe").string()),
            std::string::npos);
}

// The dump of `child` asked for without a fault, into `file`.
void dump_requested(const Child& child, const fs::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  jvr_platform::crash::CrashContext request;
  request.pid = static_cast<std::uint32_t>(child.pid);
  request.tid = request.pid;
  const auto written = write_minidump(fd, request);
  ::close(fd);
  ASSERT_TRUE(written) << written.error();
}

// Our reader against our writer, over the same child: what one writes the other reads back.
TEST(MinidumpWriter, TheReaderReadsBackThreadsModulesMemoryAndTheRequest) {
  Child child;
  ASSERT_GT(child.pid, 0);
  jvr_test::TempDir dir;
  const fs::path file = dir / "child.dmp";
  ASSERT_NO_FATAL_FAILURE(dump_requested(child, file));
  const auto dump = analyze::Minidump::open(read_bytes(file));
  ASSERT_TRUE(dump) << dump.error();

  const auto threads = dump->threads();
  ASSERT_TRUE(threads) << threads.error();
  std::set<std::uint32_t> tids;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(child.pid) + "/task"))
    tids.insert(static_cast<std::uint32_t>(std::stoul(task.path().filename().string())));
  std::set<std::uint32_t> read_tids;
  for (const analyze::DumpThread& t : *threads) {
    read_tids.insert(t.id);
    // The stack's first word is where the stack pointer of the saved context points.
    const auto context = dump->at(t.context);
    ASSERT_TRUE(context && context->size() == kContextSize);
    const std::uint64_t rsp = modules::u64_at(*context, dump_test::kRspAt).value_or(0);
    EXPECT_TRUE(dump->memory(rsp, 8)) << std::hex << rsp;
    EXPECT_FALSE(dump->memory(t.stack_start + t.stack.size, 1));
  }
  EXPECT_EQ(read_tids, tids);

  std::set<std::string> names;
  for (const auto& [tid, name] : dump->thread_names())
    names.insert(name);
  EXPECT_TRUE(names.contains("worker-a") && names.contains("worker-b"));

  const auto modules = dump->modules();
  ASSERT_TRUE(modules) << modules.error();
  const auto libc = std::ranges::find_if(
      *modules, [](const analyze::DumpModule& m) { return m.path.ends_with("/libc.so.6"); });
  ASSERT_NE(libc, modules->end());
  ASSERT_TRUE(libc->debug_id);
  EXPECT_EQ(libc->debug_id->size(), 33u);
  EXPECT_EQ(libc->version, std::nullopt);
  EXPECT_NE(dump->maps().find("libc.so.6"), std::string::npos);

  const auto system = dump->system();
  ASSERT_TRUE(system) << system.error();
  EXPECT_EQ(analyze::os_name(system->platform), "linux");
  EXPECT_EQ(analyze::cpu_name(system->arch), "amd64");
  EXPECT_GE(system->cpu_count, 1u);

  const auto exception = dump->exception();
  ASSERT_TRUE(exception && *exception);
  EXPECT_EQ((*exception)->thread_id, static_cast<std::uint32_t>(child.pid));
  EXPECT_EQ(analyze::reason_text(**exception), "simulated exception 0x0cca11ed");
}

auto named_as(std::string_view part) {
  return [part](const analyze::Frame& f) { return f.function && f.function->contains(part); };
}

TEST(MinidumpAnalysis, EveryThreadIsUnwoundThroughLibcAndNamedFromItsModulesOrTheStore) {
  Child child;
  ASSERT_GT(child.pid, 0);
  jvr_test::TempDir dir;
  const fs::path file = dir / "child.dmp";
  ASSERT_NO_FATAL_FAILURE(dump_requested(child, file));
  const fs::path store = dir / "symbols" / "1.0";
  const auto bare = analyze::analyze(file, {store});
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(bare->os, "linux");
  EXPECT_EQ(bare->cpu, "amd64");
  EXPECT_TRUE(bare->requested);
  EXPECT_EQ(bare->requesting_thread, static_cast<std::uint32_t>(child.pid));
  const std::string self = fs::read_symlink("/proc/self/exe").filename().string();
  ASSERT_EQ(bare->threads.size(), 3u);
  for (const analyze::Thread& t : bare->threads) {
    SCOPED_TRACE(t.id);
    // Blocked in read: libc first, named from its own symbol table, then this program's frames
    // named with their lines from its debug information.
    ASSERT_GE(t.frames.size(), 2u);
    EXPECT_EQ(t.frames[0].module, "libc.so.6");
    EXPECT_TRUE(t.frames[0].function) << t.frames[0].offset;
    const auto waits = std::ranges::find_if(t.frames, named_as("wait_named"));
    const auto body = std::ranges::find_if(t.frames, named_as("three_threads"));
    const auto own = waits != t.frames.end() ? waits : body;
    ASSERT_NE(own, t.frames.end());
    EXPECT_EQ(own->module, self);
    EXPECT_TRUE(own->file && own->file->ends_with("writer_test.cpp")) << own->file.value_or("");
    EXPECT_GT(own->line.value_or(0), 0u);
  }
  EXPECT_TRUE(std::ranges::is_sorted(bare->no_symbols));
  EXPECT_EQ(std::ranges::find(bare->no_symbols, self), bare->no_symbols.end());
  // Past the frame without tables by the scan, which takes the return address into its caller
  // and not the decoy, and on to the thread's start in libc by the tables again.
  const auto b = std::ranges::find(bare->threads, std::optional<std::string>("worker-b"),
                                   &analyze::Thread::name);
  ASSERT_NE(b, bare->threads.end());
  const auto untabled = std::ranges::find_if(b->frames, named_as("jvr_untabled_call"));
  ASSERT_NE(untabled, b->frames.end());
  EXPECT_EQ(std::ranges::count_if(b->frames, named_as("jvr_untabled_call")), 1);
  ASSERT_NE(untabled + 1, b->frames.end());
  // The caller is the thread's body in this file, a lambda (inlined where optimised).
  const analyze::Frame& caller = *(untabled + 1);
  EXPECT_TRUE(caller.function && caller.file && caller.file->ends_with("writer_test.cpp"))
      << caller.function.value_or("?") << " at " << caller.file.value_or("?");
  EXPECT_EQ(b->frames.back().module, "libc.so.6");

  // A symbol file in the store names the frames before the module's own tables do.
  const auto module = std::ranges::find_if(
      bare->modules, [&](const analyze::ModuleInfo& m) { return m.name == self; });
  ASSERT_NE(module, bare->modules.end());
  ASSERT_TRUE(module->debug_id && module->debug_file);
  const fs::path sym = store / *module->debug_file / *module->debug_id / (self + ".sym");
  fs::create_directories(sym.parent_path());
  std::string text =
      jvr_test::sym_from_nm(fs::read_symlink("/proc/self/exe").string(), *module->debug_id);
  const std::string stored = "stored_three_threads";
  for (auto at = text.find("three_threads"); at != std::string::npos;
       at = text.find("three_threads", at + stored.size()))
    text.replace(at, 13, stored);
  std::ofstream(sym) << text;
  const auto named = analyze::analyze(file, {store});
  ASSERT_TRUE(named) << named.error();
  const analyze::Thread& main = named->threads[0];
  EXPECT_TRUE(std::ranges::any_of(main.frames, named_as("stored_three_threads")));

  // A FIFO no one writes to in the file's place holds no report back: the frames are named from
  // the module's own tables again, and the analysis says which file it could not read.
  fs::remove(sym);
  ASSERT_EQ(::mkfifo(sym.c_str(), 0600), 0);
  const auto unread = jvr_test::answer_in_child([&] {
    const auto a = analyze::analyze(file, {store});
    if (!a) return a.error();
    std::string out = std::ranges::any_of(a->threads[0].frames, named_as("stored_three_threads"))
                          ? "stored"
                          : "own";
    for (const std::string& u : a->unread_symbols)
      out += "|" + u;
    return out;
  });
  ASSERT_TRUE(unread) << "the analysis did not end within the limit";
  EXPECT_EQ(*unread,
            "own|" +
                (fs::path(*module->debug_file) / *module->debug_id / (self + ".sym")).string() +
                " (a FIFO, not a file)");
}

// The module that holds the innermost frame of the dump's first thread.
std::string innermost_module(const fs::path& file) {
  const auto dump = analyze::Minidump::open(read_bytes(file));
  if (!dump) return {};
  const auto threads = dump->threads();
  const auto modules = dump->modules();
  if (!threads || threads->empty() || !modules) return {};
  const auto context = dump->at(threads->front().context);
  const auto rip = context ? modules::u64_at(*context, dump_test::kRipAt) : std::nullopt;
  for (const analyze::DumpModule& m : *modules)
    if (rip && *rip >= m.base && *rip - m.base < m.size) return m.path;
  return {};
}

TEST(MinidumpAnalysis, AThreadInTheVdsoIsUnwoundAndNamedFromTheVdsoInTheDump) {
  Child child(read_the_clock, false);
  ASSERT_GT(child.pid, 0);
  jvr_test::TempDir dir;
  // Two dumps that find the thread inside the vDSO, where it spends most of its time.
  std::vector<analyze::Analysis> inside;
  for (int attempt = 0; attempt < 2000 && inside.size() < 2; ++attempt) {
    const fs::path file = dir / ("clock-" + std::to_string(attempt) + ".dmp");
    ASSERT_NO_FATAL_FAILURE(dump_requested(child, file));
    if (innermost_module(file) == analyze::kVdso) {
      auto analysis = analyze::analyze(file, {});
      ASSERT_TRUE(analysis) << analysis.error();
      inside.push_back(std::move(*analysis));
    }
    fs::remove(file);
  }
  ASSERT_EQ(inside.size(), 2u);
  for (const analyze::Analysis& a : inside) {
    const std::vector<analyze::Frame>& frames = a.threads.at(0).frames;
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0].module, analyze::kVdso);
    EXPECT_TRUE(named_as("clock_gettime")(frames[0])) << frames[0].function.value_or("?");
    // Out of the vDSO by its own unwind tables, through libc's wrapper to the loop.
    EXPECT_EQ(frames[1].module, "libc.so.6");
    const auto loop = std::ranges::find_if(frames, named_as("read_the_clock"));
    ASSERT_NE(loop, frames.end());
    EXPECT_TRUE(std::ranges::none_of(a.no_symbols,
                                     [](const std::string& m) { return m == analyze::kVdso; }));
  }
  // Both dumps have the same callers, wherever in the vDSO each found the thread.
  const auto callers = [](const analyze::Analysis& a) {
    std::vector<std::pair<std::optional<std::string>, std::uint64_t>> out;
    for (std::size_t i = 1; i < a.threads[0].frames.size(); ++i)
      out.emplace_back(a.threads[0].frames[i].module, a.threads[0].frames[i].offset);
    return out;
  };
  EXPECT_EQ(callers(inside[0]), callers(inside[1]));
}

TEST(MinidumpReader, RefusesWhatIsNoMinidumpAndNamesSignals) {
  EXPECT_EQ(analyze::Minidump::open({'n', 'o', 'p', 'e'}).error(), "not a minidump");
  std::vector<std::uint8_t> header{'M', 'D', 'M', 'P', 0x93, 0xa7, 0, 0, 5, 0, 0, 0, 32, 0, 0, 0};
  EXPECT_EQ(analyze::Minidump::open(header).error(),
            "the minidump's stream directory lies outside the file");
  header[8] = 0;
  header[12] = 16;
  const auto empty = analyze::Minidump::open(header);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->threads().error(), "the minidump has no thread list");
  const auto none = empty->exception();
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  const std::tuple<std::uint32_t, std::uint32_t, const char*> reasons[] = {
      {SIGSEGV, 1, "SIGSEGV /SEGV_MAPERR"},
      {SIGSEGV, 2, "SIGSEGV /SEGV_ACCERR"},
      {SIGBUS, 2, "SIGBUS /BUS_ADRERR"},
      {SIGABRT, static_cast<std::uint32_t>(-6), "SIGABRT /SI_TKILL"},
      {SIGFPE, 1, "SIGFPE /FPE_INTDIV"},
      {SIGILL, 99, "SIGILL"},
      {kRequestedCode, 0, "simulated exception 0x0cca11ed"},
  };
  for (const auto& [signal, code, text] : reasons) {
    analyze::DumpException e;
    e.code = signal;
    e.flags = code;
    EXPECT_EQ(analyze::reason_text(e), text);
  }
}

TEST(MinidumpWriter, AProcessThatIsGoneIsAFailureWithTheSystemsText) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  jvr_test::TempDir dir;
  const int fd = ::open((dir / "x.dmp").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  jvr_platform::crash::CrashContext request;
  request.pid = static_cast<std::uint32_t>(pid);
  const auto written = write_minidump(fd, request);
  ::close(fd);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("No such file or directory"), std::string::npos)
      << written.error();
}

}  // namespace
}  // namespace jvr_crash::dump
