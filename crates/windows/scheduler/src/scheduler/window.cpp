// The Scheduler window: the queue tree, the pages of the selected queue or the download
// limits, the bottom buttons, the new-queue prompt and the delete question.
#include <algorithm>
#include <array>

#include "images.hpp"
#include "skerrydownloadmanager/chrome/shell_icons.hpp"
#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/help/help.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/icons/icon.hpp"
#include "skerrydownloadmanager/scheduler/scheduler.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/number.hpp"
#include "skerrydownloadmanager/winui/scroll_bar.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/tabs.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::scheduler {
namespace {

using dialogs::body::at;
using palette::Role;

// The window's own key, also handed to the delete question and the name prompt as their last
// argument.
constexpr std::string_view kWindow = "scheduler";
constexpr std::string_view kPrompt = "queue-name";
constexpr std::string_view kHelpPage = "queues-and-scheduler.md#the-scheduler-window";
// Row height of the tree. The tree box is 419 high, less one pixel of border and one of margin at
// both ends, so 415 / 16 gives 25 whole rows to a page.
constexpr float kRow = 16;
// Memory flag saying the open prompt has already had its first focus. It is removed when the
// prompt goes away, so the next prompt focuses its box again.
const tk::Id kPromptFocused = tk::Id::of("queue-name-focused");
constexpr tk::Rect kTree{{11, 44}, {184, 463}};

// Folds ASCII letters and leaves other bytes as they are, so multi-byte UTF-8 characters come
// through whole, but an accented capital and its small letter still compare as different.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Cuts white space at both ends and keeps it inside: for "  a b " the first kept index is 2 and
// the last is 4, so 4 - 2 + 1 = 3 characters remain. Text of nothing but white space gives an
// empty string, which the prompt treats as no name.
std::string trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

// The prompt refuses a name any working queue has, stored or translated, in any case.
bool name_taken(const std::vector<queue::Queue>& queues, std::string_view name) {
  const std::string wanted = lower(name);
  // Both forms are compared because the tree shows the translated name: a name that differs from
  // the stored one could still look identical to an existing row.
  return std::ranges::any_of(queues, [&](const queue::Queue& q) {
    return lower(q.name) == wanted || lower(i18n::t(q.name)) == wanted;
  });
}

// Takes the first press of the key when the focused control is this one.
bool take_plain(tk::Ui& ui, tk::Key key) {
  return dialogs::body::take_key(ui, key, false);
}

// A limit box keeps what was typed, even when it leaves the box empty, so that Apply's
// fallbacks apply; a text out of range shows the error frame.
tk::Response limit_box(tk::Ui& ui, tk::Rect rect, std::string& text, std::uint64_t most,
                       bool enabled) {
  winui::Painter p = winui::window_painter(ui);
  winui::field_frame(p, rect, enabled ? winui::kFieldEnabled : winui::kFieldDisabled);
  const tk::Response r = winui::field_text(ui, rect, text, enabled);
  // An empty or unreadable text gets the error frame as well, and so does 0. The frame is a notice
  // and nothing more: the text is not changed here, and state() later picks the number to use.
  const auto v = winui::parse_number(text);
  if (!v || *v < 1 || *v > most) winui::error_frame(p, rect);
  if (r.has_focus) winui::focus_bottom(p, rect);
  return r;
}

}  // namespace

