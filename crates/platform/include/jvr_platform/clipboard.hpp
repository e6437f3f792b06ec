#pragma once
// The clipboard reader and the link watcher. The UI thread never reads the clipboard: it asks
// the reader for a read, gets a ticket and polls the answer once per frame. The watcher notices
// every change of the clipboard and offers each new text once.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "jvr_platform/desktop_log.hpp"

namespace jvr_platform::clipboard {

// Where the text comes from. `text` is called on the reader's thread and `sequence` on the
// watcher's, each always from the same one.
class Source {
 public:
  virtual ~Source() = default;
  // The clipboard's text; none when it holds no text or cannot be read. May block.
  virtual std::optional<std::string> text() = 0;
  // A number that changes whenever the clipboard may have changed.
  virtual std::uint64_t sequence() = 0;
};

// The X server's CLIPBOARD selection, as UTF8_STRING, else STRING, with INCR transfers and a
// 2 s limit per read, under the program-wide clipboard lock. The sequence counts XFixes
// owner changes. An empty name means $DISPLAY.
std::shared_ptr<Source> x11_source(std::string display, Log log);
// The off-screen test mode's clipboard: the whole text of the file (none when it is unset or
// cannot be read); the sequence is its modification time in nanoseconds since 1970.
std::shared_ptr<Source> file_source(std::optional<std::filesystem::path> path);

struct Pending {
  bool operator==(const Pending&) const = default;
};
// The answer for a ticket: still pending, or the text of the read (none: no text).
using Answer = std::variant<Pending, std::optional<std::string>>;

// One thread ("clipboard read") that reads on request. The answer for ticket n is the text of
// the first read that started after ticket n was given out.
class Reader {
 public:
  Reader(std::shared_ptr<Source> source, Log log);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // A new ticket; its answer asks the window for a UI pass. Never blocks on the clipboard.
  std::uint64_t ask();
  // A new ticket whose answer wakes nobody (the watcher's).
  std::uint64_t ask_quietly();
  Answer answer(std::uint64_t ticket) const;
  // Called on the reader's thread with the answer of `ticket` once it is there.
  void when_answered(std::uint64_t ticket, std::function<void(std::optional<std::string>)> fn);
  // The window's UI pass, set once the window exists.
  void set_ui_pass(UiPass pass);

 private:
  struct Waiter {
    std::uint64_t ticket;
    std::function<void(std::optional<std::string>)> fn;
  };
  std::uint64_t give_ticket(bool wake);
  void run(std::stop_token stop);

  std::shared_ptr<Source> source_;
  Log log_;
  mutable std::mutex mutex_;
  std::condition_variable_any asked_cv_;
  std::optional<std::string> text_;
  std::uint64_t asked_ = 0;
  std::uint64_t answered_ = 0;
  std::uint64_t wake_ticket_ = 0;
  std::vector<Waiter> waiters_;
  UiPass ui_pass_;
  std::jthread thread_;
};

// How the program's one reader is made on first use; call before `reader`.
struct Setup {
  bool offscreen = false;  // read JVR_TEST_CLIPBOARD instead
  std::string display;     // empty: $DISPLAY
  Log log;
};
void set_up(Setup setup);
// The program's reader, started on first use.
Reader& reader();
std::shared_ptr<Source> program_source();

// A pending read for a dialog field, answered exactly once.
class Prefill {
 public:
  explicit Prefill(Reader& r) : reader_(&r), ticket_(r.ask()) {}
  static Prefill ask() { return Prefill(reader()); }
  // Nothing while pending or after the first answer; else the answer (none: no text).
  std::optional<std::optional<std::string>> answer();

 private:
  Reader* reader_;
  std::uint64_t ticket_;
};

// The link watcher ("clipboard watch"): while switched on, each new text that appears on the
// clipboard is offered once, trimmed. A text already there when watching began is not.
class Watcher {
 public:
  struct Timing {
    std::chrono::milliseconds period{1000};  // between sequence looks
    std::chrono::milliseconds poll{20};      // between looks at the reader's answer
    std::chrono::milliseconds limit{5000};   // for one read
  };
  Watcher(Reader& reader, std::shared_ptr<Source> source, Timing timing, Log log);
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // The monitoring switch; the thread starts the first time it is switched on.
  void watch(bool on);
  // Takes the offered text, leaving none.
  std::optional<std::string> copied();
  void set_ui_pass(UiPass pass);

 private:
  void run(std::stop_token stop);

  Reader& reader_;
  std::shared_ptr<Source> source_;
  Timing timing_;
  Log log_;
  std::atomic<bool> watching_{false};
  std::atomic<std::uint64_t> turned_on_{0};
  std::mutex mutex_;
  std::condition_variable_any cv_;
  std::optional<std::string> copied_;
  UiPass ui_pass_;
  std::once_flag started_;
  std::jthread thread_;
};

// The program's watcher over `reader()`: the switch, written every frame, and the offer.
void watch(bool on);
std::optional<std::string> copied();
// The window's UI pass for the program's reader and watcher.
void set_window(UiPass pass);

}  // namespace jvr_platform::clipboard
