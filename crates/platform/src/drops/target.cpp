/*
 * Receives XDND drops for the program's windows on a thread with its own X connection. The UI side
 * adds and removes windows through a queue and an eventfd; the worker marks each window with a
 * proxy window of its own, so the drag messages reach this connection. A Session follows one drag
 * through enter, position, and leave or drop, and reads the data at the first position. Results
 * wait per window under the shared mutex, and the UI callback tells the program to fetch them with
 * take and hovering.
 */
#include <X11/Xatom.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "jvr_platform/drops.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "kiln_tasks/thread.hpp"
#include "x11/connection.hpp"
#include "x11/transfer.hpp"

namespace jvr_platform::drops {

namespace {

// The XDND protocol version announced in XdndAware.
constexpr long kVersion = 5;

// One drag as the worker sees it; no other thread touches it. The read flag says the data was
// asked for, even when nothing usable came back.
struct Drag {
  ::Window source = 0;
  ::Window target = 0;  // the window of ours it is over
  std::vector<std::string> types;
  bool read = false;
  bool accepting = false;
  std::vector<std::string> texts;
};

// What the worker leaves for the UI side, guarded by Thread::mutex.
struct WindowState {
  std::deque<std::string> dropped;
  bool hovering = false;
};

}  // namespace

// State shared by the worker and the callers of Target. The mutex guards the fields that change
// while the thread runs; the eventfd is used without it.
struct Target::Thread {
  mutable std::mutex mutex;
  UiPass ui_pass;  // under mutex
  // The windows taking drops now. The worker looks a window up again before each change, as it may
  // have been removed during a drag.
  std::map<std::uintptr_t, WindowState> windows;
  // Kept in order, so adding and then removing a window before the worker wakes leaves it
  // unmarked.
  std::deque<std::pair<std::uintptr_t, bool>> changes;  // (window, add)
  bool stop = false;
  bool ready = false;
  // Non-blocking, since the loop also reads it after waking for an X event, when the counter may
  // be zero.
  UniqueFd wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  std::jthread thread;

  void pass() const {
    UiPass p;
    {
      std::lock_guard lock(mutex);
      // Copied under the lock and called outside it: the callback may call take or hovering, which
      // lock the same mutex.
      p = ui_pass;
    }
    if (p) p();
  }
  void poke() const {
    const std::uint64_t one = 1;
    // The write can be refused when the counter is full, but then a wake is already pending.
    [[maybe_unused]] const auto n = ::write(wake.get(), &one, sizeof one);
  }
  void run(std::string display);
};

namespace {

class Session {
 public:
  Session(x11::Connection c, Target::Thread& shared) : c_(std::move(c)), shared_(shared) {
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    // An input-only window outside the screen: it is never drawn and serves only to receive
    // messages and data.
    proxy_ = XCreateWindow(c_.get(), c_.root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                           CopyFromParent, CWEventMask, &a);
    // A proxy names itself, so sources know it is one.
    set_window_property(proxy_, "XdndProxy", proxy_);
    set_window_property(proxy_, "XdndAware", kVersion, XA_ATOM);
    XFlush(c_.get());
  }

  void change(std::uintptr_t window, bool add) {
    const auto w = static_cast<::Window>(window);
    if (add) {
      // XdndAware makes sources consider the window; XdndProxy sends their messages to our proxy.
      // The messages still name the window itself, which is how a drag finds its target.
      set_window_property(w, "XdndAware", kVersion, XA_ATOM);
      set_window_property(w, "XdndProxy", proxy_);
    } else {
      XDeleteProperty(c_.get(), w, c_.atom("XdndProxy"));
      XDeleteProperty(c_.get(), w, c_.atom("XdndAware"));
    }
    // A window already gone gives BadWindow, which is nothing to us.
    c_.sync_error();
  }

