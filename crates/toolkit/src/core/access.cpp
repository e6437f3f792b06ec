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
  captions_.clear();
}

void AccessTree::add_caption(std::string_view text, Rect rect) {
  captions_.emplace_back(std::string(text), rect);
}

namespace {

bool names_itself(Role r) {
  return r == Role::button || r == Role::check_box || r == Role::radio_button || r == Role::link ||
         r == Role::text_input || r == Role::combo_box;
}

std::string caption_name(std::string_view text) {
  while (!text.empty() && (text.back() == ':' || text.back() == ' '))
    text.remove_suffix(1);
  std::string out;
  for (char c : text)
    if (c != '&') out += c;
  return out;
}

// Whether the text is drawn inside a control: its value (a field's digits), not a caption.
bool inside_a_control(Rect text, const std::vector<AccessNode>& nodes) {
  return std::ranges::any_of(nodes, [&](const AccessNode& n) {
    return names_itself(n.role) && n.rect.contains(text.center());
  });
}

// The caption a control sits beside (the nearest to its left on its row), else the nearest
// one above it; none when no caption other than its own name is there.
std::optional<std::string> group_of(const AccessNode& n,
                                    const std::vector<std::pair<std::string, Rect>>& captions,
                                    const std::vector<AccessNode>& nodes) {
  const std::pair<std::string, Rect>* beside = nullptr;
  const std::pair<std::string, Rect>* above = nullptr;
  for (const auto& c : captions) {
    const Rect& r = c.second;
    if (caption_name(c.first).empty() || caption_name(c.first) == n.label ||
        inside_a_control(r, nodes))
      continue;
    if (r.max.x <= n.rect.min.x + 4 && r.min.y < n.rect.max.y && r.max.y > n.rect.min.y) {
      if (!beside || r.max.x > beside->second.max.x) beside = &c;
    } else if (r.max.y <= n.rect.min.y + 3 && r.min.x < n.rect.max.x) {
      if (!above || r.max.y > above->second.max.y) above = &c;
    }
  }
  const auto* pick = beside ? beside : above;
  if (!pick) return std::nullopt;
  return caption_name(pick->first);
}

}  // namespace

void AccessTree::tell_apart() {
  std::vector<std::size_t> shared;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const AccessNode& a = nodes_[i];
    if (!names_itself(a.role) || a.label.empty() || a.hidden) continue;
    for (std::size_t j = 0; j < nodes_.size(); ++j) {
      const AccessNode& b = nodes_[j];
      if (i != j && b.role == a.role && b.label == a.label && b.parent == a.parent && !b.hidden) {
        shared.push_back(i);
        break;
      }
    }
  }
  std::vector<std::pair<std::size_t, std::string>> named;
  for (const std::size_t i : shared)
    if (auto group = group_of(nodes_[i], captions_, nodes_))
      named.emplace_back(i, nodes_[i].label + ", " + *group);
  for (auto& [i, label] : named) {
    for (AccessEvent& e : events_)
      if (e.node == nodes_[i].id) e.info.label = label;
    nodes_[i].label = std::move(label);
  }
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
