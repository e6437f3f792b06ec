#include "jvr_toolkit/access.hpp"

#include <algorithm>
#include <array>

#include "kiln_text/visible.hpp"

namespace tk {

std::string_view role_name(Role role) {
  static constexpr std::array<std::string_view, 16> kNames = {
      "window",     "label",           "button", "check box", "radio button", "link",
      "text input", "combo box",       "tab",    "menu",      "menu item",    "menu bar",
      "list box",   "list box option", "tree",   "tree item"};
  return kNames[static_cast<std::size_t>(role)];
}

std::string_view event_name(AccessEventKind kind) {
  static constexpr std::array<std::string_view, 5> kNames = {
      "click", "double click", "triple click", "focus", "value changed"};
  return kNames[static_cast<std::size_t>(kind)];
}

void AccessTree::clear() {
  nodes_.clear();
  events_.clear();
  parents_.clear();
}

AccessNode& AccessTree::node(Id id, Rect rect) {
  auto it = std::ranges::find_if(nodes_, [&](const AccessNode& n) { return n.id == id; });
  if (it != nodes_.end()) return *it;
  AccessNode& n = nodes_.emplace_back();
  n.id = id;
  n.rect = rect;
  if (!parents_.empty()) n.parent = parents_.back();
  return n;
}

const AccessNode* AccessTree::find(Id id) const {
  auto it = std::ranges::find_if(nodes_, [&](const AccessNode& n) { return n.id == id; });
  return it == nodes_.end() ? nullptr : &*it;
}

const AccessNode* AccessTree::find_by_label(std::string_view label) const {
  auto it = std::ranges::find_if(nodes_, [&](const AccessNode& n) { return n.label == label; });
  return it == nodes_.end() ? nullptr : &*it;
}

void AccessTree::fill(Id id, const WidgetInfo& info) {
  AccessNode& n = node(id);
  n.role = info.role;
  n.enabled = info.enabled;
  n.label = info.label;
  n.selected = info.selected;
  n.value = info.value;
}

void AccessTree::announce(AccessEventKind kind, Id id, const WidgetInfo& info) {
  events_.push_back({kind, id, info});
}

void visible_in_place(std::string& text) {
  if (kiln_text::may_need_escape(text))
    text = kiln_text::visible_keeping_isolates(text, kiln_text::Breaks::Kept);
}

void AccessTree::escape_texts() {
  auto escape = [](std::string& label, std::optional<std::string>& value) {
    visible_in_place(label);
    if (value) visible_in_place(*value);
  };
  for (AccessNode& n : nodes_)
    escape(n.label, n.value);
  for (AccessEvent& e : events_)
    escape(e.info.label, e.info.value);
}

}  // namespace tk
