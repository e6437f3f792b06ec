// The Files-in-the-queue page: how many of the queue's downloads run at once, the queue's
// downloads in order, and moving one up or down or out of the queue.
#include <algorithm>
#include <array>
#include <unordered_map>

#include "images.hpp"
#include "skerrydownloadmanager/chrome/shell_icons.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/fileicons/what.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/scheduler/scheduler.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/number.hpp"
#include "skerrydownloadmanager/winui/scroll_bar.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::scheduler {
namespace {

using dialogs::body::at;
using palette::Role;

constexpr float kFileRow = 17;
// The page size shared by the scroll limit, the reveal step, the scroll bar and the drawing loop,
// which have to agree on it.
constexpr std::size_t kShownRows = 17;

// The edges are measured from the window body's corner. Each column starts where the one before
// ends, and the last ends at 607, where the scroll bar begins.
struct Column {
  std::string_view title;
  float left = 0;
  float right = 0;
};
constexpr std::array<Column, 4> kColumns{
    {{"File Name", 230, 421}, {"Size", 421, 488}, {"Status", 488, 540}, {"Time left", 540, 607}}};

// A 19 × 21 button that shows a small picture and names itself by its tip.
bool icon_button(tk::Ui& ui, tk::Rect rect, std::string_view image, std::string_view tip,
                 bool enabled) {
  const auto& pal = theme::colors();
  // The face has an empty caption, so the description that follows is what gives the button its
  // name.
  tk::Response r = winui::button_face(
      ui, rect, "", enabled ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false);
  ui.describe(r,
              {.role = tk::Role::button, .enabled = enabled, .label = std::string(i18n::t(tip))});
  if (r.hovered) ui.hover_text(r, i18n::t(tip));
  if (const auto source = chrome::silk(image)) {
    // Centres the 16 × 16 picture in the 19 × 21 button: (19 - 16) / 2 = 1.5 and (21 - 16) / 2 =
    // 2.5.
    const tk::Rect icon = tk::Rect::from_size({rect.min.x + 1.5f, rect.min.y + 2.5f}, {16, 16});
    chrome::paint_image(ui, window_images(ui.context()), *source, icon);
    if (!enabled) {
      // A disabled picture is dimmed by laying the window's colour over it, at 170 of 255.
      palette::Colour veil = pal[Role::window];
      veil.a = 170;
      winui::solid(ui, icon, veil);
    }
  }
  return enabled && r.clicked;
}

}  // namespace

