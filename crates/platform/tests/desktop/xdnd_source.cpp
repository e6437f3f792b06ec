/*
 * Plays the source's side of an XDND drag on its own X connection. The constructor publishes the
 * offered types and claims the selection, then enter(), move() and drop() each send a message and
 * wait in answer() for the target's reply. There is no background thread, so the target's requests
 * for data are served only while one of those calls is waiting. enter() has to come first, because
 * it sets the target and proxy windows that the later messages use.
 */
#include "xdnd_source.hpp"

#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace desktop_test {

XdndSource::XdndSource(const std::string& display, std::map<std::string, std::string> data,
                       bool silent)
    : d_(XOpenDisplay(display.c_str())), data_(std::move(data)), silent_(silent) {
  if (!d_) throw std::runtime_error("no X display " + display);
  window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
  std::vector<Atom> types;
  for (const auto& [type, bytes] : data_)
    types.push_back(XInternAtom(d_, type.c_str(), False));
  // The full list of types goes here because XdndEnter has room for three. Xlib takes format 32
  // data as an array of long-sized items, which Atom is.
  XChangeProperty(d_, window_, XInternAtom(d_, "XdndTypeList", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(types.data()), int(types.size()));
  XSetSelectionOwner(d_, XInternAtom(d_, "XdndSelection", False), window_, CurrentTime);
  // The round trip makes sure the server has the type list and the selection owner before a drag
  // can start.
  XSync(d_, False);
}

XdndSource::~XdndSource() {
  XDestroyWindow(d_, window_);
  XCloseDisplay(d_);
}

void XdndSource::send(const char* type, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = target_;  // the target, also when the message goes to its proxy
  e.xclient.message_type = XInternAtom(d_, type, False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(window_);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d_, proxy_, False, NoEventMask, &e);
  // leave() does not wait for a reply, so the message has to be pushed out here.
  XFlush(d_);
}

// Serves data requests until the target's message of that type comes (30 s at most).
std::optional<XClientMessageEvent> XdndSource::answer(const char* type) {
  const Atom wanted = XInternAtom(d_, type, False);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    while (XPending(d_) > 0) {
      XEvent e;
      XNextEvent(d_, &e);
      // Messages of another type are dropped, so a late XdndStatus does not end the wait for
      // XdndFinished.
      if (e.type == ClientMessage && e.xclient.message_type == wanted) return e.xclient;
      if (e.type != SelectionRequest || silent_) continue;
      const XSelectionRequestEvent& r = e.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = r.requestor;
      reply.xselection.selection = r.selection;
      reply.xselection.target = r.target;
      reply.xselection.time = r.time;
      // None tells the requestor that it gets no data. It stays so when the requested type is not
      // among those offered.
      reply.xselection.property = None;
      char* name = XGetAtomName(d_, r.target);
      auto it = data_.find(name ? name : "");
      if (name) XFree(name);
      if (it != data_.end()) {
        XChangeProperty(d_, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(it->second.data()),
                        int(it->second.size()));
        reply.xselection.property = r.property;
      }
      XSendEvent(d_, r.requestor, False, NoEventMask, &reply);
      XFlush(d_);
    }
    // Events already read into Xlib's queue would not wake poll, so the queue is emptied first.
    // The 100 ms limit lets the loop look at its deadline again.
    pollfd p{ConnectionNumber(d_), POLLIN, 0};
    ::poll(&p, 1, 100);
  }
  return std::nullopt;
}

std::optional<bool> XdndSource::enter(::Window target) {
  target_ = target;
  proxy_ = target;
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  // A target may name another window to receive its messages. Without that property, they go to
  // the target itself.
  if (XGetWindowProperty(d_, target, XInternAtom(d_, "XdndProxy", False), 0, 1, False, XA_WINDOW,
                         &type, &format, &n, &after, &data) == Success &&
      data && n == 1)
    proxy_ = *reinterpret_cast<const ::Window*>(data);
  if (data) XFree(data);
  std::vector<long> first(3, 0);
  int i = 0;
  for (const auto& [t, bytes] : data_)
    if (i < 3) first[i++] = long(XInternAtom(d_, t.c_str(), False));
  // The high byte carries protocol version 5 and the lowest bit says that there are more than
  // three types. Four types give 0x05000001, and unused slots stay 0.
  const long more = data_.size() > 3 ? 1 : 0;
  send("XdndEnter", 5l << 24 | more, first[0], first[1], first[2]);
  return move();
}

std::optional<bool> XdndSource::move() {
  // The position is packed with x in the upper 16 bits and y in the lower, here 10 and 10.
  send("XdndPosition", 0, 10 << 16 | 10, CurrentTime,
       long(XInternAtom(d_, "XdndActionCopy", False)));
  auto status = answer("XdndStatus");
  if (!status) return std::nullopt;
  // Bit 0 is the target's yes or no, while no reply within the limit gives an empty result instead
  // of a refusal.
  return (status->data.l[1] & 1) != 0;
}

std::optional<bool> XdndSource::drop() {
  send("XdndDrop", 0, CurrentTime, 0, 0);
  auto finished = answer("XdndFinished");
  if (!finished) return std::nullopt;
  return (finished->data.l[1] & 1) != 0;
}

void XdndSource::leave() {
  send("XdndLeave", 0, 0, 0, 0);
}

}  // namespace desktop_test