  void handle(const XEvent& e) {
    if (e.type != ClientMessage) return;
    const XClientMessageEvent& m = e.xclient;
    const Atom t = m.message_type;
    if (t == c_.atom("XdndEnter"))
      enter(m);
    else if (t == c_.atom("XdndPosition"))
      position(m);
    else if (t == c_.atom("XdndLeave"))
      leave(m);
    else if (t == c_.atom("XdndDrop"))
      drop(m);
  }

  x11::Connection& connection() { return c_; }

 private:
  void set_window_property(::Window w, const char* name, long value, Atom type = XA_WINDOW) {
    XChangeProperty(c_.get(), w, c_.atom(name), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  }

  std::string atom_name(Atom a) {
    if (a == None) return {};
    char* n = XGetAtomName(c_.get(), a);
    std::string out = n ? n : "";
    if (n) XFree(n);
    return out;
  }

  void enter(const XClientMessageEvent& m) {
    // A new enter replaces any drag still open, so a source that went away without a leave blocks
    // nothing.
    drag_ = Drag{.source = ::Window(m.data.l[0]), .target = m.window};
    if (m.data.l[1] & 1) {
      // More than three types: the source lists them in XdndTypeList.
      Atom type = None;
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      // Asks for at most 1024 atoms. A property of another type gives a count of zero, and the
      // loop adds nothing.
      if (XGetWindowProperty(c_.get(), drag_->source, c_.atom("XdndTypeList"), 0, 1024, False,
                             XA_ATOM, &type, &format, &n, &after, &data) == Success &&
          data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < n; ++i)
          drag_->types.push_back(atom_name(atoms[i]));
      }
      if (data) XFree(data);
      c_.sync_error();
    } else {
      // Up to three types travel in the message itself; unused places are zero.
      for (int i = 2; i <= 4; ++i)
        if (m.data.l[i]) drag_->types.push_back(atom_name(Atom(m.data.l[i])));
    }
  }

  // The data is read at the first position, and the answer follows it.
  void position(const XClientMessageEvent& m) {
    // Messages without an open drag, or from a source other than the one that entered, are
    // ignored.
    if (!drag_ || drag_->source != ::Window(m.data.l[0])) return;
    if (!drag_->read) {
      // Set before the transfer, so a failed read is not tried again at each movement of the
      // pointer.
      drag_->read = true;
      // One deadline for all types together: a slow source cannot use up the full limit once per
      // type.
      const auto deadline = std::chrono::steady_clock::now() + kReadLimit;
      drag_->texts = read(drag_->types, [&](std::string_view type) -> std::optional<std::string> {
        auto got = x11::transfer(c_, {.selection = c_.atom("XdndSelection"),
                                      .target = c_.atom(std::string(type).c_str()),
                                      .property = c_.atom("JVR_DROP"),
                                      .window = proxy_,
                                      .time = Time(m.data.l[3]),
                                      .deadline = deadline,
                                      .cap = kDataCap});
        if (!got) return std::nullopt;
        return std::move(got->bytes);
      });
      drag_->accepting = !drag_->texts.empty();
      set_hovering(drag_->target, drag_->accepting);
    }
    // In the second value bit 0 accepts the drop and bit 1 asks for further positions, so 3
    // accepts and 2 refuses. The two zeros are an empty rectangle, which holds back no positions.
    send(drag_->source, "XdndStatus",
         {long(drag_->target), drag_->accepting ? 3 : 2, 0, 0,
          drag_->accepting ? long(c_.atom("XdndActionCopy")) : 0});
  }

  void leave(const XClientMessageEvent& m) {
    if (!drag_ || drag_->source != ::Window(m.data.l[0])) return;
    set_hovering(drag_->target, false);
    drag_.reset();
  }