// Handles keys, typing, wheel, scroll bar and clicks for the tree, then draws it. The rows are the
// queues in order plus a last one for the download limits, so selected == queues.size() means the
// limits row. Returns true when Delete was pressed on the focused tree and blocked is false; the
// caller decides whether the selected queue may be deleted.
bool Scheduler::queue_tree(tk::Ui& ui, tk::Pos2 corner, float width, bool blocked) {
  const auto& pal = theme::colors();
  const std::size_t n = queues.size() + 1;
  const tk::Rect box = at(corner, width, kTree.min.x, kTree.min.y, kTree.width(), kTree.height());
  winui::solid(ui, box, pal[Role::list]);
  winui::Painter p = dialogs::body::painter(ui, corner, width);
  const float inner_top = box.min.y + 1, inner_bottom = box.max.y - 1;
  const auto page = std::size_t((inner_bottom - inner_top - 2) / kRow);
  const bool bar = n > page;
  const float rows_left = box.min.x + 1;
  const float rows_right = box.max.x - 1 - (bar ? scrollbar::kThickness : 0.f);
  // The largest first row that still fills the page: 30 rows with 25 to a page give 5. The test
  // comes before the subtraction because both numbers are unsigned and a short list would wrap
  // round.
  const std::size_t most = n > page ? n - page : 0;

  const tk::Response whole =
      ui.interact(box, tk::Id::with(ui.viewport_id(), "sched-tree"), tk::Sense::clicks());
  winui::keep_keys(ui, whole, false, true, false);
  // Kept so that the end of the method can tell whether anything in this frame moved the
  // selection, whichever input did it.
  const std::size_t before = selected;
  bool asked_delete = false;
  if (whole.has_focus) {
    // Handled presses are erased from the event list, so controls that run later in the frame do
    // not act on them too. Presses with modifiers, and keys not listed here, stay in it.
    std::erase_if(ui.events(), [&](const tk::Event& e) {
      const auto* k = std::get_if<tk::ev::Key>(&e);
      if (!k || !k->pressed || !dialogs::body::plain(k->modifiers)) return false;
      // The scroll position does not move until all the events are handled, so several presses in
      // one frame are measured against the same visible page.
      const std::size_t first_shown = tree.scroll, last_shown = tree.scroll + page - 1;
      switch (k->key.code()) {
        case tk::Key::ArrowDown:
          selected = std::min(selected + 1, n - 1);
          return true;
        case tk::Key::ArrowUp:
          selected = selected == 0 ? 0 : selected - 1;
          return true;
        case tk::Key::Home:
          selected = 0;
          return true;
        case tk::Key::End:
          selected = n - 1;
          return true;
        case tk::Key::PageDown:
          // The first press goes to the last visible row, the next one a page less one row
          // further. With 25 rows shown from 0, row 3 goes to 24 and then to 48; the reveal step
          // then scrolls to 24, so the old last row becomes the top one.
          selected = std::min(selected == last_shown ? selected + page - 1 : last_shown, n - 1);
          return true;
        case tk::Key::PageUp:
          // Mirror of PageDown: first to the top visible row, then 24 rows up with a page of 25.
          // From row 30 that is 6; from row 24 or less it is 0, and the test keeps the unsigned
          // subtraction from wrapping.
          selected = selected == first_shown ? (selected > page - 1 ? selected - (page - 1) : 0)
                                             : first_shown;
          return true;
        // The press is swallowed without effect. A space arriving as a Text event still counts for
        // the type-ahead below.
        case tk::Key::Space:
          return true;
        case tk::Key::Delete:
          // The press is consumed even when blocked, so it does not pass on to another control
          // while a question is open.
          if (!blocked) asked_delete = true;
          return true;
        default:
          return false;
      }
    });
  }
  // Marks a selection reached by typing, since that case leaves the pickers open at the end of the
  // method.
  bool typed_to = false;
  if (whole.has_focus) {
    std::string typed;
    std::erase_if(ui.events(), [&](const tk::Event& e) {
      const auto* t = std::get_if<tk::ev::Text>(&e);
      if (!t) return false;
      // Control characters and DEL are dropped. The cast matters: where char is signed, the bytes
      // of a UTF-8 character above 0x7f would be negative and fail the test.
      for (const char c : t->text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) typed.push_back(c);
      return true;
    });
    if (!typed.empty()) {
      // Built in row order with the limits row last, so an index into labels is also a value for
      // selected. The translated names are used because those are what the user sees and types.
      std::vector<std::string> labels;
      for (const queue::Queue& q : queues)
        labels.emplace_back(i18n::t(q.name));
      labels.emplace_back(i18n::t("Download limits"));
      const tk::Id key = tk::Id::of("row-list-typed", "sched-tree");
      const auto found =
          winui::type_ahead(labels, selected, typed,
                            ui.memory().get<winui::Typed>(key).value_or(winui::Typed{}), ui.time());
      // The record goes back into memory even when no row matched, so that letters typed over
      // several frames can be taken together as one search.
      ui.memory().set(key, found.record);
      if (found.candidate && *found.candidate != selected) {
        selected = *found.candidate;
        typed_to = true;
      }
    }
  }
  if (whole.hovered) {
    // Wheel movement can be a fraction of a row, and the remainder is carried to later frames: 0.6
    // and then 0.6 scrolls one row and leaves 0.2. trunc rounds towards zero, so scrolling up
    // behaves the same way.
    tree.wheel_rest += winui::wheel_rows(ui, kRow, float(page));
    const float whole_rows = std::trunc(tree.wheel_rest);
    tree.wheel_rest -= whole_rows;
    // Signed arithmetic, because scrolling up from the top gives a negative target, which the
    // clamp turns into 0; as an unsigned number it would become huge.
    const long to = long(tree.scroll) + long(whole_rows);
    tree.scroll = std::size_t(std::clamp<long>(to, 0, long(most)));
  }
  if (selected != before) tree.reveal = true;
  // Runs on a change of selection or when another method asked for it, not on each frame;
  // otherwise the wheel could not move the selected row out of view. With a page of 25, selecting
  // row 30 from scroll 0 gives 30 + 1 - 25 = 6, which puts it on the bottom line.
  if (tree.reveal) {
    if (selected < tree.scroll) tree.scroll = selected;
    if (selected >= tree.scroll + page) tree.scroll = selected + 1 - page;
    tree.reveal = false;
  }
  // The list may have become shorter since the last frame, for example after a queue was deleted,
  // so the old position is limited again before the rows are laid out.
  tree.scroll = std::min(tree.scroll, most);
  if (bar) {
    // The bar works on a float counted in rows. The result is rounded back to a whole row, so the
    // list does not rest between two rows.
    float offset = float(tree.scroll);
    if (scrollbar::bar(ui, tk::Id::with(whole.id, "bar"),
                       tk::Rect{{rows_right, inner_top}, {box.max.x - 1, inner_bottom}}, true,
                       float(n), float(page), 1, offset))
      tree.scroll = std::min(std::size_t(std::lround(offset)), most);
  }

  // The node tells assistive tools the full number of rows, including those scrolled away. The
  // rows are described between push_parent and pop_parent, which must stay paired for the rows to
  // hang under the list.
  tk::AccessNode& node =
      ui.describe(whole, {.role = tk::Role::list_box, .label = std::string(i18n::t("Queues"))});
  node.set_size = std::uint32_t(n);
  ui.access().push_parent(whole.id);
  // Rows outside the page are registered and described too, so the accessible list is complete.
  // They sense hover instead of clicks, and the loop leaves them before any painting.
  for (std::size_t k = 0; k < n; ++k) {
    const bool limits_row = k == queues.size();
    const std::string text(limits_row ? i18n::t("Download limits") : i18n::t(queues[k].name));
    const bool visible = k >= tree.scroll && k < tree.scroll + page;
    // Position relative to the first shown row: with scroll 6, row 8 starts 32 pixels below row 6.
    // Rows above the page get a position above the box, hence the visible test.
    const float top = inner_top + 1 + (float(k) - float(tree.scroll)) * kRow;
    const tk::Rect area{{rows_left, top}, {rows_right, top + kRow}};
    const tk::Response r = ui.interact(area, tk::Id::with(whole.id, "row", k),
                                       visible ? tk::Sense::clicks_only() : tk::Sense::hover());
    tk::AccessNode& row = ui.describe(
        r, {.role = tk::Role::list_box_option, .label = text, .selected = k == selected});
    row.position_in_set = std::uint32_t(k + 1);
    row.set_size = std::uint32_t(n);
    if (r.clicked) {
      // Changing selected in the middle of the loop makes this row paint as chosen at once. A
      // chosen row with a lower index was already painted as such in this frame; the repaint
      // requested at the end corrects it.
      selected = k;
      ui.request_focus(whole.id);
      // This frame's scroll position is already settled, so the reveal takes effect the next time
      // the tree runs.
      if (!visible) tree.reveal = true;
    }
    if (!visible) continue;
    const bool chosen = k == selected;
    // The selection keeps a weaker colour while the tree lacks the focus, so it stays visible
    // which queue the pages on the right belong to.
    if (chosen)
      winui::solid(ui, area, pal[whole.has_focus ? Role::selection : Role::selection_inactive]);
    else if (r.pointer_down)
      winui::solid(ui, area, pal[Role::subtle_pressed]);
    else if (r.hovered)
      winui::solid(ui, area, pal[Role::subtle_hot]);
    const palette::Colour colour =
        pal[chosen && whole.has_focus ? Role::selection_text : Role::text];
    const std::string_view icon = limits_row       ? "folder_delete"
                                  : queues[k].sync ? "folder_link"
                                                   : "folder";
    chrome::ShellIcons::paint_in(ui, window_images(ui.context()),
                                 {chrome::ShellIcons::Builtin{std::string(icon)}}, rows_left + 4,
                                 top);
    winui::fit(p, rows_left + 24, top + 11, text, colour, rows_right - 3,
               "sched-tree-full-" + std::to_string(k));
    if (chosen) winui::show_focus(ui, whole, area);
  }
  ui.access().pop_parent();
  // The files page's view state belonged to the previous queue and is dropped. Pickers close as
  // well, except after typing.
  if (selected != before) {
    files_view = {};
    if (!typed_to) close_pickers(ui, pickers);
    ui.request_repaint();
  }
  return asked_delete;
}

