/*
 * Runs an open menu for one frame and reports whether it stays open, was closed, made a choice or
 * should step to a neighbouring menu. popup_rows reads the input, lets KeyRun apply the keys,
 * draws the levels and their mirror, and finally asks dismissal whether lost focus, Escape or a
 * press ends the menu. The cursor, open sub-menu, opener and focus timing stay in the Ui's memory
 * under the menu's name, so it has to be called in each frame in which the menu is open.
 */
#include "skerrydownloadmanager/chrome/popup.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "popup_state.hpp"
#include "skerrydownloadmanager/chrome/place.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"

namespace skerrydownloadmanager::chrome {
namespace keys = winui::keys;

// style_popup looks a window up by this title, so each level needs a different one.
std::string level_title(int level) {
  return "skerrydownloadmanager menu " + std::to_string(level);
}

std::optional<std::size_t> inside(std::optional<std::size_t> i, std::size_t n) {
  return i && *i < n ? i : std::nullopt;
}

// The stored index can be older than the rows, so it is checked against both their number and the
// row's kind before use.
std::optional<std::size_t> valid_open_sub(tk::Ui& ui, std::string_view name,
                                          const std::vector<Row>& rows) {
  const auto open = inside(open_sub(ui, name), rows.size());
  if (!open || rows[*open].kind != Row::Kind::sub) return std::nullopt;
  return open;
}

// With no known window rectangle the origin is zero, and positions stay relative to the window.
tk::Pos2 owner_origin(tk::Ui& ui) {
  return ui.info().inner_rect ? ui.info().inner_rect->min : tk::Pos2{0, 0};
}

namespace {

// What the owner window's input held this frame before the menu took its keys.
struct FrameInput {
  bool escape = false;
  std::optional<tk::Pos2> press;  // a pointer-button press and where it was, when known
  bool pressed = false;
  std::optional<tk::Id> focused_at_start;
};

// Must run before remove_keys, which takes Escape out of the events; give_focus_back still needs
// to know about it. With several presses in one frame the last position is kept.
FrameInput read_input(tk::Ui& ui) {
  FrameInput in;
  in.focused_at_start = ui.focused();
  for (const tk::Event& e : ui.events()) {
    if (const auto* k = std::get_if<tk::ev::Key>(&e); k && k->pressed && k->key == tk::Key::Escape)
      in.escape = true;
    if (const auto* b = std::get_if<tk::ev::PointerButton>(&e); b && b->pressed) {
      in.pressed = true;
      in.press = b->pos;
    }
  }
  return in;
}

// Takes out presses only; key releases and combinations with Ctrl or Command stay for the owner.
void remove_keys(tk::Ui& ui, const std::vector<tk::Key>& taken) {
  std::erase_if(ui.events(), [&](const tk::Event& e) {
    const auto* k = std::get_if<tk::ev::Key>(&e);
    return k && k->pressed && !k->modifiers.ctrl && !k->modifiers.command &&
           std::ranges::find(taken, k->key) != taken.end();
  });
}

// The opener record is removed in each case, but focus returns only when the menu ended with
// Escape and nothing was focused at the start of the frame.
void give_focus_back(tk::Ui& ui, std::string_view name, const FrameInput& in) {
  const auto opener = ui.memory().take<tk::Id>(menu_key(name, keys::kOpener));
  if (opener && !in.focused_at_start && in.escape) ui.request_focus(*opener);
}

void forget(tk::Ui& ui, std::string_view name) {
  ui.memory().remove(base_key(name));
  ui.memory().remove(menu_key(name, keys::kKb));
}

bool enabled_command(const Row& r) {
  return r.enabled && (r.kind == Row::Kind::item || r.kind == Row::Kind::radio);
}

// The keys of one frame against the cursor; an outcome ends the handling.
class KeyRun {
 public:
  // Keeps references, so changes to the cursor and the open sub-menu land in popup_rows' own
  // variables, which it then stores.
  KeyRun(const std::vector<Row>& rows, MenuCursor& c, std::optional<std::size_t>& open)
      : rows_(rows), c_(c), open_(open) {}

