#pragma once
// Reading a dumped stack: which thread a report is about, where the program's own code is on
// it, whether a frozen window thread was busy, waiting or starved, and the one-line signature
// under which the same problem is looked up. Pure functions of the analysis and the notes,
// built from function names, source places and module offsets, never from addresses or ids.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_crash/analyze/analysis.hpp"
#include "jvr_crash/protocol/kind.hpp"
#include "jvr_crash/protocol/notes.hpp"

namespace jvr_crash::report {

using analyze::Analysis;
using analyze::Frame;
using analyze::Thread;
using protocol::Kind;

// What one report is made from.
struct Input {
  std::optional<Analysis> analysis;  // none without a dump, or when it could not be read
  protocol::Notes notes;
  std::string time;  // RFC 3339, whole seconds, "Z"
  std::vector<std::string> log;
  std::optional<std::string> dump_name;
  Kind kind = Kind::Crash;
};

// The verdict on a frozen window thread.
enum class Stuck {
  Spinning,  // ran nearly all the time: an endless or very long loop
  Waiting,   // sat in a wait, sleep, input/output or lock routine
  Starved,   // ran little and not in a wait: the computer did not give it the processor
};

const Thread* key_thread(Kind kind, const Input& input);
const Thread* window_thread(const Analysis& analysis, const protocol::Freeze& freeze);
// The first module's name: the dumped program's own file.
std::optional<std::string> main_module(const Input& input);
// The main module's name up to its first ".", "-" read as "_"; the program's own namespace
// without a module list.
std::string main_namespace(const std::optional<std::string>& main);

// A symbolized name without its parameters, generic arguments and closure part.
std::string trim_function(std::string_view name);
// A shortened name that is code of some library above the runtime and the crash machinery.
bool is_code(std::string_view short_name);
// The shortened name of the first frame of the program's own code, else of any library's.
std::optional<std::string> first_own_frame(std::span<const Frame> frames,
                                           const std::optional<std::string>& main);
// The index of the frame where a panic was raised; 0 when none is seen.
std::size_t panic_entry(std::span<const Frame> frames);
bool is_wait(std::string_view function);
std::optional<Stuck> stuck(const Input& input, const Frame* innermost,
                           const std::optional<std::string>& main);
bool is_memory_routines(const std::optional<std::string>& module);
// The frozen window answered again, or was between frames, when the dump was taken.
bool over_before_snapshot(Kind kind, const Input& input);
bool in_sleep_after_a_frame(std::span<const Frame> frames);
// "src/a:41:9" → "src/a:41"; a location with one ":" stays as it is.
std::string strip_column(std::string_view location);
// "crash in skerrydownloadmanager::app::App::run", "freeze over before the snapshot" …
std::string signature(Kind kind, const Input& input);

}  // namespace jvr_crash::report