// Draws the limits switch, the two-line sentence with a number box in either line, and the warning
// switch, which can be used while the limits are on. The boxes edit limits_mb_text and
// limits_hours_text; the numbers in limits stay as they were loaded, and state() parses the texts
// when a result is needed.
void Scheduler::limits_page(tk::Ui& ui, tk::Pos2 corner, float width) {
  const auto& pal = theme::colors();
  winui::Painter p = dialogs::body::painter(ui, corner, width);
  winui::checkbox_light_until(ui, corner.x + 239, corner.y + 33, limits.limits_on,
                              "Download limits", true);
  const palette::Colour colour = pal[limits.limits_on ? Role::text : Role::text_disabled];
  // The sentence's two lines, each a text before its box and one after it.
  const std::string_view sentence =
      i18n::t("Download no more than {mb} MBytes\nevery {hours} hours");
  // A translation without a line break puts the whole sentence in the first line; the second line
  // is then empty and its box is drawn without words.
  const auto nl = sentence.find('\n');
  const std::array<std::string_view, 2> lines{
      sentence.substr(0, nl),
      nl == std::string_view::npos ? std::string_view{} : sentence.substr(nl + 1)};
  // The four arrays run in parallel: index 0 is the megabyte line and index 1 the hours line, so a
  // change to the order must be made in all of them.
  const std::array<std::string_view, 2> slots{"{mb}", "{hours}"};
  const std::array<std::string*, 2> texts{&limits_mb_text, &limits_hours_text};
  const std::array<std::uint64_t, 2> tops{999999, 999};
  const std::array<float, 2> box_y{64, 95}, text_y{77, 108}, gap{8, 11};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string_view line = lines[i];
    const auto slot = line.find(slots[i]);
    const std::string before = trimmed(line.substr(0, slot));
    // If the translation lacks the slot, the whole line counts as the words before the box and
    // nothing follows it.
    const std::string after = slot == std::string_view::npos
                                  ? std::string()
                                  : trimmed(line.substr(slot + slots[i].size()));
    if (!before.empty()) {
      const float w = winui::text_width_font(ui.context(), winui::tahoma(), before).x;
      // Right-aligns the words so that they end at 381, six pixels before the box: a width of 100
      // starts at 281. Words wider than 375 start at 6 instead, and fit gets 381 as their right
      // limit.
      const float start = std::max(381 - w, 6.f);
      winui::fit(p, corner.x + start, corner.y + text_y[i], before, colour, corner.x + 381,
                 "sentence-" + std::to_string(i) + "-0");
    }
    // Named by the words before it, as a caption.
    limit_box(ui, at(corner, width, 387, box_y[i], 36, 20), *texts[i], tops[i], limits.limits_on);
    if (!after.empty())
      winui::fit(p, corner.x + 387 + 36 + gap[i], corner.y + text_y[i], after, colour,
                 corner.x + width - 6, "sentence-" + std::to_string(i) + "-1");
  }
  winui::checkbox_light_until(ui, corner.x + 239, corner.y + 127, limits.limits_warn,
                              "Show warning before stopping downloads", limits.limits_on);
  limits_mb_text = winui::digits_only(limits_mb_text, 999999);
  limits_hours_text = winui::digits_only(limits_hours_text, 999);
}

