/*
 * Flattens a processed dump into the report's `Analysis`, turning module indexes into file names
 * and inlined calls into frames of their own. Module names with unnamed frames collect in a sorted
 * set while the threads are walked, so `no_symbols` can be filled only after that walk.
 */
#include <algorithm>
#include <set>

#include "jvr_crash/analyze/state.hpp"

namespace jvr_crash::analyze {

// Both separators count whatever the host, so "C:\a\b.dll" gives "b.dll"; a path that ends in a
// separator gives an empty name.
std::string file_name(std::string_view path) {
  const auto last = path.find_last_of("/\\");
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

// Only ASCII letters are lowered, independent of locale, so the marks must be lower case
// themselves.
bool is_requested(std::string_view reason) {
  std::string lower(reason);
  std::ranges::transform(lower, lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return std::ranges::any_of(
      std::initializer_list<std::string_view>{"0x0cca11ed", "0xcca11ed", "sigusr2", "simulated"},
      [&](std::string_view mark) { return lower.contains(mark); });
}

Analysis from_state(const ProcessState& state) {
  Analysis out;
  std::set<std::string> unnamed;
  for (const ProcessedThread& thread : state.threads) {
    Thread t{thread.id, thread.name && !thread.name->empty() ? thread.name : std::nullopt, {}};
    for (const ProcessedFrame& frame : thread.frames) {
      std::optional<std::string> module;
      // Without a known module the offset stays the absolute address.
      std::uint64_t offset = frame.instruction;
      if (frame.module && *frame.module < state.modules.size()) {
        const ProcessedModule& m = state.modules[*frame.module];
        module = file_name(m.path);
        offset = frame.instruction - m.base;
        if (!frame.named.function) unnamed.insert(*module);
      }
      // Inlined calls go before the function that contains them, keeping the stack innermost
      // first; they share its module and offset.
      for (const InlineFrame& in : frame.inlines)
        t.frames.push_back({in.function, in.file, in.line, module, offset});
      t.frames.push_back(
          {frame.named.function, frame.named.file, frame.named.line, module, offset});
    }
    out.threads.push_back(std::move(t));
  }
  for (const ProcessedModule& m : state.modules) {
    out.modules.push_back({file_name(m.path), m.version,
                           m.debug_file ? std::optional(file_name(*m.debug_file)) : std::nullopt,
                           m.debug_id, m.base, m.size});
  }
  if (state.exception) {
    out.reason = state.exception->reason;
    out.crash_address = state.exception->address;
    out.requested = is_requested(state.exception->reason);
  }
  // An index past the thread list leaves the requesting thread unset.
  if (state.requesting && *state.requesting < state.threads.size())
    out.requesting_thread = state.threads[*state.requesting].id;
  out.os = state.system.os;
  out.os_version = state.system.os_version;
  out.cpu = state.system.cpu;
  out.cpu_info = state.system.cpu_info;
  out.cpu_count = state.system.cpu_count;
  out.no_symbols.assign(unnamed.begin(), unnamed.end());
  return out;
}

}  // namespace jvr_crash::analyze
