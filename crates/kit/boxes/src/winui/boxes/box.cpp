/*
 * Runs one single-line text box for a frame around the toolkit's editor. The rim is handled first,
 * then the box's events are filtered or rewritten, then the editor runs, and last come the
 * right-click correction and the edit menu. Caret, selection and undo state live in the toolkit
 * under an id built from the box's position, so the steps before and after the editor must all use
 * that same id. The order matters: the selection is read just before the editor acts, so that it
 * can be restored afterwards.
 */
#include <cmath>

#include "jvr_toolkit/edit/editor.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"

namespace skerrydownloadmanager::winui {

namespace {

// Picks the events withheld from the editor while the edit menu is open; pointer events are not
// among them and still reach the editor.
bool is_key_or_text(const tk::Event& e) {
  return std::holds_alternative<tk::ev::Key>(e) || std::holds_alternative<tk::ev::Text>(e) ||
         std::holds_alternative<tk::ev::Paste>(e) || std::holds_alternative<tk::ev::Copy>(e) ||
         std::holds_alternative<tk::ev::Cut>(e);
}

bool pressed_in(tk::Ui& ui, tk::Rect rect) {
  for (const tk::Event& e : ui.events())
    if (const auto* b = std::get_if<tk::ev::PointerButton>(&e);
        b && b->pressed && rect.contains(b->pos))
      return true;
  return false;
}

}  // namespace

std::uint64_t reopening_count(tk::Ui& ui) {
  return ui.memory()
      .get<std::uint64_t>(tk::Memory::window_key(keys::kDialogOpening, ui.viewport_id()))
      .value_or(0);
}

// A box that moves gets a new id and so loses its stored caret and undo state. The reopening count
// has the same effect on purpose: a box at the same place in a reopened dialog does not take up
// the state of the earlier one.
tk::Id edit_box_id(tk::Ui& ui, tk::Rect rect) {
  return tk::Id::of(ui.viewport_id(), id_coordinate(rect.min.x), id_coordinate(rect.min.y),
                    reopening_count(ui));
}

std::optional<CharRange> selection_now(const tk::Context& ctx, tk::Id editor) {
  return tk::edit::selection_now(ctx, editor);
}

void select_all_text(tk::Context& ctx, tk::Id editor, std::string_view text) {
  tk::edit::select_all_text(ctx, editor, text);
}

// `before` is the range from just before the editor ran. With 2..5 selected, a right press that
// puts the caret at 3 brings 2..5 back, while one at 8 leaves a bare caret at 8.
void keep_selection_on_right_click(tk::Ui& ui, const tk::Response& editor, bool rim_pressed,
                                   std::optional<CharRange> before) {
  bool right_pressed = false, right_released = false;
  for (const tk::Event& e : ui.events())
    if (const auto* b = std::get_if<tk::ev::PointerButton>(&e);
        b && b->button == tk::PointerButton::Secondary) {
      (b->pressed ? right_pressed : right_released) = true;
    }
  // In the frame of the release the button no longer counts as down, so the release event is
  // checked too; otherwise the caret move of that frame would stay.
  const bool right_active =
      (ui.input().button_down(tk::PointerButton::Secondary) || right_released) &&
      !ui.input().button_down(tk::PointerButton::Primary);
  const bool on_text = editor.pointer_pos && editor.rect.contains(*editor.pointer_pos);
  if (!right_active || !(rim_pressed || on_text)) return;
  bool refocused = false;
  // A press on the rim, outside the text row, does not focus the editor by itself, so focus is
  // asked for here and the old range is kept.
  if (!on_text && !editor.has_focus) {
    ui.request_focus(editor.id);
    refocused = true;
  }
  auto state = tk::edit::load(ui.context(), editor.id);
  bool changed = false;
  if (state) {
    const std::optional<CharRange> current = state->range;
    std::optional<CharRange> wanted = before;
    if (on_text) {
      // With no range on one side there is nothing to compare: the press keeps what the editor
      // set, and later frames go back to `before`.
      if (!before || !current) {
        wanted = right_pressed ? current : before;
      } else if (right_pressed) {
        // Both ends count as inside, but an empty selection never does, so a right-click then
        // simply moves the caret.
        const bool inside = before->lo() < before->hi() && before->lo() <= current->caret &&
                            current->caret <= before->hi();
        wanted = inside ? before : std::optional<CharRange>(CharRange::at(current->caret));
      }
    }
    if (wanted != current) {
      state->range = wanted;
      tk::edit::store(ui.context(), editor.id, std::move(*state));
      changed = true;
    }
  }
  // The editor has already run with the other range in this frame, hence the request to discard
  // it.
  if (changed || refocused) ui.request_discard("a right-click keeps a text box's selection");
}

tk::Response edit_text_with(tk::Ui& ui, tk::Rect rect, std::string& text, bool enabled,
                            bool password, float inset, palette::Colour text_colour,
                            TextAlign align) {
  // Places a row 13 high, matching row_height below. For a box 23 high, v is 7 and the row runs
  // from 4 to 17 below the top edge.
  const float v = std::floor((rect.height() - 8) * 0.5f);
  const tk::Rect row{{rect.min.x + inset, rect.min.y + v - 3},
                     {rect.max.x - inset, rect.min.y + v + 10}};
  const tk::Id id = edit_box_id(ui, rect);

  bool rim_pressed = false;
  if (enabled) {
    // The rim covers the whole box, so clicks in the padding around the text row also focus it or
    // open its menu.
    tk::Response rim = ui.interact(rect, tk::Id::with(id, keys::kFrame), tk::Sense::clicks_only());
    if (rim.hovered) ui.set_cursor(tk::Cursor::Text);
    rim_pressed = pressed_in(ui, rect);
    if (rim.clicked && rim.click_source == tk::ClickSource::Pointer) ui.request_focus(id);
    if (rim.secondary_clicked && rim.pointer_pos)
      open_edit_menu(ui, id, rim.pointer_pos->x, rim.pointer_pos->y);
  }

  // The mark says the box was empty at the end of an earlier frame. Text that is there now while
  // the mark still stands was put in by the program, not typed, so the stored range no longer fits
  // it and is dropped. Typing and the menu's commands remove the mark themselves.
  const tk::Id was_empty = tk::Memory::control_key(id, keys::kWasEmpty);
  if (!text.empty() && ui.memory().contains(was_empty)) {
    ui.memory().remove(was_empty);
    if (auto s = tk::edit::load(ui.context(), id)) {
      s->range.reset();
      tk::edit::store(ui.context(), id, std::move(*s));
    }
  }

  // While the box's menu is open its keys belong to the menu.
  std::vector<tk::Event> held;
  const bool focused = ui.focused() == std::optional<tk::Id>(id);
  if (focused) {
    if (edit_menu_open(ui, id)) {
      std::vector<tk::Event> rest;
      for (tk::Event& e : ui.events())
        (is_key_or_text(e) ? held : rest).push_back(std::move(e));
      // The editor sees only the remaining events; the held ones are put back after it has run, in
      // time for the menu at the end of this method.
      ui.events() = std::move(rest);
    } else {
      ui.events() = rewrite_box_input(std::move(ui.events()), password);
    }
  }

  // Entered by the keyboard: everything is selected before the keys of this frame act, so
  // typing at once after Tab replaces the text.
  const bool pointer_held = ui.input().button_down(tk::PointerButton::Primary) ||
                            ui.input().button_down(tk::PointerButton::Secondary);
  // Focus gained with a pointer button held is left alone, so that a click can place the caret
  // instead of selecting everything.
  if (focused && ui.previous_focus() != std::optional<tk::Id>(id) && !pointer_held)
    select_all_text(ui.context(), id, text);
  // Must be read after the select-all above and before the editor runs, since the editor may move
  // the caret.
  const std::optional<CharRange> before = selection_now(ui.context(), id);
  const auto caption = caption_for(ui, row);
  const Look l = look();
  tk::edit::EditorOptions o{
      .password = password,
      .enabled = enabled,
      .family = tahoma().family,
      .size = tahoma().size,
      .text_colour = draw_colour(text_colour),
      .caret_colour = draw_colour(text_colour),
      .selection_colour = draw_colour(l.palette()[palette::Role::selection]),
      .align = align == TextAlign::end ? tk::edit::Align::right : tk::edit::Align::left,
      .row_height = 13,
      .baseline = 10,
      .copy = [&ui](std::string s) { copy_text(ui, std::move(s)); },
      .label = caption.value_or(""),
  };
  tk::Response r = tk::edit::text_edit(ui, id, row, text, o).response;
  if (!held.empty()) ui.events().insert(ui.events().begin(), held.begin(), held.end());

  // Text the editor itself brought back (an undo) keeps the range the editor gave it.
  if (r.changed) ui.memory().remove(was_empty);
  keep_selection_on_right_click(ui, r, rim_pressed, before);
  pass_focus_on(ui, id, enabled);
  // Comes after the removal above, so a box the user has just emptied is marked again, while one
  // that just received its first character is not.
  if (text.empty() && !ui.memory().contains(was_empty)) ui.memory().set(was_empty, true);
  if (enabled) edit_menu(ui, r, text, password, false);
  return r;
}

tk::Response edit_text(tk::Ui& ui, tk::Rect rect, std::string& text, bool enabled, bool password,
                       float inset) {
  const Look l = look();
  const palette::Colour c =
      l.palette()[enabled ? palette::Role::text : palette::Role::text_disabled];
  return edit_text_with(ui, rect, text, enabled, password, inset, c,
                        axis() ? TextAlign::end : TextAlign::start);
}

}  // namespace skerrydownloadmanager::winui