  std::optional<RowsOutcome> key(tk::Key k) {
    // Worked out anew for each key, since an earlier key in the same frame may have entered or
    // left the sub-menu.
    const bool sub = sub_active();
    const std::vector<Row>& level = sub ? rows_[*open_].sub : rows_;
    std::optional<std::size_t>& cur = sub ? c_.sub_lit : c_.lit;
    cur = inside(cur, level.size());
    switch (k.code()) {
      case tk::Key::ArrowDown:
      case tk::Key::ArrowUp:
        cur = step_rows(level, cur, k == tk::Key::ArrowDown ? 1 : -1);
        return std::nullopt;
      case tk::Key::Home:
      case tk::Key::End:
        // Stepping from no row finds the first selectable row going forwards and the last one
        // going backwards.
        cur = step_rows(level, std::nullopt, k == tk::Key::Home ? 1 : -1);
        return std::nullopt;
      case tk::Key::Escape:
        if (sub) return leave();
        return RowsOutcome{PopupCode::closed};
      case tk::Key::ArrowLeft:
        if (sub) return leave();
        return RowsOutcome{PopupCode::step, -1};
      case tk::Key::ArrowRight:
        // Right enters a sub-menu only from level 0. Inside one, or on an ordinary row, it asks
        // the caller to step to the next menu.
        if (!sub && c_.lit && rows_[*c_.lit].kind == Row::Kind::sub && rows_[*c_.lit].enabled)
          return enter();
        return RowsOutcome{PopupCode::step, 1};
      case tk::Key::Enter:
      case tk::Key::Space:
        return activate(level, cur, sub);
      default:
        break;
    }
    std::string letter(k.name());
    if (letter.size() != 1) return std::nullopt;
    letter[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(letter[0])));
    // The first enabled row with this access key is activated at once, so a later row with the
    // same letter cannot be reached by it.
    for (std::size_t i = 0; i < level.size(); ++i) {
      const Row& r = level[i];
      if (!r.enabled || r.kind == Row::Kind::separator) continue;
      if (access_key(i18n::tc("menu", r.label)) != letter) continue;
      cur = i;
      return activate(level, cur, sub);
    }
    return std::nullopt;
  }

 private:
  // A sub-menu gets the keys only when one of its own rows is lit. One opened by hovering leaves
  // them with level 0 until it is entered.
  bool sub_active() const {
    return open_ && *open_ < rows_.size() && rows_[*open_].kind == Row::Kind::sub && c_.sub_lit;
  }
  std::optional<RowsOutcome> enter() {
    open_ = c_.lit;
    c_.sub_lit = step_rows(rows_[*open_].sub, std::nullopt, 1);
    return std::nullopt;
  }
  std::optional<RowsOutcome> leave() {
    c_.sub_lit.reset();
    open_.reset();
    return std::nullopt;
  }
  // With row 1 lit in the sub-menu of row 4, the outcome holds chosen 4 and chosen_sub 1. An empty
  // cursor or a disabled row does nothing and the menu stays open.
  std::optional<RowsOutcome> activate(const std::vector<Row>& level, std::optional<std::size_t> cur,
                                      bool sub) {
    if (!cur) return std::nullopt;
    const Row& r = level[*cur];
    if (enabled_command(r)) {
      RowsOutcome o{PopupCode::chosen};
      if (sub) {
        o.chosen = open_;
        o.chosen_sub = cur;
      } else {
        o.chosen = cur;
      }
      return o;
    }
    if (!sub && r.kind == Row::Kind::sub && r.enabled) return enter();
    return std::nullopt;
  }

  const std::vector<Row>& rows_;
  MenuCursor& c_;
  std::optional<std::size_t>& open_;
};

// Both keep and wait leave the menu open; only close ends it.
enum class Verdict : std::uint8_t { keep, wait, close };

Verdict focus_verdict(tk::Ui& ui, std::string_view name, Shown& shown) {
  const tk::Id level0 = tk::Id::of("menu", name, 0);
  const tk::ViewportState* popup = ui.context().find_viewport(level0);
  // Popup windows never take the focus here, so the owner's focus counts as the menu's.
  const bool focused = (popup && popup->info().focused.value_or(false)) ||
                       ui.memory().get<bool>(menu_key(name, keys::kWindowFocus)).value_or(false) ||
                       ui.info().focused.value_or(ui.input().window_focused);
  MenuFocus& f = shown.focus;
  if (focused) {
    f.waiting = false;
    f.active = true;
    return Verdict::keep;
  }
  // A menu that has not yet had the focus is not closed for lacking it.
  if (!f.active) return Verdict::keep;
  if (another_program_in_front()) return Verdict::close;
  const double now = ui.time();
  if (!f.waiting) f.since = now;
  f.waiting = true;
  // Focus lost at 10.0 s and looked at again at 10.1 s asks for a frame 0.3 s later and closes
  // from 10.4 s on, unless the focus returns. The timed repaint matters because no input may
  // arrive to trigger a frame.
  constexpr double kGrace = 0.4;
  if (now - f.since >= kGrace) return Verdict::close;
  ui.request_repaint(std::chrono::duration<double>(kGrace - (now - f.since)));
  return Verdict::wait;
}

RowsOutcome dismissal(tk::Ui& ui, std::string_view name, const FrameInput& in) {
  const tk::Id key = menu_key(name, keys::kShown);
  const std::uint64_t pass = ui.pass_number();
  std::optional<Shown> shown = ui.memory().get<Shown>(key);
  // A gap in the pass numbers means the menu was away in between. With last_pass 40 and pass 42 a
  // fresh record starts, so old focus timing does not carry over.
  if (!shown || shown->last_pass + 1 < pass) shown = Shown{pass, pass, {}};
  const Verdict v = focus_verdict(ui, name, *shown);
  shown->last_pass = pass;
  ui.memory().set(key, *shown);
  // Escape presses the menu's own keys took were handled already.
  const bool escape = std::ranges::any_of(ui.events(), [](const tk::Event& e) {
    const auto* k = std::get_if<tk::ev::Key>(&e);
    return k && k->pressed && k->key == tk::Key::Escape;
  });
  // The pass that first shows the menu ignores presses and Escape, because the click that opened
  // it may still be among the events and would close it again.
  const bool close = v == Verdict::close || (pass != shown->first_pass && (escape || in.pressed));
  if (!close) return {PopupCode::open};
  if (in.pressed && in.press)
    ui.memory().set(tk::Memory::window_key(keys::kPopupDismissedAt, ui.viewport_id()), *in.press);
  forget(ui, name);
  give_focus_back(ui, name, in);
  return {PopupCode::closed};
}

}  // namespace