  void drop(const XClientMessageEvent& m) {
    if (!drag_ || drag_->source != ::Window(m.data.l[0])) return;
    const bool accepted = drag_->accepting;
    {
      std::lock_guard lock(shared_.mutex);
      auto it = shared_.windows.find(drag_->target);
      // A window removed during the drag has no state left, and its texts are discarded.
      if (it != shared_.windows.end()) {
        it->second.hovering = false;
        if (accepted)
          for (std::string& text : drag_->texts)
            it->second.dropped.push_back(std::move(text));
      }
    }
    // The texts were read at an earlier position, so the source may let go of its data as soon as
    // this arrives.
    send(drag_->source, "XdndFinished",
         {long(drag_->target), accepted ? 1 : 0, accepted ? long(c_.atom("XdndActionCopy")) : 0, 0,
          0});
    // The drag is closed before the UI is told; a later message from this source needs a new
    // enter.
    drag_.reset();
    shared_.pass();
  }

  // Call without the mutex held: both this method and the pass after it lock it.
  void set_hovering(::Window w, bool on) {
    {
      std::lock_guard lock(shared_.mutex);
      auto it = shared_.windows.find(w);
      if (it == shared_.windows.end()) return;
      it->second.hovering = on;
    }
    shared_.pass();
  }

  void send(::Window to, const char* type, std::array<long, 5> data) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = to;
    e.xclient.message_type = c_.atom(type);
    e.xclient.format = 32;
    std::copy(data.begin(), data.end(), e.xclient.data.l);
    // With no event mask the message goes to the client that created the window, whatever events
    // it selected.
    XSendEvent(c_.get(), to, False, NoEventMask, &e);
    c_.sync_error();
  }

  x11::Connection c_;
  // Outlives the session, which is a local of Thread::run.
  Target::Thread& shared_;
  ::Window proxy_ = 0;
  std::optional<Drag> drag_;
};

}  // namespace

void Target::Thread::run(std::string display) {
  auto c = x11::Connection::open(display);
  // Empty when no display could be opened. The loop then still takes changes and waits for the
  // stop.
  std::optional<Session> session;
  {
    std::lock_guard lock(mutex);
    if (c) session.emplace(std::move(*c), *this);
    ready = session.has_value();
  }
  // The windows taking drops now, marked again on a new connection.
  std::set<std::uintptr_t> marked;
  for (;;) {
    std::deque<std::pair<std::uintptr_t, bool>> todo;
    {
      std::lock_guard lock(mutex);
      if (stop) return;
      // Takes the whole queue at once, so the X calls below run without the lock and the UI side
      // does not wait for the server.
      todo.swap(changes);
    }
    for (auto [w, add] : todo)
      if (add)
        marked.insert(w);
      else
        marked.erase(w);
    // Another program closed the connection (its proxy window with it): a new one takes over.
    if (session && session->connection().lost()) {
      // The session holds the lost connection and its proxy window, so it goes before a new one is
      // made.
      session.reset();
      if (auto again = x11::Connection::open(display)) {
        session.emplace(std::move(*again), *this);
        // The marked set already holds this round's additions, so the queue is rebuilt from it and
        // each window gets the new proxy's id.
        todo.clear();
        for (const std::uintptr_t w : marked)
          todo.emplace_back(w, true);
      }
    }
    if (session) {
      for (auto [w, add] : todo)
        session->change(w, add);
      Display* d = session->connection().get();
      // Emptied before the poll: events Xlib has already read into its own queue no longer make
      // the socket readable, and would lie there until the next one came.
      while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        session->handle(e);
      }
    }
    // poll skips a negative descriptor, so without a session only the eventfd wakes the loop.
    pollfd fds[2] = {{wake.get(), POLLIN, 0},
                     {session ? session->connection().live_fd() : -1, POLLIN, 0}};
    // A lost connection is tried again after a second rather than waited on.
    const bool waiting = session && fds[1].fd >= 0;
    ::poll(fds, waiting ? 2 : 1, session && !waiting ? 1000 : -1);
    // One read clears the counter, so several pokes become one round. Callers queue their change
    // before poking, and the queue is read after this, so no change is missed.
    std::uint64_t drained = 0;
    [[maybe_unused]] const auto n = ::read(wake.get(), &drained, sizeof drained);
  }
}

