/*
 * Asks a selection's owner to convert its data into a property of our window, then collects that
 * property by the deadline. transfer() sends the request and waits through next(), while take()
 * reads and deletes each value. Short data comes in one piece; an owner with more announces INCR
 * and sends chunks, each released by the deletion of the one before.
 */
#include "x11/transfer.hpp"

#include <climits>

namespace jvr_platform::x11 {
namespace {

using Clock = std::chrono::steady_clock;

int left_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? int(left.count()) : 0;
}

template <class Match>
bool next(Connection& c, Clock::time_point deadline, XEvent& e, Match match) {
  for (;;) {
    // Queued events are looked at before the clock, so an answer that has already arrived counts
    // even at the deadline. Events that don't match are dropped.
    while (XPending(c.get()) > 0) {
      XNextEvent(c.get(), &e);
      if (match(e)) return true;
    }
    const int ms = left_ms(deadline);
    if (ms == 0) return false;
    c.wait(ms);
  }
}

// Reads and deletes the property (which tells an INCR owner to send the next chunk). False
// when it cannot be read or holds more than `room` bytes.
bool take(Connection& c, const TransferAsk& ask, std::size_t room, std::string& out, Atom& type) {
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // Xlib counts the length in 4-byte units, and one extra unit lets too much data show: room for
  // 10 bytes asks for 10 / 4 + 1 = 3 units, or 12 bytes. The bound keeps the count within a long.
  const long longs = room >= std::size_t(LONG_MAX / 4) ? LONG_MAX / 4 : long(room / 4 + 1);
  if (XGetWindowProperty(c.get(), ask.window, ask.property, 0, longs, True, AnyPropertyType, &type,
                         &format, &items, &after, &data) != Success)
    return false;
  bool fits = after == 0;
  if (data) {
    // Xlib hands out 32-bit items as longs, which take 8 bytes each on 64-bit Linux, so 3 such
    // items are 24 bytes here.
    const std::size_t unit = format == 32 ? sizeof(long) : std::size_t(format / 8);
    fits = fits && items * unit <= room;
    if (fits) out.assign(reinterpret_cast<const char*>(data), items * unit);
    XFree(data);
  }
  // The read deletes the property only when nothing was left over, so a value that was too long is
  // removed here.
  if (!fits) XDeleteProperty(c.get(), ask.window, ask.property);
  return fits;
}

}  // namespace

std::optional<Transfer> transfer(Connection& c, const TransferAsk& ask) {
  Display* d = c.get();
  // Clears an old value, which could otherwise be taken for the answer.
  XDeleteProperty(d, ask.window, ask.property);
  XConvertSelection(d, ask.selection, ask.target, ask.property, ask.window, ask.time);
  XFlush(d);
  XEvent e;
  if (!next(c, ask.deadline, e, [&](const XEvent& x) {
        return x.type == SelectionNotify && x.xselection.requestor == ask.window &&
               x.xselection.target == ask.target;
      }))
    return std::nullopt;
  // The owner refused, or nobody owns the selection.
  if (e.xselection.property == None) return std::nullopt;
  Transfer t;
  if (!take(c, ask, ask.cap, t.bytes, t.type)) return std::nullopt;
  if (t.type != c.atom("INCR")) return t;
  // INCR: every chunk arrives as a new value of the property; an empty one ends it.
  t.bytes.clear();
  for (;;) {
    // Deleting a chunk raises a PropertyNotify too; asking for PropertyNewValue skips those.
    if (!next(c, ask.deadline, e, [&](const XEvent& x) {
          return x.type == PropertyNotify && x.xproperty.window == ask.window &&
                 x.xproperty.atom == ask.property && x.xproperty.state == PropertyNewValue;
        }))
      return std::nullopt;
    std::string chunk;
    Atom type = None;
    // The cap holds for the sum: with a cap of 100 and 60 bytes gathered, the next chunk may have
    // 40.
    if (!take(c, ask, ask.cap - t.bytes.size(), chunk, type)) return std::nullopt;
    if (chunk.empty()) return t;
    t.type = type;
    t.bytes += chunk;
  }
}

}  // namespace jvr_platform::x11
