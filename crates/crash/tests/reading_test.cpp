/*
 * Checks how a report reads thread stacks: which function stands for a failure, which thread
 * matters, whether a frozen window was spinning, waiting or starved, and the one-line signature
 * that comes out of it. The tests go from the small text helpers, over the choice of frame and
 * thread, to signature(), whose results depend on those same rules. Stacks are made by hand with
 * the innermost frame first. The builders at the top fill in just the fields that a case needs,
 * and most tests run a table of named cases.
 */
#include <gtest/gtest.h>

#include "jvr_crash/report/reading.hpp"

namespace jvr_crash::report {
namespace {

constexpr const char* kMain = "skerrydownloadmanager-window";

// A frame with a known function. It belongs to the program unless a module is given, which matters
// because frames of other modules are passed over when looking for own code.
Frame fn(std::string function, std::optional<std::string> module = kMain) {
  Frame f;
  f.function = std::move(function);
  f.module = std::move(module);
  return f;
}

// A frame without a function name, known by module and offset alone. Passing nullopt stands for an
// address that lies in no module.
Frame bare(std::optional<std::string> module, std::uint64_t offset = 0x10) {
  Frame f;
  f.module = std::move(module);
  f.offset = offset;
  return f;
}

// Leaving `requesting` out means that the dump names no thread that asked for it, which is a case
// of its own for crashes.
Analysis analysis_of(std::vector<Thread> threads, std::optional<std::uint32_t> requesting = {},
                     std::vector<std::string> modules = {kMain, "libc.so.6"}) {
  Analysis a;
  a.threads = std::move(threads);
  a.requesting_thread = requesting;
  for (auto& name : modules)
    a.modules.push_back(analyze::ModuleInfo{name});
  return a;
}

TEST(StackNames, TrimFunctionKeepsTheNameWithoutParametersGenericsOrClosure) {
  struct Case {
    std::string_view name;
    std::string_view expected;
  };
  // Template arguments go as balanced groups, so the nested vector in Queue vanishes whole and
  // "::push" stays. A parameter list ends the name, but the parentheses of "(anonymous namespace)"
  // are kept. A lambda cuts the name at its brace, and the "::" left at the end goes too:
  // "jvr_engine::{lambda(auto:1)#2}::operator()" becomes "jvr_engine".
  const Case cases[] = {
      {"skerrydownloadmanager::app::App::run", "skerrydownloadmanager::app::App::run"},
      {"skerrydownloadmanager::app::App::run(int) const", "skerrydownloadmanager::app::App::run"},
      {"&mut ns::f", "mut ns::f"},
      {"<&<ns::f", "ns::f"},
      {"ns::Queue<T>::push", "ns::Queue::push"},
      {"ns::Queue<std::vector<int, std::allocator<int> > >::push(int&&)", "ns::Queue::push"},
      {"<ns::Queue<T> as ns::Run>::go", "ns::Queue as ns::Run"},
      {"tk::(anonymous namespace)::Loop::frame()", "tk::(anonymous namespace)::Loop::frame"},
      {"jvr_engine::run()::{lambda(int)#1}::operator()(int) const", "jvr_engine::run"},
      {"jvr_engine::{lambda(auto:1)#2}::operator()", "jvr_engine"},
      {"ns::f::", "ns::f"},
      {"read", "read"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim_function(c.name), c.expected);
  }
}

TEST(StackNames, StripColumnDropsOnlyATrailingColumnNumber) {
  struct Case {
    std::string_view location;
    std::string_view expected;
  };
  // The last part goes when it is digits or empty and another colon stands before it. So "a:41"
  // keeps its line number, while "src/a:41:9" loses the 9. The colon of a drive letter counts as
  // that other colon, and "a:b:c" stays because c is no number.
  const Case cases[] = {
      {"src/a:41:9", "src/a:41"},
      {"a:41", "a:41"},
      {"a:12:", "a:12"},
      {"C:\\src\\a:12", "C:\\src\\a"},
      {"a", "a"},
      {"a:b:c", "a:b:c"},
      {"crates/engine/src/queue:88:17", "crates/engine/src/queue:88"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    EXPECT_EQ(strip_column(c.location), c.expected);
  }
}

TEST(StackReading, FirstOwnFrameSkipsTheRuntimeAndTheCrashMachinery) {
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    std::optional<std::string> main;
    std::optional<std::string> expected;
  };
  // Own code wins even when it lies further out than another library's frame. Only without it does
  // the first remaining candidate count, and a plain name such as "parse" without a namespace is
  // none. With a main module given, a frame must belong to it, and a frame with no module at all
  // does not. When nothing qualifies there is no result, not an empty name.
  const Case cases[] = {
      {"the runtime, the crash hook and this library are passed over",
       {fn("std::__throw_bad_alloc()"), fn("__gnu_cxx::__verbose_terminate_handler()"),
        fn("jvr_platform::crash::on_signal(int)"), fn("jvr_crash::client::Reporter::dump()"),
        fn("std::_V2::condition_variable_any::wait<std::unique_lock<std::mutex> >()"),
        fn("jvr::panic(std::string_view)"), fn("skerrydownloadmanager::app::App::run()")},
       kMain,
       "skerrydownloadmanager::app::App::run"},
      {"an engine frame counts as own code, past another library's",
       {fn("other_library::parse()"), fn("jvr_engine::download::client_with(int)")},
       kMain,
       "jvr_engine::download::client_with"},
      {"a program named after its window counts as its own namespace",
       {fn("tk::Context::run_frame()"), fn("skerrydownloadmanager_window::main_loop()")},
       kMain,
       "skerrydownloadmanager_window::main_loop"},
      {"without own code the first candidate",
       {fn("parse"), fn("other_library::parse()"), fn("more::thing()")},
       kMain,
       "other_library::parse"},
      {"frames of other modules do not count",
       {fn("jvr_engine::x()", "libc.so.6"), fn("jvr_engine::y()", std::nullopt),
        fn("jvr_tools::z()")},
       kMain,
       "jvr_tools::z"},
      {"without a module list every module counts",
       {fn("jvr_engine::x()", "libc.so.6")},
       std::nullopt,
       "jvr_engine::x"},
      {"jvr_crash is never own code", {fn("jvr_crash::report::make()")}, kMain, std::nullopt},
      {"nothing but the runtime", {fn("std::terminate()"), bare(kMain)}, kMain, std::nullopt},
      {"no frames", {}, kMain, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(first_own_frame(c.frames, c.main), c.expected);
  }
  // The extension is dropped and the dash becomes an underscore, as a namespace cannot hold one.
  // Without a module name a fixed namespace is used.
  EXPECT_EQ(main_namespace("my-app.exe"), "my_app");
  EXPECT_EQ(main_namespace(std::nullopt), "skerrydownloadmanager");
}

TEST(StackReading, PanicEntryIsThePanicRoutineTerminateOrTheUnwinder) {
  struct Case {
    std::vector<Frame> frames;
    std::size_t expected;
  };
  // The result is an index into the stack, and 0 also stands for no entry found, so a caller then
  // simply starts at the innermost frame. In the last case the unwinder at 1 is taken, not
  // __cxa_throw further out at 2.
  const Case cases[] = {
      {{}, 0},
      {{fn("a::b()"), bare(kMain)}, 0},
      {{fn("jvr_crash::x()"), bare(kMain), fn("jvr::panic(std::string_view)"), fn("a::b()")}, 2},
      {{fn("abort", "libc.so.6"), fn("std::terminate()"), fn("a::b()")}, 1},
      {{fn("a::b()"), fn("_Unwind_RaiseException", "libgcc_s.so.1"), fn("__cxa_throw")}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(panic_entry(c.frames), c.expected);
  }
}

// A freeze of the main thread in which just the measured times vary. Wall and processor time are
// both in milliseconds, so 1000 and 300 make a share of 0.3.
Input freeze_input(std::uint64_t wall, std::uint64_t cpu) {
  Input input;
  input.kind = Kind::Freeze;
  input.notes.freeze = protocol::Freeze{0, true, 7, protocol::Busy{wall, cpu, std::nullopt}, ""};
  return input;
}

TEST(StackReading, StuckWeighsTheWindowThreadsShareOfTheProcessor) {
  const Frame waiting = fn("__futex_abstimed_wait_common", "libc.so.6");
  const Frame reading = fn("read", "libc.so.6");
  const Frame reading_alias = fn("__GI___libc_read", "libc.so.6");
  const Frame opening = fn("__open64", "libc.so.6");
  const Frame opening_at = fn("__GI___libc_openat64", "libc.so.6");
  // The letters "read" occur inside "thread" here, so a search for the bare word would wrongly
  // take this frame for a wait.
  const Frame thread_named = fn("std::thread::_State_impl::_M_run()");
  const Frame own = fn("skerrydownloadmanager::app::App::logic()");
  const Frame in_libc = bare("libc.so.6");
  const Frame in_main = bare(kMain);
  const Frame nowhere = bare(std::nullopt);
  struct Case {
    const char* name;
    std::uint64_t wall;
    std::uint64_t cpu;
    const Frame* frame;
    std::optional<Stuck> expected;
  };
  // The share is processor time over wall time, judged from 1,000 ms on. From 0.6 up the thread
  // spins, whatever its frame. Below that, a named wait such as read counts as waiting: 599 of
  // 1000 still does. Other frames need a share of at most 0.3: an unnamed one in libc then waits,
  // while one in the program is starved. At 301 of 1000 those give no verdict, and neither does a
  // frame in no module.
  const Case cases[] = {
      {"999 ms is too short to judge", 999, 999, &own, std::nullopt},
      {"1,000 ms at share 0.6 spins", 1000, 600, &own, Stuck::Spinning},
      {"spinning needs no frame", 2000, 2000, nullptr, Stuck::Spinning},
      {"share 0.3 outside a wait is starved", 1000, 300, &own, Stuck::Starved},
      {"share 0.301 gives no verdict", 1000, 301, &own, std::nullopt},
      {"no frame", 1000, 0, nullptr, std::nullopt},
      {"a futex wait waits", 1000, 500, &waiting, Stuck::Waiting},
      {"read waits at any share below 0.6", 1000, 599, &reading, Stuck::Waiting},
      {"read through the C library's alias", 1000, 10, &reading_alias, Stuck::Waiting},
      {"an open waits (a FIFO, a slow file system)", 1000, 10, &opening, Stuck::Waiting},
      {"openat through the C library's alias", 1000, 10, &opening_at, Stuck::Waiting},
      {"a name that merely holds read is no wait", 1000, 10, &thread_named, Stuck::Starved},
      {"an unnamed frame in libc waits", 1000, 300, &in_libc, Stuck::Waiting},
      {"an unnamed frame in the program is starved", 1000, 100, &in_main, Stuck::Starved},
      {"an unnamed frame nowhere", 1000, 100, &nowhere, std::nullopt},
      {"an unnamed frame above 0.3", 1000, 301, &in_libc, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stuck(freeze_input(c.wall, c.cpu), c.frame, std::string(kMain)), c.expected);
  }
  // Without measured times, or without a freeze note at all, there is no share to weigh and so no
  // verdict, even with a frame at hand.
  Input without_busy = freeze_input(5000, 0);
  without_busy.notes.freeze->busy.reset();
  EXPECT_EQ(stuck(without_busy, &own, std::string(kMain)), std::nullopt);
  EXPECT_EQ(stuck(Input{}, &own, std::string(kMain)), std::nullopt);
  EXPECT_FALSE(is_memory_routines("libc.so.6"));
}

TEST(StackReading, KeyThreadIsTheFrozenWindowOrTheRequestingThread) {
  const Thread first{7, "main", {fn("a::b()")}};
  const Thread second{9, std::nullopt, {fn("c::d()")}};
  struct Case {
    const char* name;
    Kind kind;
    std::optional<protocol::Freeze> freeze;
    std::optional<std::uint32_t> requesting;
    std::optional<std::uint32_t> expected;
  };
  // A freeze goes by its note: first the recorded thread id, then, if the note says main, the
  // first thread. It does not fall back to the requesting thread, which is why 9 is set in two
  // cases that expect nothing. Other kinds use the requesting thread and ignore a freeze note, as
  // the crash with thread 7 noted and 9 requesting shows.
  const Case cases[] = {
      {"the ui thread named by the note", Kind::Freeze, protocol::Freeze{9, false}, {}, 9},
      {"none recorded, main: the first thread", Kind::Freeze, protocol::Freeze{0, true}, {}, 7},
      {"an unknown ui thread, main: the first", Kind::Freeze, protocol::Freeze{4, true}, {}, 7},
      {"an unknown ui thread, not main", Kind::Freeze, protocol::Freeze{4, false}, 9, {}},
      {"a freeze without a note", Kind::Freeze, {}, 9, {}},
      {"a crash: the requesting thread", Kind::Crash, protocol::Freeze{7, true}, 9, 9},
      {"a crash without a requesting thread", Kind::Crash, {}, {}, {}},
      {"a requesting thread the dump does not hold", Kind::Panic, {}, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Input input;
    input.analysis = analysis_of({first, second}, c.requesting);
    input.notes.freeze = c.freeze;
    const Thread* key = key_thread(c.kind, input);
    // Compares ids, with a null pointer turned into nullopt, so that finding no thread can be an
    // expected value in the table.
    EXPECT_EQ(key ? std::optional(key->id) : std::nullopt, c.expected);
  }
  EXPECT_EQ(key_thread(Kind::Crash, Input{}), nullptr);
}

TEST(Signature, NamesThePlaceFromNamesLocationsAndModuleOffsets) {
  // The two innermost frames belong to the handling of the panic, the first of them in the
  // program's own namespace. The search has to start from jvr::panic at index 2 and pass the
  // runtime frames after it to reach client_with.
  const std::vector<Frame> panic_stack{
      fn("skerrydownloadmanager::crash::on_panic(std::string_view)"),
      fn("jvr_crash::client::Reporter::panic()"),
      fn("jvr::panic(std::string_view, std::source_location)"),
      fn("std::__invoke_impl<void, ...>()"),
      fn("__gnu_cxx::__ops::_Iter_pred<>::operator()"),
      fn("jvr_engine::download::client_with(Options const&)"),
      fn("skerrydownloadmanager::app::App::run()"),
  };
  // The wait for window events is where an idle window rests, so a stack like this means that the
  // window had recovered by the time the dump was made.
  const std::vector<Frame> waiting_for_events{
      fn("__poll", "libc.so.6"),
      fn("SDL_WaitEventTimeout", "libSDL2-2.0.so.0"),
      fn("tk::(anonymous namespace)::Loop::run()"),
  };
  const std::vector<Frame> asleep_after_a_frame{
      fn("std::this_thread::__sleep_for(std::chrono::duration<long, std::ratio<1l, 1l> >, "
         "std::chrono::duration<long, std::ratio<1l, 1000000000l> >)",
         "libstdc++.so.6"),
      fn("tk::(anonymous namespace)::Loop::frame()"),
      fn("tk::run(tk::RunOptions, std::function<...>)"),
  };
  const std::vector<Frame> stuck_in_own_code{fn("skerrydownloadmanager::app::App::logic()")};
  const std::vector<Frame> all_skipped{fn("std::terminate()"), fn("jvr_crash::x()")};
  const std::vector<Frame> unnamed{bare("libc.so.6", 0x9f3a4), fn("jvr_crash::x()")};
  const protocol::Panic panic_note{"boom", "crates/engine/src/queue:88:17", "main", ""};
  // Holds a build folder with a space in its name. The signature must start at "crates/" so that
  // it does not depend on where the program was built, and the column 9 is dropped as well.
  const protocol::Panic built_elsewhere{
      "boom", "/home/b/jvr build/crates/app/src/crash/crash.cpp:175:9", "main", ""};
  // Such an address can differ from run to run, so putting it in the signature would give the same
  // failure many names. The expected text is "unknown" instead.
  const std::vector<Frame> outside_any_module{Frame{.offset = 0x7f3d32b5cc13}};
  // 200 of 5000 ms is a share of 0.04, low enough to count as starved when the thread is not in a
  // wait.
  const protocol::Freeze starved_freeze{0, true, 7, protocol::Busy{5000, 200, 12}, "paint"};

  struct Case {
    const char* name;
    Kind kind;
    std::vector<Frame> frames;  // of the one thread, id 5, which also requested the dump
    std::optional<protocol::Freeze> freeze;
    std::optional<protocol::Panic> panic;
    bool with_analysis;
    std::string_view expected;
  };
  // The event wait case carries the starved times and still reads as over, so that check comes
  // before the starved verdict. A spinning thread, at 4900 of 5000 ms, is named by its function
  // instead. When the stack offers no function, the location in a panic note can serve, or the
  // module and offset of an unnamed frame; with none of these the place is "unknown". The panic
  // note is used for a freeze and an exit too.
  const Case cases[] = {
      {"a panic past its entry and the runtime",
       Kind::Panic,
       panic_stack,
       {},
       panic_note,
       true,
       "panic in jvr_engine::download::client_with"},
      {"a crash in own code",
       Kind::Crash,
       stuck_in_own_code,
       {},
       {},
       true,
       "crash in skerrydownloadmanager::app::App::logic"},
      {"a frozen window back in its event wait",
       Kind::Freeze,
       waiting_for_events,
       starved_freeze,
       {},
       true,
       "freeze over before the snapshot"},
      {"a frozen window asleep after a frame",
       Kind::Freeze,
       asleep_after_a_frame,
       protocol::Freeze{0, true, 3, std::nullopt, ""},
       {},
       true,
       "freeze over before the snapshot"},
      {"a starved window thread",
       Kind::Freeze,
       stuck_in_own_code,
       starved_freeze,
       {},
       true,
       "freeze while the computer was busy"},
      {"a spinning window thread",
       Kind::Freeze,
       stuck_in_own_code,
       protocol::Freeze{0, true, 7, protocol::Busy{5000, 4900, {}}, ""},
       {},
       true,
       "freeze in skerrydownloadmanager::app::App::logic"},
      {"a freeze whose window thread is not in the dump, with a panic note", Kind::Freeze,
       stuck_in_own_code, protocol::Freeze{4, false, 7, {}, ""}, panic_note, true,
       "freeze in crates/engine/src/queue:88"},
      {"only skipped frames and a panic note",
       Kind::Panic,
       all_skipped,
       {},
       panic_note,
       true,
       "panic in crates/engine/src/queue:88"},
      {"only unnamed frames: the module and offset",
       Kind::Crash,
       unnamed,
       {},
       {},
       true,
       "crash in libc.so.6+0x9f3a4"},
      {"a panic note from a build folder: cut where a frame's file is",
       Kind::Panic,
       all_skipped,
       {},
       built_elsewhere,
       true,
       "panic in crates/app/src/crash/crash.cpp:175"},
      {"an innermost frame outside every module: no address",
       Kind::Freeze,
       outside_any_module,
       protocol::Freeze{0, true, 7, protocol::Busy{5000, 4900, {}}, ""},
       {},
       true,
       "freeze in unknown"},
      {"an exit", Kind::Exit, {}, {}, {}, false, "exit in unknown"},
      {"an exit after a panic note",
       Kind::Exit,
       {},
       {},
       panic_note,
       false,
       "exit in crates/engine/src/queue:88"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Input input;
    input.kind = c.kind;
    // Thread 5 is both the only thread and the requesting one, so crashes and panics find it by
    // id, and freezes marked as main find it as the first thread. An exit has no dump, hence no
    // analysis.
    if (c.with_analysis) input.analysis = analysis_of({Thread{5, "main", c.frames}}, 5);
    input.notes.freeze = c.freeze;
    input.notes.panic = c.panic;
    EXPECT_EQ(signature(c.kind, input), c.expected);
    // The same input must give the same text each time, since a signature that varied could not be
    // used to match reports.
    EXPECT_EQ(signature(c.kind, input), signature(c.kind, input));
  }

  // A crash whose dump names no requesting thread is about no thread.
  Input no_requester;
  // The one thread even has a frame of own code, yet it must not be blamed.
  no_requester.analysis = analysis_of({Thread{5, "main", stuck_in_own_code}});
  EXPECT_EQ(signature(Kind::Crash, no_requester), "crash in unknown");
}

}  // namespace
}  // namespace jvr_crash::report