Target::Target(std::string display, UiPass pass) : thread_(std::make_shared<Thread>()) {
  // Set before the thread starts, so no lock is needed here.
  thread_->ui_pass = std::move(pass);
  // A thread that ends by an exception, or none at all, leaves the target not ready.
  auto gone = [t = thread_.get()](const kiln_tasks::Fault&) {
    {
      std::lock_guard lock(t->mutex);
      t->ready = false;
    }
    t->pass();
  };
  thread_->thread = kiln_tasks::start_thread(
      "drop target", std::move(gone),
      [t = thread_.get(), display = std::move(display)] { t->run(display); });
}

Target::~Target() {
  {
    std::lock_guard lock(thread_->mutex);
    // Set before the poke, so the woken loop sees it and returns. The join must finish before the
    // shared state goes, as the thread holds only a plain pointer to it.
    thread_->stop = true;
  }
  thread_->poke();
  if (thread_->thread.joinable()) thread_->thread.join();
}

void Target::set_ui_pass(UiPass pass) {
  std::lock_guard lock(thread_->mutex);
  thread_->ui_pass = std::move(pass);
}

Target& program_target() {
  // The thread starts with the first call and has no callback until set_ui_pass gives one.
  static Target target(std::string(), {});
  return target;
}

bool Target::ready() const {
  std::lock_guard lock(thread_->mutex);
  // False until the worker has opened its connection, so a call right after construction may still
  // say no.
  return thread_->ready;
}

void Target::add(std::uintptr_t window) {
  {
    std::lock_guard lock(thread_->mutex);
    // Adding a window twice queues nothing the second time.
    if (!thread_->windows.try_emplace(window).second) return;
    thread_->changes.emplace_back(window, true);
  }
  thread_->poke();
}

void Target::remove(std::uintptr_t window) {
  {
    std::lock_guard lock(thread_->mutex);
    // Drops not yet taken go with the window's state. An unknown window queues nothing.
    if (!thread_->windows.erase(window)) return;
    thread_->changes.emplace_back(window, false);
  }
  thread_->poke();
}

std::vector<std::string> Target::take(std::uintptr_t window) {
  std::lock_guard lock(thread_->mutex);
  auto it = thread_->windows.find(window);
  if (it == thread_->windows.end()) return {};
  // Moved out and cleared under one lock, so each text is handed over once and a drop arriving
  // later waits for the next call.
  std::vector<std::string> out(std::make_move_iterator(it->second.dropped.begin()),
                               std::make_move_iterator(it->second.dropped.end()));
  it->second.dropped.clear();
  return out;
}

bool Target::hovering(std::uintptr_t window) const {
  std::lock_guard lock(thread_->mutex);
  auto it = thread_->windows.find(window);
  return it != thread_->windows.end() && it->second.hovering;
}

}  // namespace jvr_platform::drops

namespace jvr_platform::drops {

// Sends text through the same reading as a real drop, without an X source. None means the target
// is not ready or does not know the window, 0 that the text held nothing usable, 1 that something
// was queued.
std::optional<int> Target::test_drop(std::uintptr_t window, std::string_view text) {
  std::vector<std::string> texts =
      read({"text/plain;charset=utf-8"}, [&](std::string_view) { return std::string(text); });
  {
    std::lock_guard lock(thread_->mutex);
    auto it = thread_->windows.find(window);
    if (!thread_->ready || it == thread_->windows.end()) return std::nullopt;
    for (std::string& t : texts)
      it->second.dropped.push_back(std::move(t));
  }
  thread_->pass();
  // Moving the strings out does not change the vector's size, so this still tells whether any were
  // found.
  return texts.empty() ? 0 : 1;
}

}  // namespace jvr_platform::drops
