#pragma once
// One way of showing the icon, driven by the "tray icon" thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "jvr_platform/tray.hpp"

namespace jvr_platform::tray {

class Backend {
 public:
  virtual ~Backend() = default;
  // The descriptor to wait on for the backend's events.
  virtual int fd() const = 0;
  // Handles what arrived; icon events go to `emit`.
  virtual void dispatch(const std::function<void(IconEvent)>& emit) = 0;
  // Looks at the desktop: whether the icon is held and shown. May re-offer the icon.
  virtual Reading probe() = 0;
  // Shows the tooltip; false when it did not take.
  virtual bool apply_tooltip(const std::string& text) = 0;
  virtual std::uintptr_t window() const { return 0; }
  // Whether the pointer is on the icon, as the events handled so far tell.
  virtual std::optional<Hover> hover() const { return std::nullopt; }
  // Whether the way was cut off (another program closed its connection): it shows nothing from
  // then on and is made again.
  virtual bool lost() const { return false; }
};

std::unique_ptr<Backend> xembed(const Options& o);
// None when no StatusNotifierWatcher owns its name on the bus.
std::unique_ptr<Backend> status_notifier(const Options& o);

}  // namespace jvr_platform::tray
