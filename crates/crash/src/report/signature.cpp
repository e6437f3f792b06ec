#include <fmt/format.h>

#include <algorithm>

#include "jvr_crash/report/reading.hpp"
#include "jvr_crash/report/report.hpp"
#include "names.hpp"

namespace jvr_crash::report {
namespace {

// Where a panic's own stack begins: past its entry and the runtime frames right after it.
std::size_t panic_start(std::span<const Frame> frames) {
  const std::size_t entry = panic_entry(frames);
  for (std::size_t i = entry; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    if (!f.function) return i;
    const std::string short_name = trim_function(*f.function);
    const bool runtime = std::ranges::any_of(
        names::kRuntimeLibraries, [&](std::string_view ns) { return short_name.starts_with(ns); });
    if (!runtime) return i;
  }
  return std::min(entry, frames.size());
}

}  // namespace

std::string signature(Kind kind, const Input& input) {
  const std::optional<std::string> main = main_module(input);
  const std::string_view kind_word = protocol::word(kind);
  if (over_before_snapshot(kind, input)) {
    return fmt::format("{} over before the snapshot", kind_word);
  }
  if (kind == Kind::Freeze && input.notes.freeze) {
    const Thread* window = key_thread(Kind::Freeze, input);
    const Frame* innermost =
        window != nullptr && !window->frames.empty() ? &window->frames.front() : nullptr;
    if (stuck(input, innermost, main) == Stuck::Starved) {
      return fmt::format("{} while the computer was busy", kind_word);
    }
  }
  const Thread* thread = key_thread(kind, input);
  std::optional<std::string> place;
  if (thread != nullptr) {
    const std::span<const Frame> frames = thread->frames;
    const std::size_t start = kind == Kind::Panic ? panic_start(frames) : 0;
    place = first_own_frame(frames.subspan(start), main);
  }
  if (!place) {
    if (input.notes.panic) {
      // Cut like a frame's file, so that the folder the program was built in stays out.
      place = short_path(strip_column(input.notes.panic->location));
    } else if (thread != nullptr && !thread->frames.empty() && thread->frames.front().module) {
      // Only an offset inside a module stays the same from one run to the next.
      const Frame& f = thread->frames.front();
      place = fmt::format("{}+0x{:x}", *f.module, f.offset);
    } else {
      place = "unknown";
    }
  }
  return fmt::format("{} in {}", kind_word, *place);
}

}  // namespace jvr_crash::report
