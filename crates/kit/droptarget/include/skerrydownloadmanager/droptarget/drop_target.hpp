#pragma once
// The floating drop window: a 56 × 56 point borderless window showing the program's picture
// that takes dropped links, changes colour while acceptable data hovers over it, moves when
// dragged, opens the main window on a double click and asks for its menu on a right click.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "jvr_platform/desktop_log.hpp"
#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::droptarget {

inline constexpr const char* kTitle = "Skerry Download Manager drop target";
inline constexpr float kSide = 56;

struct Link {
  std::string text;
  bool operator==(const Link&) const = default;
};
struct Open {
  bool operator==(const Open&) const = default;
};
struct Menu {
  float x = 0;
  float y = 0;
  bool operator==(const Menu&) const = default;
};
struct Moved {
  float x = 0;
  float y = 0;
  bool operator==(const Moved&) const = default;
};
using Event = std::variant<Link, Open, Menu, Moved>;

// The texts dropped on the window whose pass this is (the main window's own drops).
std::vector<std::string> dropped(tk::Ui& ui);

class DropTarget {
 public:
  // `log` gets the off-screen self-test's line.
  DropTarget(tk::Pos2 position, jvr_platform::Log log);

  // Shows the window for this frame from the main window's pass; its events, dropped links
  // first.
  std::vector<Event> show(tk::Ui& ui);
  // After a zoom change: the position times the factor, and the window sized again.
  void rescale(tk::Ui& ui, float factor);
  tk::Pos2 position() const { return position_; }

 private:
  void self_test(tk::Ui& window);

  tk::Pos2 position_;
  jvr_platform::Log log_;
  bool self_tested_ = false;
  std::unique_ptr<tk::Images> images_;  // made with the first frame's context
};

}  // namespace skerrydownloadmanager::droptarget
