#pragma once
// A test-only XDND source on its own connection: offers data by type and drags it over a
// window, answering the target's requests for the data (or, when silent, never).

#include <X11/Xlib.h>

#include <map>
#include <optional>
#include <string>

namespace desktop_test {

class XdndSource {
 public:
  XdndSource(const std::string& display, std::map<std::string, std::string> data,
             bool silent = false);
  ~XdndSource();
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;

  // XdndEnter and a first XdndPosition over the target: whether the answer accepts a copy;
  // none when no answer comes.
  std::optional<bool> enter(::Window target);
  // One more XdndPosition; its answer.
  std::optional<bool> move();
  // XdndDrop: whether the target's XdndFinished accepted it.
  std::optional<bool> drop();
  void leave();

 private:
  void send(const char* type, long l1, long l2, long l3, long l4);
  std::optional<XClientMessageEvent> answer(const char* type);

  Display* d_;
  ::Window window_;
  std::map<std::string, std::string> data_;
  bool silent_;
  ::Window target_ = 0;
  ::Window proxy_ = 0;
};

}  // namespace desktop_test
