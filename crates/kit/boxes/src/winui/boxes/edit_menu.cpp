/*
 * Opens, shows and carries out the edit menu of text boxes and the copy menu of read-only texts.
 * An open menu is nothing more than a screen point stored under a key derived from its owner's id;
 * each frame the owner's call finds that point, shows the popup there and removes it once the
 * popup is chosen from or closed. Clipboard text is asked for by ticket on opening and polled
 * while the menu stays up. Commands work on the editor state stored under the box's id, so they
 * must run with the same id as the editor.
 */
#include "skerrydownloadmanager/winui/edit_menu.hpp"

#include "jvr_toolkit/edit/state.hpp"
#include "jvr_toolkit/edit/text.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"

namespace skerrydownloadmanager::winui {

namespace {

// Null until a reader is installed, so each use checks it first.
std::shared_ptr<ClipboardTexts>& clipboard() {
  static std::shared_ptr<ClipboardTexts> texts;
  return texts;
}

tk::Id menu_key(tk::Id box) {
  return tk::Memory::control_key(box, keys::kEditMenu);
}
tk::Id ticket_key(tk::Id box) {
  return tk::Memory::control_key(menu_key(box), keys::kClipboard);
}

MenuItem item(std::string label, EditCmd cmd, bool enabled) {
  return {std::move(label), static_cast<int>(cmd), enabled, false};
}
MenuItem separator() {
  return {.separator = true};
}

// Every Shift+F10 press without Ctrl leaves the input; true when there was one.
bool take_shift_f10(tk::Ui& ui) {
  // Removing the presses keeps other controls that look at the events later in the frame from
  // acting on them too.
  const auto n = std::erase_if(ui.events(), [](const tk::Event& e) {
    const auto* k = std::get_if<tk::ev::Key>(&e);
    return k && k->pressed && k->key == tk::Key::F10 && k->modifiers.shift && !k->modifiers.ctrl;
  });
  return n > 0;
}

bool has_copy_event(tk::Ui& ui) {
  for (const tk::Event& e : ui.events())
    if (std::holds_alternative<tk::ev::Copy>(e)) return true;
  return false;
}

// The owner's id in the name keeps the popups of different boxes apart.
std::string menu_name(std::string_view kind, tk::Id owner) {
  return std::string(kind) + std::to_string(owner.value());
}

// Only the pair is shortened: "a\r\nb" becomes "a\nb", while a lone carriage return stays.
std::string crlf_to_lf(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
  return out;
}

}  // namespace

// A password box can delete its selection but not cut or copy it, which would put the password on
// the clipboard.
std::vector<MenuItem> edit_menu_entries(const EditMenuFacts& f) {
  const bool sel = f.has_selection;
  return {item("&Undo", EditCmd::undo, f.can_undo),
          separator(),
          item("Cu&t", EditCmd::cut, sel && !f.password),
          item("&Copy", EditCmd::copy, sel && !f.password),
          item("&Paste", EditCmd::paste, f.clipboard_text),
          item("&Delete", EditCmd::del, sel),
          separator(),
          item("Select &all", EditCmd::select_all, !f.text_empty)};
}

std::vector<MenuItem> copy_menu_entries(bool text_empty) {
  return {{"&Copy", 0, !text_empty, false}};
}

void set_clipboard_texts(std::shared_ptr<ClipboardTexts> texts) {
  clipboard() = std::move(texts);
}

// Storing the point is what opens the menu. A fresh ticket is taken at each opening so that Paste
// reflects the clipboard of that moment; without a reader, a ticket left from before is removed.
void open_edit_menu(tk::Ui& ui, tk::Id box, float x, float y) {
  ui.memory().set(menu_key(box), tk::Pos2{x, y});
  if (clipboard())
    ui.memory().set(ticket_key(box), clipboard()->ask());
  else
    ui.memory().remove(ticket_key(box));
}

bool edit_menu_open(tk::Ui& ui, tk::Id box) {
  return ui.memory().contains(menu_key(box));
}

void edit_menu(tk::Ui& ui, const tk::Response& editor, std::string& text, bool password,
               bool multiline) {
  const tk::Id box = editor.id;
  if (editor.secondary_clicked && editor.pointer_pos)
    open_edit_menu(ui, box, editor.pointer_pos->x, editor.pointer_pos->y);
  if (editor.has_focus && take_shift_f10(ui)) {
    // There is no pointer position to use here, so the menu goes under the lower left corner of
    // the text row.
    open_edit_menu(ui, box, editor.rect.min.x, editor.rect.max.y);
    mark_keyboard_opening(ui, menu_name("edit-", box));
  }
  const auto at = ui.memory().get<tk::Pos2>(menu_key(box));
  if (!at) return;

  tk::edit::EditorState state = tk::edit::load(ui.context(), box).value_or(tk::edit::EditorState{});
  const std::size_t count = tk::edit::char_count(text);
  // Without a stored range the caret counts as being at the end. Ends are held to the text's
  // length, as the text may have become shorter: 2..5 over "abc" becomes 2..3.
  std::size_t start = count, end = count;
  if (state.range) {
    start = std::min(state.range->lo(), count);
    end = std::min(state.range->hi(), count);
  }
  std::optional<std::string> clip;
  if (clipboard()) {
    const auto ticket = ui.memory().get<std::uint64_t>(ticket_key(box));
    auto answered = ticket ? clipboard()->answer(*ticket) : std::nullopt;
    // Until the ticket is served the last known text decides whether Paste is enabled, and a
    // repaint after 50 ms looks again.
    clip = answered ? *answered : clipboard()->last();
    if (!answered && ticket) ui.request_repaint(std::chrono::milliseconds(50));
  }
  // Empty clipboard text counts as none, which disables Paste.
  if (clip && clip->empty()) clip.reset();

  // Holds a copy of the text and range before any command, so it serves both as the test for Undo
  // and as the point to return to.
  const tk::edit::UndoPoint now{state.range.value_or(CharRange::at(count)), text};
  const auto entries = edit_menu_entries({.can_undo = state.undoer.can_undo(now),
                                          .has_selection = start < end,
                                          .password = password,
                                          .clipboard_text = clip.has_value(),
                                          .text_empty = text.empty()});
  const PopupOutcome out = show_popup(ui, menu_name("edit-", box), *at, entries);
  if (out.kind == PopupKind::open || out.kind == PopupKind::step) return;
  // The menu is forgotten before the command runs, so the early returns below cannot leave it
  // open.
  ui.memory().remove(menu_key(box));
  ui.memory().remove(ticket_key(box));
  if (out.kind == PopupKind::closed) return;

  const auto cmd = static_cast<EditCmd>(out.command);
  // The menu's own changes are no text filled in from outside.
  ui.memory().remove(tk::Memory::control_key(box, keys::kWasEmpty));
  // Records the undo point before touching the text. Positions count characters while the string
  // is edited in bytes, hence the conversion; `start` and `end` are not updated here, so each
  // command sets them afterwards.
  auto replace = [&](std::string_view with) {
    state.undoer.add(now);
    const std::size_t a = tk::edit::byte_of(text, start), b = tk::edit::byte_of(text, end);
    text.replace(a, b - a, with);
    state.last = tk::edit::LastEdit::other;
  };
  switch (cmd) {
    case EditCmd::undo: {
      // Returns on its own path because the range comes from the undo point and not from `start`
      // and `end`.
      auto back = state.undoer.undo(now);
      if (!back) return;
      text = back->text;
      state.range = back->range;
      tk::edit::store(ui.context(), box, std::move(state));
      ui.request_focus(box);
      return;
    }
    case EditCmd::cut:
      // Has to come before the replacement, which removes the very characters being copied.
      copy_text(ui, std::string(tk::edit::chars(text, start, end)));
      replace("");
      end = start;
      break;
    case EditCmd::copy:
      copy_text(ui, std::string(tk::edit::chars(text, start, end)));
      break;
    case EditCmd::paste: {
      const std::string in =
          multiline ? crlf_to_lf(clip.value_or("")) : single_line(clip.value_or(""));
      // Pasting "xy" over 1..3 of "abcd" gives "axyd", with the caret at 1 + 2 = 3.
      replace(in);
      start = end = start + tk::edit::char_count(in);
      break;
    }
    case EditCmd::del:
      replace("");
      end = start;
      break;
    case EditCmd::select_all:
      start = 0;
      end = count;
      break;
  }
  // After cut, paste and delete both ends are equal, which leaves a bare caret; copy keeps its
  // selection.
  state.range = CharRange{end, start, std::nullopt};
  tk::edit::store(ui.context(), box, std::move(state));
  // The popup may have had the keyboard, so focus goes back to the box and typing can continue.
  ui.request_focus(box);
}

void copy_menu(tk::Ui& ui, const tk::Response& r, std::string_view text) {
  const tk::Id key = tk::Memory::control_key(r.id, keys::kCopyMenu);
  // The copy key takes the whole text, without a menu, as these texts have no selection.
  if (r.has_focus && has_copy_event(ui)) copy_text(ui, std::string(text));
  if (r.secondary_clicked && r.pointer_pos) ui.memory().set(key, *r.pointer_pos);
  if (r.has_focus && take_shift_f10(ui)) {
    ui.memory().set(key, tk::Pos2{r.rect.min.x, r.rect.max.y});
    mark_keyboard_opening(ui, menu_name("copy-", r.id));
  }
  const auto at = ui.memory().get<tk::Pos2>(key);
  if (!at) return;
  const auto entries = copy_menu_entries(text.empty());
  const PopupOutcome out = show_popup(ui, menu_name("copy-", r.id), *at, entries);
  // The menu has a single entry, so the command number need not be looked at.
  if (out.kind == PopupKind::chosen) copy_text(ui, std::string(text));
  if (out.kind == PopupKind::chosen || out.kind == PopupKind::closed) ui.memory().remove(key);
}

tk::Response copyable(tk::Ui& ui, tk::Rect rect, std::string_view key, std::string_view text,
                      bool full_text_on_hover) {
  // The id comes from the window and the key alone, so two texts in one window need different keys
  // or they would share a menu.
  tk::Response r =
      ui.interact(rect, tk::Id::with(ui.viewport_id(), keys::kCopyable, key), tk::Sense::clicks());
  copy_menu(ui, r, text);
  if (full_text_on_hover) ui.hover_text(r, text);
  return r;
}

}  // namespace skerrydownloadmanager::winui
