#pragma once
// The edit menu of text boxes and the copy menu of read-only texts: their entries with the
// rules that enable them, and what each command does. The popup that shows the entries is
// reached through a hook, so that the program's popup menu draws them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::winui {

enum class EditCmd : std::uint8_t { undo, cut, copy, paste, del, select_all };

// One entry: a separator, or an item with its English label and command number.
struct MenuItem {
  std::string label;
  int command = 0;
  bool enabled = false;
  bool separator = false;
  bool operator==(const MenuItem&) const = default;
};

enum class PopupKind : std::uint8_t { open = 0, chosen = 1, closed = 2, step = 3 };
struct PopupOutcome {
  PopupKind kind = PopupKind::open;
  int command = 0;
};

// Shows the named popup at a screen point for this frame and reports what happened.
using PopupHook = std::function<PopupOutcome(tk::Ui& ui, std::string_view name, tk::Pos2 at,
                                             std::span<const MenuItem> entries)>;
// The hook every menu here is shown with; the built-in one describes the entries to the
// accessibility tree, takes an enabled entry's access key and closes on Escape.
void set_popup_hook(PopupHook hook);
PopupOutcome show_popup(tk::Ui& ui, std::string_view name, tk::Pos2 at,
                        std::span<const MenuItem> entries);
// Shows the menus with the program's popup menu windows; window-less tests keep the built-in.
void use_popup_menus();
// A menu opened from the keyboard starts with its first entry lit; the hook takes the mark.
void mark_keyboard_opening(tk::Ui& ui, std::string_view name);
bool take_keyboard_opening(tk::Ui& ui, std::string_view name);

struct EditMenuFacts {
  bool can_undo = false;
  bool has_selection = false;
  bool password = false;
  bool clipboard_text = false;
  bool text_empty = true;
};
std::vector<MenuItem> edit_menu_entries(const EditMenuFacts& facts);
std::vector<MenuItem> copy_menu_entries(bool text_empty);

// The clipboard text as the program last read it, by ticket; reading runs elsewhere.
class ClipboardTexts {
 public:
  virtual ~ClipboardTexts() = default;
  virtual std::uint64_t ask() = 0;
  // None while the ticket is not served; then the text read (none when there was none).
  virtual std::optional<std::optional<std::string>> answer(std::uint64_t ticket) = 0;
  virtual std::optional<std::string> last() = 0;
};
// None until the program installs its reader; the menus then show Paste disabled.
void set_clipboard_texts(std::shared_ptr<ClipboardTexts> texts);
// The program's clipboard reader (the platform's) behind the tickets.
std::shared_ptr<ClipboardTexts> reader_clipboard_texts();

// Puts the text on the clipboard at the frame's end; in the off-screen test mode only its
// length in characters is logged.
void copy_text(tk::Ui& ui, std::string text);
namespace detail {
void copy_text_as(tk::Ui& ui, std::string text, bool offscreen);
}

void open_edit_menu(tk::Ui& ui, tk::Id box, float x, float y);
bool edit_menu_open(tk::Ui& ui, tk::Id box);
void edit_menu(tk::Ui& ui, const tk::Response& editor, std::string& text, bool password,
               bool multiline);
void copy_menu(tk::Ui& ui, const tk::Response& r, std::string_view text);
tk::Response copyable(tk::Ui& ui, tk::Rect rect, std::string_view key, std::string_view text,
                      bool full_text_on_hover);

}  // namespace skerrydownloadmanager::winui