// Runs one frame of the window and of any question over it. Requests for the controller are
// appended to actions in the order they must be carried out. Returns false when the window was
// closed in this frame, after the remaining edits have been applied, and true while it stays open.
bool Scheduler::show(tk::Ui& main, const std::vector<queue::Queue>& live,
                     const std::vector<model::Item>& items,
                     const std::optional<std::string>& wake_error, std::vector<Action>& actions) {
  // Comes first, so that the pages drawn below already work on the merged items.
  sync(live);
  // Whether a queue runs is read from the live list, because make() clears that flag in the
  // working copies. The match is by stored name.
  std::vector<std::string> running_names;
  for (const queue::Queue& q : live)
    if (q.running) running_names.push_back(q.name);
  // The upper limit is queues.size() and not one less, since that value stands for the limits row.
  selected = std::min(selected, queues.size());

  // Taken before the window body runs, so a question opened in this frame does not count until the
  // next one.
  const bool held = name_prompt.has_value() || delete_confirm.has_value();
  const dialogs::Outcome<dialogs::Nothing> outcome = dialogs::window<dialogs::Nothing>(
      main, kWindow, std::string(i18n::t("Scheduler")), {651, 505}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<dialogs::Nothing> {
        const auto& pal = theme::colors();
        winui::Painter p = dialogs::body::painter(ui, corner, width);
        icons::paint(ui, window_images(ui.context()), icons::Icon::scheduler, true,
                     at(corner, width, 11, 7, 32, 32));
        winui::text(p, corner.x + 74, corner.y + 34, i18n::t("Queues"), pal[Role::text]);
        // Must run before on_queue is worked out: the tree may change the selection, and the pages
        // and buttons below have to follow the new one.
        const bool delete_key = queue_tree(ui, corner, width, held);
        const bool on_queue = selected < queues.size();

        // The etched line between the tree and the pages.
        const float length = 455;
        winui::fill_l(ui, corner.x + 197, corner.y + 11, corner.x + 197, corner.y + 9 + length,
                      pal[Role::etch_shadow]);
        winui::fill_l(ui, corner.x + 197, corner.y + 10 + length, corner.x + 197,
                      corner.y + 10 + length, pal[Role::etch_light]);
        winui::fill_l(ui, corner.x + 198, corner.y + 11, corner.x + 198, corner.y + 11 + length,
                      pal[Role::etch_light]);

        if (!on_queue) {
          limits_page(ui, corner, width);
        } else {
          const std::string name(i18n::t(queues[selected].name));
          const float w = winui::text_width_font(ui.context(), winui::tahoma(), name).x;
          // Centres the name over the pages at 412: a width of 100 starts at 362. A width of 500
          // would start at 162, inside the tree, so 203 is the lower limit.
          const float x = std::max(std::round(412 - w / 2), 203.f);
          winui::fit(p, corner.x + x, corner.y + 15, name, pal[Role::text], corner.x + 640,
                     "sched-header");
          const std::array<winui::TabItem, 2> tabs{
              winui::TabItem{"Schedule", {213, 271}, {215, 269}},
              winui::TabItem{"Files in the queue", {268, 367}, {271, 363}}};
          if (const auto chosen =
                  winui::tabs_light(ui, corner, at(corner, width, 213, 23, 428, 443), tabs, tab))
            tab = *chosen;
          if (tab == 1)
            files_page(ui, corner, width, items);
          else
            schedule_page(ui, corner, width, wake_error);
        }
        const bool running = on_queue && std::ranges::find(running_names, queues[selected].name) !=
                                             running_names.end();

        const auto button = [&](float x, std::string_view label, bool enabled) {
          return winui::button_face(
              ui, at(corner, width, x, 472, 73, 21), i18n::t(label),
              enabled ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false);
        };
        // The queues below kFirstDeletableQueue stay. The button and the Delete key share this
        // test, so the key cannot get past a disabled button.
        const bool can_delete = on_queue && selected >= queue::kFirstDeletableQueue;
        const tk::Response add = button(21, "&New queue", true);
        const tk::Response remove = button(102, "&Delete", can_delete);
        const tk::Response start = button(216, "&Start now", on_queue && !running);
        const tk::Response stop = button(297, "S&top", on_queue && running);
        const std::optional<std::string> no_site = help::no_site_reason();
        // A build without a site has no help page: the button says so.
        tk::Response help = button(390, "&Help", !no_site);
        if (no_site) ui.hover_text(help, *no_site);
        const tk::Response apply_button = button(484, "&Apply", edited());
        const tk::Response close = button(565, "&Close", true);
        if (help.clicked) help::open_page(kHelpPage);
        // While a question is open the body ends here: the buttons are drawn, but apart from Help
        // their clicks do nothing, and Escape is left for the question.
        if (held) return dialogs::Open{};

        if (add.clicked) new_queue();
        if (can_delete && (remove.clicked || delete_key)) {
          // The index is stored because the tree still runs while the question is open and the
          // selection can move before the answer comes.
          delete_index = selected;
          std::string text(
              i18n::t("Delete the queue \"{queue}\"? Its downloads stay in the list."));
          // 7 is the length of "{queue}". A translation without the slot is shown as it is.
          if (const auto slot = text.find("{queue}"); slot != std::string::npos)
            text.replace(slot, 7, i18n::isolate(i18n::t(queues[selected].name)));
          delete_confirm = dialogs::Confirm{std::move(text), "Delete queue", kWindow};
        }
        if (apply_button.clicked && edited()) apply(actions);
        if (start.clicked && on_queue && !running) {
          // Edits go into the list ahead of the start, so a queue that was just made is handed
          // over before the request that names it. Stop, by contrast, leaves the edits waiting.
          apply(actions);
          actions.push_back(Action{Action::Start{queues[selected].name}});
        }
        if (stop.clicked && on_queue && running)
          actions.push_back(Action{Action::Stop{queues[selected].name}});
        // Escape works in two steps: it first closes an open picker and forgets its typed text,
        // and with no picker open it closes the window.
        if (dialogs::body::take_key(ui, tk::Key::Escape, true)) {
          if (pickers.focus) {
            pickers.focus.reset();
            pickers.typed.clear();
          } else {
            return dialogs::Closed{};
          }
        }
        if (close.clicked) return dialogs::Closed{};
        return dialogs::Open{};
      });

  // name_prompt is both the switch and the text: it has a value exactly while the prompt is open.
  // A click on New queue sets it above, so the prompt appears in the same frame.
  if (name_prompt) {
    bool done = false, closed = false;
    // Worked out before the box edits the text, so the button state, the Enter test and the queue
    // made below all go by the same name.
    const std::string name = trimmed(*name_prompt);
    const bool taken = !name.empty() && name_taken(queues, name);
    const bool acceptable = !name.empty() && !taken;
    const auto shown = dialogs::question<dialogs::Nothing>(
        main, kPrompt, std::string(i18n::t("Enter queue name")), {279, 120}, false,
        [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<dialogs::Nothing> {
          const auto& pal = theme::colors();
          winui::Painter p = dialogs::body::painter(ui, corner, width);
          const std::string_view first = i18n::t("Enter a name for the new queue that will be");
          const std::string_view second = i18n::t("displayed in the list of queues");
          const tk::Rect top = winui::text(p, corner.x + 11, corner.y + 20, first, pal[Role::text]);
          const tk::Rect bottom =
              winui::text(p, corner.x + 11, corner.y + 33, second, pal[Role::text]);
          // The box is named by its whole two-line caption, not by the second line alone.
          winui::remember_caption(ui, std::string(first) + " " + std::string(second),
                                  {top.min, {std::max(top.max.x, bottom.max.x), bottom.max.y}});
          const tk::Response box =
              winui::edit(ui, at(corner, width, 11, 46, 258, 23), *name_prompt, true, false);
          // First frame of this prompt: focus the box and select the suggested name, so that
          // typing replaces it. Without the flag the text would be selected again on each frame
          // and typing would keep overwriting itself.
          if (!ui.memory().contains(kPromptFocused)) {
            ui.memory().set(kPromptFocused, true);
            ui.request_focus(box.id);
            winui::select_all_text(ui.context(), box.id, *name_prompt);
          }
          if (taken) {
            const std::string_view line = i18n::t("There is already a queue with this name");
            const tk::Rect drawn = winui::fit(p, corner.x + 11, corner.y + 80, line,
                                              pal[Role::error], corner.x + 269, "queue-name-taken");
            winui::readable(ui, drawn, "queue-name-taken-text", line);
          }
          tk::Response ok = winui::button_face(
              ui, at(corner, width, 55, 87, 73, 21), i18n::t("OK"),
              acceptable ? winui::ButtonKind::default_ : winui::ButtonKind::disabled, false);
          ok = winui::why_disabled(ui, ok, !acceptable,
                                   taken ? i18n::t("There is already a queue with this name")
                                         : i18n::t("Type the queue's name"));
          const tk::Response cancel =
              winui::button_face(ui, at(corner, width, 148, 87, 73, 21), i18n::t("Cancel"),
                                 winui::ButtonKind::normal, false);
          if (cancel.clicked || take_plain(ui, tk::Key::Escape)) return dialogs::Closed{};
          // Enter is taken before the name is judged, so a press on an unacceptable name is used
          // up here. Escape and Cancel are tested earlier and win over Enter in the same frame.
          const bool enter = take_plain(ui, tk::Key::Enter);
          if (acceptable && (ok.clicked || enter)) return dialogs::Done<dialogs::Nothing>{};
          return dialogs::Open{};
        },
        kWindow);
    done = std::holds_alternative<dialogs::Done<dialogs::Nothing>>(shown);
    closed = std::holds_alternative<dialogs::Closed>(shown);
    if (done && acceptable) {
      queue::Queue q = queue::Queue::make(name, false);
      // forms and queues are matched by index, so both get their new entry at the end together.
      // The date seeds the form's one-time start date.
      forms.push_back(Form::of(q, clock::now().date));
      queues.push_back(std::move(q));
      selected = queues.size() - 1;
      tab = 0;
      tree.reveal = true;
      name_prompt.reset();
    } else if (closed) {
      name_prompt.reset();
    }
    if (!name_prompt) main.memory().remove(kPromptFocused);
    main.request_repaint();
  }

  // Either answer closes the question, but Done alone deletes. The index is checked against the
  // size before it is used.
  if (delete_confirm) {
    const auto shown = delete_confirm->show(main);
    if (!dialogs::is_open(shown)) {
      delete_confirm.reset();
      if (std::holds_alternative<dialogs::Done<dialogs::Nothing>>(shown) &&
          delete_index < queues.size()) {
        const auto at_index = std::ptrdiff_t(delete_index);
        // Both lists lose the same index, which keeps forms and queues matched. held is left
        // alone, so the next Apply still names the removed key in held while its queue list lacks
        // it.
        queues.erase(queues.begin() + at_index);
        forms.erase(forms.begin() + at_index);
        // Moves to the row above: deleting index 4 selects 3.
        selected = delete_index == 0 ? 0 : delete_index - 1;
        files_view = {};
      }
      main.request_repaint();
    }
  }

  // Closing keeps the edits: apply() adds an action if something differs from the last applied
  // state and does nothing otherwise. It runs after the questions, so their results are included.
  if (std::holds_alternative<dialogs::Closed>(outcome)) {
    close_pickers(main, pickers);
    apply(actions);
    return false;
  }
  return true;
}

}  // namespace skerrydownloadmanager::scheduler
