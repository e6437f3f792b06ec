/*
 * Drags one file out to other X11 programs with the XDND protocol, and watches folders for what
 * then happens to it. The drag has a connection of its own: it grabs the pointer, tells the window
 * under it about each move, and on release sends the drop and serves the file's URI until the
 * target reports back. The source window must live through that last wait, because targets fetch
 * the data by asking it. The folder watch is separate and turns inotify records into the events
 * that drag_follow reads.
 */
#include "jvr_platform/drag_out.hpp"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>

#include "x11/connection.hpp"

namespace jvr_platform::drag_out {
namespace {

using Clock = std::chrono::steady_clock;
using drag_follow::Effect;

constexpr long kVersion = 5;
constexpr auto kGrabWait = std::chrono::seconds(2);
constexpr auto kFinishWait = std::chrono::seconds(30);

struct Atoms {
  Atom aware, proxy, enter, position, status, leave, drop, finished, selection, type_list,
      action_list, copy, move, link, uri_list, targets;

  explicit Atoms(const x11::Connection& c)
      : aware(c.atom("XdndAware")),
        proxy(c.atom("XdndProxy")),
        enter(c.atom("XdndEnter")),
        position(c.atom("XdndPosition")),
        status(c.atom("XdndStatus")),
        leave(c.atom("XdndLeave")),
        drop(c.atom("XdndDrop")),
        finished(c.atom("XdndFinished")),
        selection(c.atom("XdndSelection")),
        type_list(c.atom("XdndTypeList")),
        action_list(c.atom("XdndActionList")),
        copy(c.atom("XdndActionCopy")),
        move(c.atom("XdndActionMove")),
        link(c.atom("XdndActionLink")),
        uri_list(c.atom("text/uri-list")),
        targets(c.atom("TARGETS")) {}

  // An action outside these three, such as a target's private one, gives none.
  std::optional<Effect> effect(Atom action) const {
    if (action == copy) return Effect::copy;
    if (action == move) return Effect::move;
    if (action == link) return Effect::link;
    return std::nullopt;
  }
};

// The first 32-bit value of a window's property; none when it has none of that type.
std::optional<unsigned long> property(Display* d, ::Window w, Atom name, Atom type) {
  Atom got = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> out;
  // Xlib returns format 32 items as an array of long, even where long has 64 bits, so the value is
  // read as unsigned long.
  if (XGetWindowProperty(d, w, name, 0, 1, False, type, &got, &format, &n, &after, &data) ==
          Success &&
      data && got == type && format == 32 && n == 1)
    out = *reinterpret_cast<const unsigned long*>(data);
  // Data can come back even when the checks above turned it down, so it is freed on either path.
  if (data) XFree(data);
  return out;
}

// A window that takes drops: where messages go, and the version both sides speak.
struct Over {
  ::Window window = 0;
  ::Window proxy = 0;
  // The lower of the two versions: a target that speaks 4 gets 4, one that speaks 7 gets 5.
  long version = 0;
  bool operator==(const Over&) const = default;
};

// The XDND-aware window under the point, searched from the root down.
Over aware_under(const x11::Connection& c, const Atoms& a, int x, int y) {
  Display* d = c.get();
  ::Window current = c.root();
  // Each round steps into the child that holds the point. The root itself is not tested, and the
  // bound of 32 ends the search in a very deep tree.
  for (int depth = 0; depth < 32; ++depth) {
    if (current != c.root())
      if (const auto version = property(d, current, a.aware, XA_ATOM); version && *version >= 3) {
        Over o{current, current, std::min(kVersion, long(*version))};
        if (const auto proxy = property(d, current, a.proxy, XA_WINDOW)) o.proxy = ::Window(*proxy);
        return o;
      }
    int tx = 0, ty = 0;
    ::Window child = 0;
    // No child here means no aware window was met on the way down; window 0 in the result says so.
    if (!XTranslateCoordinates(d, c.root(), current, x, y, &tx, &ty, &child) || child == 0)
      return {};
    current = child;
  }
  return {};
}

// The source side of the drag: a window that is never mapped, owns the XDND selection and signs
// the messages. It keeps references to the connection and the atoms, so both must outlive it. A
// copy would destroy the same window twice, hence none is allowed.
class Source {
 public:
  Source(x11::Connection& c, const Atoms& a, std::string data)
      : c_(c), a_(a), data_(std::move(data)) {
    Display* d = c_.get();
    XSetWindowAttributes attrs{};
    window_ = XCreateWindow(d, c_.root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, 0, &attrs);
    const Atom types[] = {a_.uri_list};
    XChangeProperty(d, window_, a_.type_list, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(types), 1);
    const Atom actions[] = {a_.copy, a_.move, a_.link};
    XChangeProperty(d, window_, a_.action_list, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(actions), 3);
    // Owning the selection makes the server send targets' requests for the data to this window, so
    // it has to be in place before the first target is entered.
    XSetSelectionOwner(d, a_.selection, window_, CurrentTime);
  }
  ~Source() { XDestroyWindow(c_.get(), window_); }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  void send(const Over& to, Atom type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = to.window;  // the target's, also when a proxy takes the message
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(window_);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    // With an empty event mask the server delivers the message to the client that created the
    // destination window.
    XSendEvent(c_.get(), to.proxy, False, NoEventMask, &e);
    XFlush(c_.get());
  }