// Edits only the window's working copy: the order in `q.items` and the count's text in the form.
// `selected` must name a queue; the "Download limits" row, whose number equals the queue count,
// would be out of range here. Rows are drawn before a move or removal takes effect.
void Scheduler::files_page(tk::Ui& ui, tk::Pos2 c, float width,
                           const std::vector<model::Item>& items) {
  const auto& pal = theme::colors();
  winui::Painter p = dialogs::body::painter(ui, c, width);
  queue::Queue& q = queues[selected];
  Form& f = forms[selected];

  // "Download {files} files at the same time", the box in the slot.
  const std::string_view sentence = i18n::t("Download {files} files at the same time");
  // The translation decides where the box stands. Without the slot, `before` is the whole sentence
  // and `after` is empty; 7 is the length of "{files}".
  const auto slot = sentence.find("{files}");
  const std::string_view before = sentence.substr(0, slot);
  const std::string_view after =
      slot == std::string_view::npos ? std::string_view{} : sentence.substr(slot + 7);
  float box_x = 297;
  if (!before.empty()) {
    const tk::Rect drawn =
        winui::fit(p, c.x + 242, c.y + 66, before, pal[Role::text], c.x + width - 6, "sentence-0");
    // The box moves right only for long wording: text ending at 310 puts it at 313, while shorter
    // text leaves it at 297.
    box_x = std::max(box_x, drawn.max.x - c.x + 3);
  }
  // Named by the words before it, as a caption.
  winui::spin_box(ui, at(c, width, box_x, 53, 39, 23), f.files_at_once_text, 1, 99, true,
                  "files-at-once");
  if (!after.empty())
    winui::fit(p, c.x + box_x + 39 + 5, c.y + 66, after, pal[Role::text], c.x + width - 6,
               "sentence-1");

  // The list: frame, header and rows.
  const tk::Rect frame = at(c, width, 229, 82, 625 - 229, 416 - 82);
  winui::solid(ui, frame, pal[Role::list_frame]);
  winui::solid(ui, tk::Rect{{frame.min.x + 1, frame.min.y + 1}, {frame.max.x - 1, frame.max.y - 1}},
               pal[Role::list]);
  winui::solid(ui, at(c, width, 230, 83, 624 - 230, 106 - 83), pal[Role::header]);
  for (const Column& col : kColumns) {
    winui::text(p, c.x + col.left + 6, c.y + 99, i18n::t(col.title), pal[Role::text]);
    winui::solid(ui, at(c, width, col.right - 1, 83, 1, 23), pal[Role::header_line]);
  }

  // Holds pointers into `items`, so it is good for this call only.
  std::unordered_map<std::uint64_t, const model::Item*> by_id;
  by_id.reserve(items.size());
  for (const model::Item& item : items)
    by_id.emplace(item.id, &item);
  std::vector<std::pair<std::size_t, const model::Item*>> rows;  // (place in items, download)
  // An id with no matching download gets no row but stays in the queue, so a row number can differ
  // from its place. With items 5, 8, 9 and 8 unknown, the rows are places 0 and 2.
  for (std::size_t k = 0; k < q.items.size(); ++k)
    if (const auto it = by_id.find(q.items[k]); it != by_id.end()) rows.emplace_back(k, it->second);
  const std::size_t n = rows.size();
  // Downloads removed elsewhere can leave the selection past the end.
  if (files_view.selected_row && *files_view.selected_row >= n) files_view.selected_row.reset();

  const tk::Rect list = at(c, width, 230, 108, 624 - 230, 415 - 108);
  const tk::Response whole =
      ui.interact(list, tk::Id::of("row-list", "sched-files"), tk::Sense::clicks());
  winui::keep_keys(ui, whole, false, true, false);
  const bool bar = n > kShownRows;
  // The highest first row: 20 rows give 3. Without a bar it is 0, which also keeps the unsigned
  // subtraction from wrapping.
  const std::size_t most = bar ? n - kShownRows : 0;
  bool remove_key = false;
  const auto before_sel = files_view.selected_row;
  if (whole.has_focus && n > 0) {
    // Returning true takes the key out of the frame's events, so it is handled once; other keys
    // are left for the rest of the window.
    std::erase_if(ui.events(), [&](const tk::Event& e) {
      const auto* k = std::get_if<tk::ev::Key>(&e);
      if (!k || !k->pressed || !dialogs::body::plain(k->modifiers)) return false;
      // Selects row 0 ahead of the switch when nothing was selected, so the first Down lands on
      // row 0 instead of row 1. Delete and unhandled keys undo this, since they must not create a
      // selection.
      std::size_t& s = files_view.selected_row.emplace(files_view.selected_row.value_or(0));
      switch (k->key.code()) {
        case tk::Key::ArrowDown:
          if (before_sel) s = std::min(s + 1, n - 1);
          return true;
        case tk::Key::ArrowUp:
          s = s == 0 ? 0 : s - 1;
          return true;
        case tk::Key::Home:
          s = 0;
          return true;
        case tk::Key::End:
          s = n - 1;
          return true;
        case tk::Key::Delete:
          if (!before_sel) files_view.selected_row.reset();
          // Only noted here; the item is erased after drawing, because `rows` holds places that an
          // erase would shift.
          remove_key = before_sel.has_value();
          return true;
        default:
          if (!before_sel) files_view.selected_row = before_sel;
          return false;
      }
    });
  }
  if (files_view.selected_row != before_sel) files_view.reveal = true;
  if (whole.hovered) {
    // Part rows are saved up until they make a whole one: three turns of 0.4 scroll one row and
    // leave 0.2. The sum is signed so that scrolling above the top clamps to 0.
    files_view.wheel_rest += winui::wheel_rows(ui, kFileRow, float(kShownRows));
    const float turned = std::trunc(files_view.wheel_rest);
    files_view.wheel_rest -= turned;
    files_view.scroll =
        std::size_t(std::clamp<long>(long(files_view.scroll) + long(turned), 0, long(most)));
  }
  if (files_view.reveal && files_view.selected_row) {
    const std::size_t s = *files_view.selected_row;
    if (s < files_view.scroll) files_view.scroll = s;
    // Scrolls just far enough to make the selection the last visible row: row 20 gives 20 + 1 - 17
    // = 4.
    if (s >= files_view.scroll + kShownRows) files_view.scroll = s + 1 - kShownRows;
  }
  // Cleared after one use; otherwise the selection would pull the list back at each turn of the
  // wheel.
  files_view.reveal = false;
  // The list may have shrunk since the last frame.
  files_view.scroll = std::min(files_view.scroll, most);
  const float rows_right = bar ? 607.f : 624.f;
  if (bar) {
    float offset = float(files_view.scroll);
    if (scrollbar::bar(ui, tk::Id::with(whole.id, "bar"), at(c, width, 607, 108, 17, 307), true,
                       float(n), float(kShownRows), 1, offset))
      files_view.scroll = std::min(std::size_t(std::lround(offset)), most);
  }
  tk::AccessNode& node = ui.describe(
      whole, {.role = tk::Role::list_box, .label = std::string(i18n::t("Files in the queue"))});
  // Only visible rows are described, so the full count is given here and each row states its own
  // position, counted from 1.
  node.set_size = std::uint32_t(n);
  // Rows described until the matching pop_parent become children of the list.
  ui.access().push_parent(whole.id);
  for (std::size_t k = files_view.scroll; k < std::min(n, files_view.scroll + kShownRows); ++k) {
    const model::Item& item = *rows[k].second;
    const float top = 109 + kFileRow * float(k - files_view.scroll);
    const tk::Rect area = at(c, width, 230, top, rows_right - 230, kFileRow);
    const tk::Response r =
        ui.interact(area, tk::Id::with(whole.id, "row", k), tk::Sense::clicks_only());
    const bool chosen = files_view.selected_row == k;
    const std::string size = item.size ? model::size_list(*item.size) : std::string();
    const std::string status = item.status_text();
    std::string label = item.file_name;
    // Empty parts are skipped together with their comma, so a file without a size reads as its
    // name, a comma and its status.
    for (const std::string* part : {&size, &status})
      if (!part->empty()) label += (label.empty() ? "" : ", ") + *part;
    tk::AccessNode& row =
        ui.describe(r, {.role = tk::Role::list_box_option, .label = label, .selected = chosen});
    row.position_in_set = std::uint32_t(k + 1);
    row.set_size = std::uint32_t(n);
    if (r.clicked) {
      files_view.selected_row = k;
      // Focus goes to the list, not the row, because the key handling above tests the list's
      // focus.
      ui.request_focus(whole.id);
    }
    if (chosen)
      winui::solid(ui, area, pal[whole.has_focus ? Role::selection : Role::selection_inactive]);
    else if (r.pointer_down)
      winui::solid(ui, area, pal[Role::subtle_pressed]);
    else if (r.hovered)
      winui::solid(ui, area, pal[Role::subtle_hot]);
    winui::solid(ui, at(c, width, 230, top + 16, rows_right - 230, 1), pal[Role::grid]);
    const palette::Colour colour =
        pal[chosen && whole.has_focus ? Role::selection_text : Role::text];
    fileicons::paint_at(ui, window_images(ui.context()), fileicons::What::file(item.file_name),
                        c.x + 234, c.y + top, 16, winui::axis());
    const std::array<std::string, 4> cells{i18n::isolate(item.file_name), size, status,
                                           item.time_left()};
    for (std::size_t col = 0; col < kColumns.size(); ++col) {
      const Column& column = kColumns[col];
      // The first column leaves room for the icon, which starts at 234 and is 16 wide: 230 + 20 =
      // 250.
      const float x = column.left + (col == 0 ? 20.f : 6.f);
      winui::fit(p, c.x + x, c.y + top + 12, cells[col], colour, c.x + column.right - 3,
                 "sched-files-" + std::to_string(k) + "-" + std::to_string(col));
      winui::solid(ui, at(c, width, column.right - 1, top, 1, kFileRow), pal[Role::grid]);
    }
    if (chosen) winui::show_focus(ui, whole, area);
  }
  ui.access().pop_parent();

  // Read after the rows, so a click in this frame already counts for the buttons.
  const std::optional<std::size_t> s = files_view.selected_row;
  const bool down =
      icon_button(ui, at(c, width, 233, 427, 19, 21), "arrow_down", "Move down", s && *s + 1 < n);
  const bool up =
      icon_button(ui, at(c, width, 263, 427, 19, 21), "arrow_up", "Move up", s && *s > 0);
  const bool out = icon_button(ui, at(c, width, 290, 427, 19, 21), "cross", "Remove from the queue",
                               s.has_value());
  if (!s) return;
  const std::size_t place = rows[*s].first;
  if (down && *s + 1 < n) {
    // Swaps with the neighbour's place in the queue, not with the next index, so ids without a row
    // stay put: 5, 8, 9 with 8 unknown becomes 9, 8, 5.
    std::swap(q.items[place], q.items[rows[*s + 1].first]);
    files_view.selected_row = *s + 1;
    // This frame's scrolling is already settled, so the moved row is brought into view on the next
    // one.
    files_view.reveal = true;
  } else if (up && *s > 0) {
    std::swap(q.items[place], q.items[rows[*s - 1].first]);
    files_view.selected_row = *s - 1;
    files_view.reveal = true;
  } else if (out || remove_key) {
    q.items.erase(q.items.begin() + std::ptrdiff_t(place));
    // Nothing stays selected, so a repeated Delete does not remove the next download too.
    files_view.selected_row.reset();
  }
  // The rows on screen still show the old order, so another frame is needed.
  if (down || up || out || remove_key) ui.request_repaint();
}

}  // namespace skerrydownloadmanager::scheduler
