/*
 * Lays out a report as plain text from one `Input`. `text` calls the section writers in a fixed
 * order, and they append to a shared `Lines` buffer; a section whose data is missing is left out
 * or shortened. The verdict on a freeze comes from the shared stack readers, and the functions
 * here put it into words. The time is made by `rfc3339` and read back by `read_time` to work out
 * the running time, so the two must agree on the format.
 */
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cstdio>
#include <ctime>
#include <numeric>

#include "jvr_crash/report/report.hpp"

namespace jvr_crash::report {
namespace {

using protocol::Notes;

constexpr std::array<std::string_view, 5> kPhrases{
    "Sorry about that.",
    "That wasn't supposed to happen.",
    "Even download managers have bad days.",
    "This one is on us.",
    "Thank you for sending this; it helps.",
};

// Where a source path is cut: the program's own tree, then the C++ library's headers.
constexpr std::array<std::string_view, 2> kSourceMarkers{"/crates/", "/c++/"};

constexpr std::size_t kFramesPerOtherThread = 12;

// An append-only buffer for the report. `take` moves the text out, so it has to be the last call.
class Lines {
 public:
  template <class... Args>
  void line(fmt::format_string<Args...> format, Args&&... args) {
    // The format is checked at compile time. Text from a log or a note must go in as an argument,
    // where braces in it are printed as they are.
    fmt::format_to(std::back_inserter(text_), format, std::forward<Args>(args)...);
    text_ += '\n';
  }
  void blank() { text_ += '\n'; }
  void raw(std::string_view piece) { text_ += piece; }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

std::string_view description(Kind kind, const Notes& notes) {
  switch (kind) {
    case Kind::Crash:
      return "JVR crashed";
    case Kind::Panic:
      return "JVR hit an internal error and closed";
    case Kind::Freeze:
      return notes.answered_again ? "The window stopped responding (it recovered)"
                                  : "The window stopped responding";
    case Kind::Exit:
      return "JVR closed unexpectedly";
  }
  // Reached only by a value outside the enumerators.
  return "JVR crashed";
}

std::string thread_title(const Thread& t) {
  if (t.name) return fmt::format("{} ({})", *t.name, t.id);
  return std::to_string(t.id);
}

// Takes milliseconds and gives seconds with one decimal: 12340 becomes "12.3".
std::string tenths(std::uint64_t ms) {
  return fmt::format("{:.1f}", static_cast<double>(ms) / 1000.0);
}

// Numbers frames from 0 within the span given, so a panic's stack that starts at its entry begins
// at 0 too. Without a limit the whole stack is written. A line number that isn't known prints as
// 0.
void write_frames(Lines& out, std::span<const Frame> frames, std::optional<std::size_t> limit) {
  const std::size_t shown = limit ? std::min(*limit, frames.size()) : frames.size();
  for (std::size_t i = 0; i < shown; ++i) {
    const Frame& f = frames[i];
    if (f.function) {
      if (f.file) {
        out.line("{:>3}: {}\n       at {}:{}", i, *f.function, short_path(*f.file),
                 f.line.value_or(0));
      } else {
        out.line("{:>3}: {}", i, *f.function);
      }
    } else {
      out.line("{:>3}: {} + 0x{:x}", i, f.module.value_or("?"), f.offset);
    }
  }
  if (shown < frames.size()) out.line("     \u2026 {} more", frames.size() - shown);
}

// The Unix seconds of a time text as reports write it, or none.
std::optional<std::int64_t> read_time(std::string_view text) {
  int y = 0;
  unsigned mo = 0;
  unsigned d = 0;
  int h = 0;
  int mi = 0;
  int s = 0;
  char z = 0;
  int used = 0;
  // `sscanf` needs a terminated string, which a view doesn't promise.
  const std::string copy(text);
  // `%n` isn't counted among the 7 conversions; it records how many characters were read, and 20
  // proves that nothing was left over.
  if (text.size() != 20 ||
      std::sscanf(copy.c_str(), "%4d-%2u-%2uT%2d:%2d:%2d%c%n", &y, &mo, &d, &h, &mi, &s, &z,
                  &used) != 7 ||
      used != 20 || z != 'Z') {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(mo),
                                         std::chrono::day(d)};
  // Second 60 is let through for a leap second and simply counts into the next minute.
  if (!date.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
  const auto days = std::chrono::sys_days(date).time_since_epoch();
  // One day and one minute after the epoch gives 86400 + 60 = 86460.
  return std::chrono::duration_cast<std::chrono::seconds>(days).count() + h * 3600 + mi * 60 + s;
}

void what_happened(Lines& out, Kind kind, const Input& input);
void freeze_paragraph(Lines& out, const Input& input);

// Shows the thread that matters in full. With no such thread in a dump, a panic's own recorded
// trace stands in, and with neither the section is left out.
void key_thread_section(Lines& out, Kind kind, const Input& input) {
  if (const Thread* thread = key_thread(kind, input)) {
    out.line("-- {}: {} --",
             kind == Kind::Freeze ? "Window thread (frozen)" : "Thread that crashed",
             thread_title(*thread));
    const std::span<const Frame> frames = thread->frames;
    // A panic starts at its entry, which leaves out the frames of the crash handling above it.
    write_frames(out, frames.subspan(kind == Kind::Panic ? panic_entry(frames) : 0), std::nullopt);
    out.blank();
    return;
  }
  const auto& panic = input.notes.panic;
  if (!panic) return;
  // Trailing white space is cut so that one blank line follows, and a trace of nothing but white
  // space gives no heading.
  const auto end = panic->backtrace.find_last_not_of(" \t\r\n\f\v");
  if (end == std::string::npos) return;
  out.line("-- The panic's own stack trace --");
  out.line("{}", std::string_view(panic->backtrace).substr(0, end + 1));
  out.blank();
}

void system_details(Lines& out, const Input& input) {
  out.line("-- System details --");
  if (const auto& s = input.notes.session) {
    out.line("JVR: {} ({})", s->version, s->commit);
    out.line("Installed with: {}", s->install);
    out.line("System: {} ({})", s->os_version, s->arch);
    out.line("Language: {}", s->language);
    out.line("Theme: {}", s->dark ? "dark" : "light");
    out.line("Program: {}", s->exe);
    // Skipped when the time can't be read or lies before the start, as after the clock was set
    // back; the unsigned cast would otherwise give a huge duration.
    if (auto now = read_time(input.time); now && *now >= s->started) {
      out.line("Running for: {}", duration(static_cast<std::uint64_t>(*now - s->started)));
    }
  }
  if (const auto& a = input.analysis) {
    out.line("CPU: {} {} ({} cores)", a->cpu, a->cpu_info.value_or(""), a->cpu_count);
    out.line("OS (dump): {} {}", a->os, a->os_version.value_or(""));
  }
  if (const auto& st = input.notes.app_state) {
    out.line("Downloads: {} ({} running), queues: {}", st->downloads, st->running, st->queues);
    out.line("Windows open: {}", fmt::join(st->windows, ", "));
    out.line("Display scale: {}", st->scale);
  }
  if (input.analysis && !input.analysis->no_symbols.empty()) {
    out.line("No symbols for: {}", fmt::join(input.analysis->no_symbols, ", "));
  }
  if (input.analysis && !input.analysis->unread_symbols.empty()) {
    out.line("Symbol files not read: {}", fmt::join(input.analysis->unread_symbols, ", "));
  }
  out.blank();
}

// Lists the remaining threads, putting those with the same stack under one heading. Groups keep
// the order in which their first thread appears. A null `key` leaves no thread out.
void other_threads(Lines& out, const Analysis& analysis, const Thread* key) {
  struct Group {
    std::string stack;
    // These point into `analysis.threads`, which outlives the groups.
    std::vector<const Thread*> threads;
  };
  std::vector<Group> groups;
  for (const Thread& t : analysis.threads) {
    if (key != nullptr && t.id == key->id) continue;
    std::string stack;
    // The key is built from function names alone, down to the same depth as is printed. Threads at
    // different lines of the same functions therefore share a group, and frames without a name all
    // count as "?".
    for (std::size_t i = 0; i < std::min(t.frames.size(), kFramesPerOtherThread); ++i) {
      if (i > 0) stack += '|';
      stack += t.frames[i].function.value_or("?");
    }
    auto it = std::ranges::find(groups, stack, &Group::stack);
    if (it == groups.end()) {
      groups.push_back(Group{std::move(stack), {&t}});
    } else {
      it->threads.push_back(&t);
    }
  }
  for (const Group& g : groups) {
    if (g.threads.size() == 1) {
      out.line("-- Thread {} --", thread_title(*g.threads.front()));
    } else {
      std::vector<std::string> titles;
      for (const Thread* t : g.threads)
        titles.push_back(thread_title(*t));
      out.line("-- {} threads: {} --", g.threads.size(), fmt::join(titles, ", "));
    }
    // The first thread's frames stand for the whole group.
    write_frames(out, g.threads.front()->frames, kFramesPerOtherThread);
    out.blank();
  }
}

void module_lines(Lines& out, const Analysis& analysis) {
  out.line("-- Modules --");
  for (const analyze::ModuleInfo& m : analysis.modules) {
    // The widths only pad: a module name longer than 32 characters is printed whole and pushes its
    // row to the right.
    out.line("{}  {:<32} {:<16} {}", module_address(m.base), m.name, m.version.value_or(""),
             m.debug_id.value_or(""));
  }
}

// Writes what is known for the kind at hand. A crash without an analysis or a panic without its
// note writes nothing here.
void what_happened(Lines& out, Kind kind, const Input& input) {
  switch (kind) {
    case Kind::Crash:
      if (input.analysis) {
        out.line("{} at 0x{:x}", input.analysis->reason.value_or("Crash"),
                 input.analysis->crash_address.value_or(0));
      }
      break;
    case Kind::Panic:
      if (const auto& p = input.notes.panic) {
        out.line("{}", p->message);
        out.line("  at {}", p->location);
        out.line("  thread: {}", p->thread);
      }
      break;
    case Kind::Exit:
      out.line(
          "JVR ended without closing normally, and no crash was caught (it may have been ended "
          "from outside, or the system stopped it).");
      break;
    case Kind::Freeze:
      freeze_paragraph(out, input);
      break;
  }
}

// Returns the end of a sentence, not a whole one: it follows "one frame never finished" and so
// begins with " (" or a full stop. The freeze note must be present, which `freeze_paragraph`
// checks before the call.
std::string why_frozen(const Input& input) {
  const protocol::Freeze& freeze = *input.notes.freeze;
  // Without measured times, waiting and looping can't be told apart, so both are named.
  if (!freeze.busy) return " (a deadlock or an endless loop).";
  const Thread* thread = key_thread(Kind::Freeze, input);
  const Frame* innermost =
      thread != nullptr && !thread->frames.empty() ? &thread->frames.front() : nullptr;
  const std::string cpu = tenths(freeze.busy->cpu_ms);
  const std::string wall = tenths(freeze.busy->wall_ms);
  const auto verdict = stuck(input, innermost, main_module(input));
  // The times are still given when they prove nothing: 1600 ms of 4000 ms outside a wait is a
  // share of 0.4 and reads "1.6 of 4.0 s".
  if (!verdict) return fmt::format(". Its thread ran {} of {} s.", cpu, wall);
  switch (*verdict) {
    case Stuck::Spinning:
      return fmt::format(". Its thread ran all along ({} of {} s): an endless or very long loop.",
                         cpu, wall);
    case Stuck::Waiting:
      return fmt::format(
          ". Its thread was waiting (it ran {} of {} s): a deadlock, or a wait on the disk or the "
          "network.",
          cpu, wall);
    // Leaves the switch for the longer sentence below, which adds the page faults when they were
    // counted.
    case Stuck::Starved:
      break;
  }
  const std::string faults =
      freeze.busy->faults ? fmt::format(" ({} page faults meanwhile)", *freeze.busy->faults) : "";
  return fmt::format(
      ". Its thread ran only {} of {} s, and not in a wait: the computer was too busy to run JVR, "
      "or slow to load it from disk{}. Most likely not a bug in JVR.",
      cpu, wall, faults);
}

// Zero seconds, like a missing note, means that no freeze was measured, and the dump is described
// as one asked for.
void freeze_paragraph(Lines& out, const Input& input) {
  const auto& freeze = input.notes.freeze;
  if (freeze && freeze->seconds != 0) {
    // Tested first, because a stack taken after the window recovered would otherwise be blamed for
    // the freeze.
    if (over_before_snapshot(Kind::Freeze, input)) {
      const Thread* thread = key_thread(Kind::Freeze, input);
      // Either of two findings ends the freeze early; this tells them apart to choose the wording.
      const char* where = thread != nullptr && in_sleep_after_a_frame(thread->frames)
                              ? "done with that frame"
                              : "back to waiting for events";
      const std::string busy =
          freeze->busy ? fmt::format(" Its thread ran {} of {} s while it did not answer.",
                                     tenths(freeze->busy->cpu_ms), tenths(freeze->busy->wall_ms))
                       : "";
      out.line(
          "The window did not answer for {} s, but it was {} when this snapshot was taken, so the "
          "stacks below don't show what held it.{}",
          freeze->seconds, where, busy);
    } else {
      out.line("The window did not answer for {} s: one frame never finished{}", freeze->seconds,
               why_frozen(input));
    }
  } else {
    out.line(
        "A dump asked for while JVR was running (a freeze or a panic): the window thread first.");
  }
  if (freeze && !freeze->step.empty()) {
    out.line("When it stopped answering, the window was at: {}.", freeze->step);
  }
  if (input.notes.answered_again) out.line("It answered again later.");
}

}  // namespace

// Cuts a source path at the first marker found, so the build folder stays out:
// "/x/y/crates/a/b.cpp" becomes "crates/a/b.cpp". The +1 drops the marker's leading slash. Without
// a marker the whole path returns, with forward slashes.
std::string short_path(std::string_view file) {
  std::string path(file);
  std::ranges::replace(path, '\\', '/');
  for (std::string_view marker : kSourceMarkers) {
    if (auto at = path.find(marker); at != std::string::npos) return path.substr(at + 1);
  }
  return path;
}

// Keeps the two largest units and drops the rest: 125 gives "2 min 5 s", and 3725 gives "1 h 2
// min".
std::string duration(std::uint64_t seconds) {
  if (seconds < 60) return fmt::format("{} s", seconds);
  if (seconds < 3600) return fmt::format("{} min {} s", seconds / 60, seconds % 60);
  return fmt::format("{} h {} min", seconds / 3600, seconds % 3600 / 60);
}

// Padded to 12 hex digits so that addresses line up; a longer one is not cut.
std::string module_address(std::uint64_t base) {
  return fmt::format("0x{:012x}", base);
}

// Always in UTC and whole seconds. For a four-digit year that makes the 20 characters `read_time`
// insists on.
std::string rfc3339(std::chrono::system_clock::time_point at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", utc);
}

std::string text(Kind kind, const Input& input) {
  Lines out;
  // The phrase follows from the time text alone, so the same input gives the same report. Raising
  // the last digit of the seconds by one raises the sum by one and moves to the next phrase.
  const unsigned sum =
      std::accumulate(input.time.begin(), input.time.end(), 0u,
                      [](unsigned n, char c) { return n + static_cast<unsigned char>(c); });
  out.line("---- Skerry Download Manager crash report ----");
  out.line("// {}", kPhrases[sum % kPhrases.size()]);
  out.blank();
  out.line("Time: {}", input.time);
  out.line("Description: {}", description(kind, input.notes));
  out.line("Signature: {}", signature(kind, input));
  if (input.dump_name) out.line("Dump: {}", *input.dump_name);
  if (input.notes.session && !input.notes.session->renderer.empty()) {
    out.line("Drawing with: {}", input.notes.session->renderer);
  }
  out.blank();
  what_happened(out, kind, input);
  out.blank();
  key_thread_section(out, kind, input);
  if (!input.log.empty()) {
    out.line("-- What JVR was doing (its log) --");
    // Lines arrive with their URLs already shortened; the home folder is replaced later, in the
    // finished text.
    for (const std::string& line : input.log)
      out.line("{}", line);
    out.blank();
  }
  system_details(out, input);
  if (input.analysis) {
    // Given the same thread as the section above, so that it isn't listed twice.
    other_threads(out, *input.analysis, key_thread(kind, input));
    module_lines(out, *input.analysis);
  }
  return out.take();
}

}  // namespace jvr_crash::report
