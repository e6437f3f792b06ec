#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <mutex>

#include "jvr_platform/clipboard.hpp"
#include "jvr_platform/clipboard_lock.hpp"
#include "x11/connection.hpp"
#include "x11/transfer.hpp"

namespace jvr_platform::clipboard {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kReadLimit = std::chrono::seconds(2);

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The reading side: a window of ours that the owner writes the text to.
class Selection {
 public:
  explicit Selection(x11::Connection c) : c_(std::move(c)) {
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    window_ = XCreateWindow(c_.get(), c_.root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWEventMask, &a);
  }

  std::optional<std::string> text() {
    x11::TransferAsk ask{.selection = c_.atom("CLIPBOARD"),
                         .property = c_.atom("JVR_CLIPBOARD"),
                         .window = window_,
                         .deadline = Clock::now() + kReadLimit};
    for (Atom target : {c_.atom("UTF8_STRING"), Atom(XA_STRING)}) {
      ask.target = target;
      std::optional<x11::Transfer> got = x11::transfer(c_, ask);
      if (!got) {
        if (Clock::now() >= ask.deadline) return std::nullopt;
        continue;
      }
      // Some owners answer a UTF8_STRING request with STRING data; the type tells.
      return got->type == XA_STRING ? latin1_to_utf8(got->bytes) : std::move(got->bytes);
    }
    return std::nullopt;
  }
  bool lost() const { return c_.lost(); }

 private:
  x11::Connection c_;
  ::Window window_ = 0;
};

// The change count: XFixes owner-change events for CLIPBOARD on the root window.
class Changes {
 public:
  explicit Changes(x11::Connection c) : c_(std::move(c)) {
    int error_base = 0;
    fixes_ = XFixesQueryExtension(c_.get(), &event_base_, &error_base);
    if (fixes_)
      XFixesSelectSelectionInput(c_.get(), c_.root(), c_.atom("CLIPBOARD"),
                                 XFixesSetSelectionOwnerNotifyMask |
                                     XFixesSelectionWindowDestroyNotifyMask |
                                     XFixesSelectionClientCloseNotifyMask);
    XFlush(c_.get());
  }

  std::uint64_t sequence() {
    // Without XFixes every look counts as a change; the watcher still offers a text once.
    if (!fixes_) return ++count_;
    while (XPending(c_.get()) > 0) {
      XEvent e;
      XNextEvent(c_.get(), &e);
      if (e.type == event_base_ + XFixesSelectionNotify) ++count_;
    }
    return count_;
  }
  bool lost() const { return c_.lost(); }
  // What the count reached on the connection before, so that a new one goes on from there.
  void go_on_from(std::uint64_t count) { count_ = count; }

 private:
  x11::Connection c_;
  bool fixes_ = false;
  int event_base_ = 0;
  std::uint64_t count_ = 0;
};

class X11Source : public Source {
 public:
  X11Source(std::string display, Log log) : display_(std::move(display)), log_(std::move(log)) {}

  std::optional<std::string> text() override {
    std::lock_guard lock(read_mutex_);
    auto held = clipboard_lock();
    if (!held.owns_lock()) {
      if (log_)
        log_(LogLevel::Info, "clipboard: still in use elsewhere in JVR, not read or written");
      return std::nullopt;
    }
    // A connection another program closed is replaced at the next read.
    if (selection_ && selection_->lost()) selection_.reset();
    if (!selection_)
      if (auto c = x11::Connection::open(display_)) selection_.emplace(std::move(*c));
    return selection_ ? selection_->text() : std::nullopt;
  }

  std::uint64_t sequence() override {
    std::lock_guard lock(sequence_mutex_);
    if (changes_ && changes_->lost()) {
      // The owner may have changed meanwhile: the new count starts one on.
      carried_ = changes_->sequence() + 1;
      changes_.reset();
    }
    if (!changes_)
      if (auto c = x11::Connection::open(display_)) {
        changes_.emplace(std::move(*c));
        changes_->go_on_from(carried_);
      }
    return changes_ ? changes_->sequence() : carried_;
  }

 private:
  std::string display_;
  Log log_;
  std::mutex read_mutex_;
  std::optional<Selection> selection_;
  std::mutex sequence_mutex_;
  std::optional<Changes> changes_;
  std::uint64_t carried_ = 0;
};

}  // namespace

std::shared_ptr<Source> x11_source(std::string display, Log log) {
  return std::make_shared<X11Source>(std::move(display), std::move(log));
}

}  // namespace jvr_platform::clipboard
