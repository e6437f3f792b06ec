// The X tray (the system tray protocol with XEmbed): our icon window docked into the tray
// that owns _NET_SYSTEM_TRAY_S<screen>.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

#include "tray/backend.hpp"
#include "x11/connection.hpp"

namespace jvr_platform::tray {
namespace {

constexpr int kSize = 24;
constexpr long kRequestDock = 0;

class XEmbed : public Backend {
 public:
  XEmbed(x11::Connection c, const Options& o) : c_(std::move(c)), image_(o.image) {
    Display* d = c_.get();
    tray_atom_ = c_.atom(("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(d))).c_str());
    XSetWindowAttributes a{};
    a.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask |
                   EnterWindowMask | LeaveWindowMask;
    a.background_pixel = BlackPixel(d, DefaultScreen(d));
    window_ = XCreateWindow(d, c_.root(), 0, 0, kSize, kSize, 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWEventMask | CWBackPixel, &a);
    XStoreName(d, window_, "Skerry Download Manager");
    XClassHint hint{const_cast<char*>("skerrydownloadmanager"),
                    const_cast<char*>("skerrydownloadmanager")};
    XSetClassHint(d, window_, &hint);
    // Trays size the icon from its hints; without them it may get one pixel.
    XSizeHints size{};
    size.flags = PMinSize | PBaseSize;
    size.min_width = size.base_width = kSize;
    size.min_height = size.base_height = kSize;
    XSetWMNormalHints(d, window_, &size);
    // Version 0, mapped: the tray maps the window once it is embedded.
    const long info[2] = {0, 1};
    XChangeProperty(d, window_, c_.atom("_XEMBED_INFO"), c_.atom("_XEMBED_INFO"), 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(info), 2);
    // A new tray announces itself with MANAGER on the root window.
    XSelectInput(d, c_.root(), StructureNotifyMask);
    XFlush(d);
  }

  int fd() const override { return c_.live_fd(); }
  bool lost() const override { return c_.lost(); }
  std::uintptr_t window() const override { return window_; }
  std::optional<Hover> hover() const override { return hover_; }

  void dispatch(const std::function<void(IconEvent)>& emit) override {
    Display* d = c_.get();
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == ButtonRelease && e.xbutton.window == window_ && e.xbutton.button == Button1) {
        emit(Toggle{});
      } else if (e.type == ButtonPress && e.xbutton.window == window_ &&
                 e.xbutton.button == Button3) {
        hover_.reset();  // the menu takes the tooltip's place
        emit(MenuAt{e.xbutton.x_root, e.xbutton.y_root});
      } else if (e.type == EnterNotify && e.xcrossing.window == window_) {
        hover_ = Hover{e.xcrossing.x_root, e.xcrossing.y_root};
      } else if (e.type == LeaveNotify && e.xcrossing.window == window_) {
        hover_.reset();
      } else if (e.type == Expose && e.xexpose.window == window_ && e.xexpose.count == 0) {
        paint();
      } else if (e.type == ReparentNotify && e.xreparent.window == window_ &&
                 e.xreparent.parent == c_.root()) {
        // The tray went and the server gave the window back: keep it off the screen.
        XUnmapWindow(d, window_);
        docked_to_ = 0;
      } else if (e.type == ClientMessage && e.xclient.message_type == c_.atom("MANAGER") &&
                 Atom(e.xclient.data.l[1]) == tray_atom_) {
        docked_to_ = 0;  // the next look docks with the new tray
      }
    }
  }

  Reading probe() override {
    Display* d = c_.get();
    Reading r{.time = Clock::now()};
    const ::Window owner = XGetSelectionOwner(d, tray_atom_);
    if (owner == None) {
      r.answer = Reading::Answer::NoArea;
      return r;
    }
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, window_, &root, &parent, &children, &n) && children) XFree(children);
    XWindowAttributes wa{};
    XGetWindowAttributes(d, window_, &wa);
    r.answer = Clock::now() - r.time >= std::chrono::milliseconds(1500) ? Reading::Answer::Silent
                                                                        : Reading::Answer::Answered;
    r.held = parent != 0 && parent != c_.root();
    r.place = r.held && wa.map_state == IsViewable;
    // A tray that was still starting may have dropped the request: ask again while it holds
    // nothing of ours.
    if (owner != docked_to_ || (!r.held && r.time - docked_at_ >= std::chrono::seconds(4))) {
      dock(owner);
    }
    return r;
  }

  // The tooltip of the X tray is our own popup, drawn by the program's popup menus.
  bool apply_tooltip(const std::string&) override { return true; }

 private:
  void dock(::Window owner) {
    docked_to_ = owner;
    docked_at_ = Clock::now();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = owner;
    e.xclient.message_type = c_.atom("_NET_SYSTEM_TRAY_OPCODE");
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = kRequestDock;
    e.xclient.data.l[2] = long(window_);
    XSendEvent(c_.get(), owner, False, NoEventMask, &e);
    c_.sync_error();
  }

  // The image scaled to the window, over the tray's black.
  void paint() {
    if (image_.width <= 0 || image_.height <= 0 ||
        image_.rgba.size() < std::size_t(image_.width) * std::size_t(image_.height) * 4)
      return;
    Display* d = c_.get();
    XWindowAttributes wa{};
    XGetWindowAttributes(d, window_, &wa);
    const int w = std::max(1, wa.width), h = std::max(1, wa.height);
    XImage* img = XCreateImage(d, wa.visual, unsigned(wa.depth), ZPixmap, 0, nullptr, unsigned(w),
                               unsigned(h), 32, 0);
    if (!img) return;
    img->data = static_cast<char*>(std::malloc(std::size_t(img->bytes_per_line) * h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p =
            &image_
                 .rgba[(std::size_t(y * image_.height / h) * image_.width + x * image_.width / w) *
                       4];
        const auto mix = [&](int ch) { return unsigned(p[ch]) * p[3] / 255; };
        XPutPixel(img, x, y, mix(0) << 16 | mix(1) << 8 | mix(2));
      }
    GC gc = XCreateGC(d, window_, 0, nullptr);
    XPutImage(d, window_, gc, img, 0, 0, 0, 0, unsigned(w), unsigned(h));
    XFreeGC(d, gc);
    XDestroyImage(img);
    XFlush(d);
  }

  x11::Connection c_;
  Image image_;
  Atom tray_atom_ = None;
  ::Window window_ = 0;
  ::Window docked_to_ = 0;
  Clock::time_point docked_at_{};
  std::optional<Hover> hover_;
};

// Without an X server nothing can be shown; every look says so.
class Nowhere : public Backend {
 public:
  int fd() const override { return -1; }
  void dispatch(const std::function<void(IconEvent)>&) override {}
  Reading probe() override { return Reading{.time = Clock::now()}; }
  bool apply_tooltip(const std::string&) override { return false; }
};

}  // namespace

std::unique_ptr<Backend> xembed(const Options& o) {
  auto c = x11::Connection::open(o.display);
  if (!c) return std::make_unique<Nowhere>();
  return std::make_unique<XEmbed>(std::move(*c), o);
}

}  // namespace jvr_platform::tray