RowsOutcome popup_rows(tk::Ui& ui, std::string_view name, float x, float y,
                       const std::vector<Row>& rows) {
  const FrameInput in = read_input(ui);
  // Remembered while something has the focus, so the widget is still known if the focus is gone by
  // the time the menu closes.
  if (ui.focused()) ui.memory().set(menu_key(name, keys::kOpener), *ui.focused());

  std::vector<tk::Key> taken = menu_keys(ui.events());
  const std::vector<tk::Key> forwarded =
      ui.memory()
          .take<std::vector<tk::Key>>(menu_key(name, keys::kWindowKeys))
          .value_or(std::vector<tk::Key>{});
  MenuCursor c = cursor(ui, name);
  // The marker becomes a real row before the keys are handled, so an arrow key steps on from the
  // first selectable row.
  if (c.lit == kFirstSelectable) {
    c.lit = step_rows(rows, std::nullopt, 1);
    set_cursor(ui, name, c);
  }
  if (!taken.empty()) remove_keys(ui, taken);
  // Letters typed while a menu is open are its access keys, never the owner's type-ahead.
  std::erase_if(ui.events(),
                [](const tk::Event& e) { return std::holds_alternative<tk::ev::Text>(e); });
  // Keys forwarded from the popup windows go through the same handling, after the owner's own.
  taken.insert(taken.end(), forwarded.begin(), forwarded.end());

  std::optional<std::size_t> open = open_sub(ui, name);
  std::optional<RowsOutcome> outcome;
  KeyRun run(rows, c, open);
  // Stops at the first outcome; later keys of this frame are dropped, as the menu they were meant
  // for is ending.
  for (tk::Key k : taken)
    if ((outcome = run.key(k))) break;

  set_cursor(ui, name, c);
  if (open)
    ui.memory().set(base_key(name), *open);
  else
    ui.memory().remove(base_key(name));
  // Returns before the levels are drawn, so a menu ended by a key does not get its windows in this
  // frame.
  if (outcome) {
    forget(ui, name);
    give_focus_back(ui, name, in);
    return *outcome;
  }

  // Has to be cleared before popup_level, where a focused popup sets it again for dismissal to
  // read.
  ui.memory().set(menu_key(name, keys::kWindowFocus), false);
  const tk::Pos2 origin = owner_origin(ui);
  const float sx = x + origin.x, sy = y + origin.y;
  std::optional<Chosen> chosen;
  popup_level(ui, name, sx, sy, 0, rows, std::nullopt, chosen);
  // The cursor is read again here because drawing the levels may have moved it to the hovered row.
  mirror_for_screen_readers(ui, name, rows, level_rect(ui, rows, sx, sy, std::nullopt),
                            cursor(ui, name));
  // The windows drawn in this frame go only when a frame no longer shows them.
  if (chosen) {
    forget(ui, name);
    give_focus_back(ui, name, in);
    ui.request_repaint();
    return {PopupCode::chosen, 0, chosen->index, chosen->sub};
  }
  // Reached only without a choice, so picking a row takes precedence over closing in the same
  // frame.
  const RowsOutcome out = dismissal(ui, name, in);
  if (out.code != PopupCode::open) ui.request_repaint();
  return out;
}

}  // namespace skerrydownloadmanager::chrome
