// A drop target as a file manager's folder window is one, for the GUI tests of drags out of
// the program: xdnd-target X Y WIDTH HEIGHT move|copy FOLDER
// Takes a dropped file:// URI and moves or copies that file into FOLDER, then says it did
// that action. Prints "ready", "over" at the first position, and "dropped PATH".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string decoded(const std::string& uri) {
  std::string out;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size()) {
      out += char(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: xdnd-target X Y WIDTH HEIGHT move|copy FOLDER\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  const bool move = std::string(argv[5]) == "move";
  const fs::path folder = argv[6];
  const auto atom = [&](const char* name) { return XInternAtom(d, name, False); };
  XSetWindowAttributes attrs{};
  attrs.override_redirect = True;
  attrs.background_pixel = 0x4080c0;
  attrs.event_mask = StructureNotifyMask | PropertyChangeMask;
  const ::Window w = XCreateWindow(d, DefaultRootWindow(d), std::atoi(argv[1]), std::atoi(argv[2]),
                                   unsigned(std::atoi(argv[3])), unsigned(std::atoi(argv[4])), 0,
                                   CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
  const long version = 5;
  XChangeProperty(d, w, atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
  XStoreName(d, w, "xdnd-target");
  XMapRaised(d, w);
  const Atom action = atom(move ? "XdndActionMove" : "XdndActionCopy");
  const auto reply = [&](::Window source, const char* type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = source;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(w);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, source, False, NoEventMask, &e);
    // Round trip: the server has the reply before anything this program says next reaches the
    // test, which then looks at what the source did with it.
    XSync(d, False);
  };
  bool over = false;
  ::Window source = 0;
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MapNotify) say("ready");
    if (e.type != ClientMessage && e.type != SelectionNotify) continue;
    if (e.type == ClientMessage && e.xclient.message_type == atom("XdndPosition")) {
      source = ::Window(e.xclient.data.l[0]);
      if (!over) say("over");
      over = true;
      reply(source, "XdndStatus", 1, 0, 0, long(action));
    } else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndDrop")) {
      source = ::Window(e.xclient.data.l[0]);
      XConvertSelection(d, atom("XdndSelection"), atom("text/uri-list"), atom("JVR_DROPPED"), w,
                        Time(e.xclient.data.l[2]));
      XFlush(d);
    } else if (e.type == SelectionNotify && e.xselection.property != None) {
      Atom type = None;
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(d, w, e.xselection.property, 0, 1 << 16, True, AnyPropertyType, &type,
                         &format, &n, &after, &data);
      std::string list(data ? reinterpret_cast<const char*>(data) : "", n);
      if (data) XFree(data);
      const std::string first = list.substr(0, list.find_first_of("\r\n"));
      const fs::path from = decoded(first.substr(first.rfind("file://", 0) == 0 ? 7 : 0));
      const fs::path to = folder / from.filename();
      std::error_code ec;
      fs::create_directories(folder, ec);
      if (move) {
        fs::rename(from, to, ec);
      } else {
        fs::copy_file(from, to, ec);
      }
      reply(source, "XdndFinished", ec ? 0 : 1, ec ? 0 : long(action), 0, 0);
      say(ec ? "failed " + ec.message() : "dropped " + to.string());
      over = false;
    }
  }
}
