/*
 * Repeats the open menu inside the owner window's accessibility tree, so a screen reader that
 * follows the owner's focus can learn which row is lit. mirror_for_screen_readers builds the nodes
 * and stores the lit row's id in memory; tell_screen_readers takes that id and sets it as the
 * active descendant, so it has to run afterwards for the same window.
 */
#include "popup_state.hpp"
#include "skerrydownloadmanager/chrome/measure.hpp"
#include "skerrydownloadmanager/chrome/popup.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"

namespace skerrydownloadmanager::chrome {
namespace {

// Keyed by viewport, so a menu in one window does not affect the focus reported in another.
tk::Id lit_record(tk::Ui& ui) {
  return tk::Memory::window_key(winui::keys::kMenuLitItem, ui.viewport_id());
}

// One level's node and rows; the id of the lit row when `lit` names one.
std::optional<tk::Id> mirror_level(tk::Ui& ui, std::string_view name, int level, tk::Rect rect,
                                   const std::vector<Row>& rows, std::optional<std::size_t> lit,
                                   std::optional<std::size_t> open) {
  // These ids differ from the ones used in the popup window, where the same rows have nodes of
  // their own.
  const tk::Id node = tk::Id::of("menu-mirror-node", name, level);
  const tk::Response whole = ui.interact(rect, node, tk::Sense::hover());
  ui.describe(whole, {.role = tk::Role::menu});
  ui.access().push_parent(node);
  std::optional<tk::Id> out;
  // Steps down with the same row and separator heights as level_content; if the two differed,
  // mirrored rows would no longer lie over the drawn ones.
  float y = rect.min.y + kFirstRow;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    if (r.kind == Row::Kind::separator) {
      y += kSeparatorHeight;
      continue;
    }
    const tk::Id id = tk::Id::of("menu-mirror-item", name, level, i);
    const tk::Rect row{{rect.min.x + 6, y}, {rect.max.x - 6, y + kRowHeight}};
    const tk::Response resp = ui.interact(row, id, tk::Sense::hover());
    const std::optional<bool> state = r.kind == Row::Kind::radio ? std::optional(r.marked)
                                      : r.kind == Row::Kind::item && r.marked ? std::optional(true)
                                                                              : std::nullopt;
    ui.describe(resp, {.role = tk::Role::menu_item,
                       .enabled = r.enabled,
                       .label = row_text(r),
                       .selected = state});
    if (r.kind == Row::Kind::sub) {
      tk::AccessNode& n = ui.access().node(id);
      n.has_popup = true;
      // A level 1 row is never reported as expanded, since sub-menus go no deeper.
      n.expanded = level == 0 && open == i;
    }
    if (lit == i) out = id;
    y += kRowHeight;
  }
  ui.access().pop_parent();
  return out;
}

}  // namespace

void mirror_for_screen_readers(tk::Ui& ui, std::string_view name, const std::vector<Row>& rows,
                               tk::Rect level0, MenuCursor c) {
  // Nothing is mirrored until a row is lit; the first-selectable marker is no row index and must
  // not be used as one.
  if (!c.lit || *c.lit == kFirstSelectable) return;
  // The mirror lies where the popup does, in the owner's own coordinates.
  const tk::Pos2 origin = owner_origin(ui);
  // Popup rectangles are in screen coordinates. A popup at x 500 over a window whose content
  // starts at 300 lies at 200 in the owner.
  auto local = [&](tk::Rect r) {
    return tk::Rect{{r.min.x - origin.x, r.min.y - origin.y},
                    {r.max.x - origin.x, r.max.y - origin.y}};
  };
  const tk::Rect area = local(level0);
  ui.interact(area, tk::Id::of("menu-mirror", name), tk::Sense::hover());
  const auto open = valid_open_sub(ui, name, rows);
  // Level 0's lit row is the answer unless the cursor is inside the open sub-menu, in which case
  // the result for level 1 replaces it.
  std::optional<tk::Id> lit =
      mirror_level(ui, name, 0, area, rows, inside(c.lit, rows.size()), open);
  const auto sub_rect = ui.memory().get<tk::Rect>(menu_key(name, winui::keys::kSubRect));
  if (open && sub_rect && c.sub_lit)
    lit = mirror_level(ui, name, 1, local(*sub_rect), rows[*open].sub,
                       inside(c.sub_lit, rows[*open].sub.size()), std::nullopt);
  if (lit) ui.memory().set(lit_record(ui), *lit);
}

void tell_screen_readers(tk::Ui& ui) {
  // Taking the record also removes it, so the lit row is not announced again once the menu stops
  // being mirrored.
  const auto lit = ui.memory().take<tk::Id>(lit_record(ui));
  if (!lit) return;
  const auto focused = ui.focused();
  // A focused widget without a node in this tree cannot carry the link, so the window's own node
  // is used and given the window role.
  const tk::Id target = focused && ui.access().find(*focused) ? *focused : ui.viewport_id();
  tk::AccessNode& n = ui.access().node(target);
  if (target == ui.viewport_id()) n.role = tk::Role::window;
  n.active_descendant = *lit;
}

}  // namespace skerrydownloadmanager::chrome