  // Hands the file's URI to a target that asks for it.
  void serve(const XSelectionRequestEvent& r) {
    Display* d = c_.get();
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    // None tells the requestor that it was refused. It stays so unless one of the branches below
    // stores the data.
    reply.xselection.property = None;
    // Old clients may leave the property unset; the ICCCM convention is then to use the target
    // atom as the property name.
    const Atom into = r.property != None ? r.property : r.target;
    if (r.selection == a_.selection && r.target == a_.uri_list) {
      XChangeProperty(d, r.requestor, into, a_.uri_list, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(data_.data()), int(data_.size()));
      reply.xselection.property = into;
    } else if (r.selection == a_.selection && r.target == a_.targets) {
      const Atom offered[] = {a_.targets, a_.uri_list};
      XChangeProperty(d, r.requestor, into, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 2);
      reply.xselection.property = into;
    }
    // The answer goes out for refusals too, as the requestor waits for it. It has to follow the
    // property change, because the requestor reads the property once told.
    XSendEvent(d, r.requestor, False, NoEventMask, &reply);
    XFlush(d);
  }

 private:
  x11::Connection& c_;
  const Atoms& a_;
  std::string data_;
  ::Window window_ = 0;
};

bool primary_down(const x11::Connection& c) {
  ::Window root = 0, child = 0;
  int rx = 0, ry = 0, x = 0, y = 0;
  unsigned mask = 0;
  // XQueryPointer returns False when the pointer is on another screen; the button then counts as
  // up.
  return XQueryPointer(c.get(), c.root(), &root, &child, &rx, &ry, &x, &y, &mask) &&
         (mask & Button1Mask) != 0;
}

// The action a drag asks for: a move with Shift, a link with Ctrl and Shift, else a copy.
Atom asked(const Atoms& a, unsigned state) {
  // Both keys are tested first, or Ctrl with Shift would be taken for Shift alone. Ctrl alone
  // gives a copy.
  if ((state & ShiftMask) != 0 && (state & ControlMask) != 0) return a.link;
  if ((state & ShiftMask) != 0) return a.move;
  return a.copy;
}

// The release the window layer missed while the pointer was ours, at the pointer's place.
void hand_back(const x11::Connection& c, ::Window owner, int root_x, int root_y) {
  if (owner == 0) return;
  Display* d = c.get();
  int x = 0, y = 0;
  ::Window child = 0;
  // The event carries both sets of coordinates, so the root position is translated into the
  // owner's own.
  XTranslateCoordinates(d, c.root(), owner, root_x, root_y, &x, &y, &child);
  XEvent e{};
  e.xbutton.type = ButtonRelease;
  e.xbutton.display = d;
  e.xbutton.window = owner;
  e.xbutton.root = c.root();
  e.xbutton.time = CurrentTime;
  e.xbutton.x = x;
  e.xbutton.y = y;
  e.xbutton.x_root = root_x;
  e.xbutton.y_root = root_y;
  // X reports the state from just before an event, so a release still shows its button as held.
  e.xbutton.state = Button1Mask;
  e.xbutton.button = Button1;
  e.xbutton.same_screen = True;
  XSendEvent(d, owner, True, ButtonReleaseMask, &e);
  XFlush(d);
}

// Takes an unsigned char because isalnum is undefined for negative values. The slash passes, so
// path separators stay readable.
bool unreserved(unsigned char c) {
  return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string uri_list(const std::filesystem::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (const char ch : file.string()) {
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + "\r\n";
}

// Blocks until the drag is over. An error means it never began, none means no target took the
// file, and a Dropped means one did, with the effect left out when it is not known. The primary
// button should be down on entry, since a button found up ends the drag at once.
std::expected<std::optional<Dropped>, std::string> drag(std::uintptr_t owner,
                                                        const std::filesystem::path& file,
                                                        const std::function<void()>& taken) {
  auto c = x11::Connection::open("");
  if (!c) return std::unexpected(std::string("no X display"));
  Display* d = c->get();
  const Atoms a(*c);
  Source source(*c, a, uri_list(file));

  // The window layer lets the pointer go at the end of its frame.
  const Cursor hand = XCreateFontCursor(d, XC_hand2);
  const auto grab_until = Clock::now() + kGrabWait;
  constexpr unsigned kMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  // The grab fails while another client holds the pointer, so it is tried again until two seconds
  // have passed.
  while (XGrabPointer(d, c->root(), False, kMask, GrabModeAsync, GrabModeAsync, None, hand,
                      CurrentTime) != GrabSuccess) {
    if (Clock::now() > grab_until) {
      XFreeCursor(d, hand);
      return std::unexpected(std::string("the pointer stays with another window"));
    }
    c->wait(10);
  }
  // Lets Escape arrive here whichever window has the focus. The result is not checked, since the
  // drag can go on without it.
  XGrabKeyboard(d, c->root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  XFlush(d);
  // Called once the pointer is held, so the error returns above happen without it.
  if (taken) taken();

  Over over;
  bool accepted = false;
  Atom action = None;
  bool cancelled = false;
  // The button may have come up before the grab was won, and then no release event would arrive.
  bool released = !primary_down(*c);
  int root_x = 0, root_y = 0;
  Time last = CurrentTime;
  while (!released && !cancelled) {
    if (!c->wait(100)) {
      // A release the grab missed ends the drag too.
      released = !primary_down(*c);
      continue;
    }
    while (XPending(d) > 0 && !released && !cancelled) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MotionNotify) {
        root_x = e.xmotion.x_root;
        root_y = e.xmotion.y_root;
        last = e.xmotion.time;
        const Over now = aware_under(*c, a, root_x, root_y);
        if (now.window != over.window) {
          // The old target must hear that the drag left before its record is overwritten. Its
          // acceptance is cleared as well, since the new target has not answered yet.
          if (over.window) source.send(over, a.leave, 0, 0, 0, 0);
          over = now;
          accepted = false;
          // The version sits in the top byte, so 5 becomes 0x05000000. Bit 0 stays clear, which
          // says that the message itself lists the types, here just one.
          if (over.window) source.send(over, a.enter, over.version << 24, long(a.uri_list), 0, 0);
        }
        // Sent on each motion, since the answer may change within one window. The point is packed
        // as x in the high half and y in the low half: 100, 200 becomes 6553800.
        if (over.window)
          source.send(over, a.position, 0, long(root_x) << 16 | long(root_y), long(last),
                      long(asked(a, e.xmotion.state)));
      } else if (e.type == ButtonRelease && e.xbutton.button == Button1) {
        root_x = e.xbutton.x_root;
        root_y = e.xbutton.y_root;
        last = e.xbutton.time;
        released = true;
      } else if (e.type == KeyPress && XLookupKeysym(&e.xkey, 0) == XK_Escape) {
        cancelled = true;
      } else if (e.type == ClientMessage && e.xclient.message_type == a.status &&
                 ::Window(e.xclient.data.l[0]) == over.window) {
        // Only the current target's status gets here, so a late answer from a window already left
        // changes nothing. Bit 0 says whether it would take the drop, and the last field names the
        // action it would perform.
        accepted = (e.xclient.data.l[1] & 1) != 0;
        action = Atom(e.xclient.data.l[4]);
      } else if (e.type == SelectionRequest) {
        source.serve(e.xselectionrequest);
      }
    }
  }
  // The grabs end before the drop is sent, so the user has pointer and keyboard back during the
  // wait for the target.
  XUngrabKeyboard(d, CurrentTime);
  XUngrabPointer(d, CurrentTime);
  XFreeCursor(d, hand);
  hand_back(*c, ::Window(owner), root_x, root_y);

  if (!over.window) return std::optional<Dropped>();
  // Escape wins even over a target that had accepted. The leave message lets the target drop its
  // highlight and state.
  if (cancelled || !accepted) {
    source.send(over, a.leave, 0, 0, 0, 0);
    return std::optional<Dropped>();
  }
  // Carries the time of the last pointer event, which the target uses when it asks for the
  // selection.
  source.send(over, a.drop, 0, long(last), 0, 0);
  const auto until = Clock::now() + kFinishWait;
  while (Clock::now() < until) {
    if (!c->wait(100)) continue;
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      // Targets commonly fetch the data only after the drop, so requests must still be answered
      // here or the file would not arrive.
      if (e.type == SelectionRequest) source.serve(e.xselectionrequest);
      if (e.type != ClientMessage || e.xclient.message_type != a.finished ||
          ::Window(e.xclient.data.l[0]) != over.window)
        continue;
      // Before version 5 the target says only that it is done; its last status names the action.
      if (over.version >= 5) {
        // From version 5 on, bit 0 tells whether the drop succeeded, and the field after it names
        // the action performed, which replaces the one from the last status.
        if ((e.xclient.data.l[1] & 1) == 0) return std::optional<Dropped>();
        action = Atom(e.xclient.data.l[2]);
      }
      return std::optional(Dropped{a.effect(action)});
    }
  }
  // A target that never finishes took the drop all the same; what it did is not known.
  return std::optional(Dropped{});
}

// A folder that cannot be watched is left out and the others still work. If inotify itself cannot
// start, the object stays usable and each read returns nothing.
Watch::Watch(std::span<const std::filesystem::path> folders)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_.get() < 0) return;
  for (const auto& folder : folders) {
    const int wd =
        ::inotify_add_watch(fd_.get(), folder.c_str(),
                            IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ONLYDIR);
    if (wd >= 0) folders_.emplace(wd, folder.string());
  }
}

