#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <climits>
#include <mutex>

#include "jvr_platform/clipboard.hpp"
#include "jvr_platform/clipboard_lock.hpp"
#include "x11/connection.hpp"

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

int left_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? int(left.count()) : 0;
}

// The reading side: a window of ours that the owner writes the text to.
class Selection {
 public:
  explicit Selection(x11::Connection c) : c_(std::move(c)) {
    Display* d = c_.get();
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    window_ = XCreateWindow(d, c_.root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWEventMask, &a);
    clipboard_ = c_.atom("CLIPBOARD");
    utf8_ = c_.atom("UTF8_STRING");
    incr_ = c_.atom("INCR");
    property_ = c_.atom("JVR_CLIPBOARD");
  }

  std::optional<std::string> text() {
    const auto deadline = Clock::now() + kReadLimit;
    for (Atom target : {utf8_, Atom(XA_STRING)}) {
      Atom type = None;
      std::optional<std::string> bytes = convert(target, deadline, type);
      if (!bytes) {
        if (Clock::now() >= deadline) return std::nullopt;
        continue;
      }
      // Some owners answer a UTF8_STRING request with STRING data; the type tells.
      return type == XA_STRING ? latin1_to_utf8(*bytes) : std::move(*bytes);
    }
    return std::nullopt;
  }

 private:
  // The bytes the owner gives for `target`; none when it refuses or is too slow.
  std::optional<std::string> convert(Atom target, Clock::time_point deadline, Atom& type) {
    Display* d = c_.get();
    XDeleteProperty(d, window_, property_);
    XConvertSelection(d, clipboard_, target, property_, window_, CurrentTime);
    XFlush(d);
    XEvent e;
    if (!next(deadline, e, [&](const XEvent& x) {
          return x.type == SelectionNotify && x.xselection.requestor == window_ &&
                 x.xselection.target == target;
        }))
      return std::nullopt;
    if (e.xselection.property == None) return std::nullopt;
    std::string out;
    if (!take(out, type)) return std::nullopt;
    if (type != incr_) return out;
    // INCR: every chunk arrives as a new value of the property; an empty one ends it.
    out.clear();
    for (Atom chunk_type = None;;) {
      if (!next(deadline, e, [&](const XEvent& x) {
            return x.type == PropertyNotify && x.xproperty.window == window_ &&
                   x.xproperty.atom == property_ && x.xproperty.state == PropertyNewValue;
          }))
        return std::nullopt;
      std::string chunk;
      if (!take(chunk, chunk_type)) return std::nullopt;
      if (chunk.empty()) return out;
      type = chunk_type;
      out += chunk;
    }
  }

  // Reads and deletes the property (which tells an INCR owner to send the next chunk).
  bool take(std::string& out, Atom& type) {
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(c_.get(), window_, property_, 0, LONG_MAX / 4, True, AnyPropertyType,
                           &type, &format, &items, &after, &data) != Success)
      return false;
    if (data) {
      const std::size_t unit = format == 32 ? sizeof(long) : std::size_t(format / 8);
      out.assign(reinterpret_cast<const char*>(data), items * unit);
      XFree(data);
    }
    return true;
  }

  template <class Match>
  bool next(Clock::time_point deadline, XEvent& e, Match match) {
    for (;;) {
      while (XPending(c_.get()) > 0) {
        XNextEvent(c_.get(), &e);
        if (match(e)) return true;
      }
      const int ms = left_ms(deadline);
      if (ms == 0) return false;
      c_.wait(ms);
    }
  }

  x11::Connection c_;
  ::Window window_ = 0;
  Atom clipboard_ = None, utf8_ = None, incr_ = None, property_ = None;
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
    if (!selection_)
      if (auto c = x11::Connection::open(display_)) selection_.emplace(std::move(*c));
    return selection_ ? selection_->text() : std::nullopt;
  }

  std::uint64_t sequence() override {
    std::lock_guard lock(sequence_mutex_);
    if (!changes_)
      if (auto c = x11::Connection::open(display_)) changes_.emplace(std::move(*c));
    return changes_ ? changes_->sequence() : 0;
  }

 private:
  std::string display_;
  Log log_;
  std::mutex read_mutex_;
  std::optional<Selection> selection_;
  std::mutex sequence_mutex_;
  std::optional<Changes> changes_;
};

}  // namespace

std::shared_ptr<Source> x11_source(std::string display, Log log) {
  return std::make_shared<X11Source>(std::move(display), std::move(log));
}

}  // namespace jvr_platform::clipboard
