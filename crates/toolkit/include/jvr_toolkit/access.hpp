#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/geometry.hpp"
#include "jvr_toolkit/id.hpp"

namespace tk {

enum class Role : std::uint8_t {
  window,
  label,
  button,
  check_box,
  radio_button,
  link,
  text_input,
  combo_box,
  tab,
  menu,
  menu_item,
  menu_bar,
  list_box,
  list_box_option,
  tree,
  tree_item,
};

// The text in the visible form of text from outside, line breaks kept: what the text layer
// draws for it.
void visible_in_place(std::string& text);

// The role as the test dump writes it ("check box", "menu item").
std::string_view role_name(Role role);

// What a control says of itself for its node.
struct WidgetInfo {
  Role role = Role::label;
  bool enabled = true;
  std::string label;
  std::optional<bool> selected;  // none: the control has no checked or selected state
  std::optional<std::string> value;
};

// One node of a viewport's accessibility tree, rebuilt every pass.
struct AccessNode {
  Id id;
  std::optional<Id> parent;
  Role role = Role::label;
  std::string label;
  std::optional<std::string> value;
  bool enabled = true;
  std::optional<bool> selected;
  std::optional<bool> expanded;
  bool has_popup = false;
  std::optional<Id> active_descendant;
  bool hidden = false;
  std::optional<std::uint32_t> position_in_set;
  std::optional<std::uint32_t> set_size;
  Rect rect;
  bool focused = false;
};

enum class AccessEventKind : std::uint8_t {
  click,
  double_click,
  triple_click,
  focus,
  value_changed
};
std::string_view event_name(AccessEventKind kind);

// Something the pass announced to screen readers, with the node's information at the time.
struct AccessEvent {
  AccessEventKind kind = AccessEventKind::click;
  Id node;
  WidgetInfo info;
};

// The tree of one pass of one viewport: nodes in the order the controls described themselves,
// each under the parent open at the time.
class AccessTree {
 public:
  void clear();
  // The node of this id, made (under the open parent) on first use in the pass.
  AccessNode& node(Id id, Rect rect = {});
  const AccessNode* find(Id id) const;
  // The first node whose label is this text.
  const AccessNode* find_by_label(std::string_view label) const;
  void fill(Id id, const WidgetInfo& info);
  void announce(AccessEventKind kind, Id id, const WidgetInfo& info);
  // Every name and value, of the nodes and of the announcements, in the visible form of text
  // from outside (controls and broken bytes as escapes): a screen reader reads what the
  // window drew. Run once as the pass ends.
  void escape_texts();

  // A short text the window drew this pass (a caption, a group's title), kept to tell
  // controls apart.
  void add_caption(std::string_view text, Rect rect);
  // Controls of one parent that share a role and a name are told apart by the caption they
  // sit beside or under ("Browse, Temporary folder"), so that each has a name of its own
  // whatever page drew them. Run once as the pass ends, before the texts are escaped.
  void tell_apart();

  // Nodes made while a parent is open become its children.
  void push_parent(Id id) { parents_.push_back(id); }
  void pop_parent() {
    if (!parents_.empty()) parents_.pop_back();
  }

  const std::vector<AccessNode>& nodes() const { return nodes_; }
  const std::vector<AccessEvent>& events() const { return events_; }

 private:
  std::vector<AccessNode> nodes_;
  std::vector<AccessEvent> events_;
  std::vector<Id> parents_;
  std::vector<std::pair<std::string, Rect>> captions_;
};

}  // namespace tk