std::vector<drag_follow::Event> Watch::read(int ms) {
  std::vector<drag_follow::Event> out;
  if (fd_.get() < 0) return out;
  pollfd p{fd_.get(), POLLIN, 0};
  // Waits up to ms for the first event; a timeout or an error gives an empty list.
  if (::poll(&p, 1, ms) <= 0) return out;
  alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
  // Reads until the queue is empty. The descriptor is non-blocking, so the last read fails instead
  // of waiting, and that ends the loop.
  for (;;) {
    const ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
    if (n <= 0) break;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
      inotify_event e{};
      std::memcpy(&e, buffer.data() + at, sizeof e);
      const char* name = buffer.data() + at + sizeof e;
      const auto folder = folders_.find(e.wd);
      // Skips records whose watch is not known, such as the queue overflow notice with its
      // descriptor of -1, and those without a name. Names are padded with NULs, so strnlen finds
      // the true end: "a.txt" in a field of 16 gives 5 characters.
      if (folder != folders_.end() && e.len > 0)
        out.push_back(
            {folder->second, e.mask, e.cookie, std::string(name, ::strnlen(name, e.len))});
      // The step uses the padded length: a header of 16 bytes and a name field of 16 put the next
      // record 32 bytes on.
      at += ssize_t(sizeof e + e.len);
    }
  }
  return out;
}

}  // namespace jvr_platform::drag_out
