// The options window's frame: the two tab rows, the page area, OK and Help, the outcome and the
// child windows shown after it in the same frame.
#include <algorithm>
#include <cmath>

#include "draw.hpp"
#include "jvr_browser/extension.hpp"
#include "jvr_tools/cookies.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/dialogs/upkeep.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/extractq/programs.hpp"
#include "skerrydownloadmanager/help/help.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/settings/categories.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/tab_keys.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::options {
namespace {

using palette::Role;

// Each entry holds the label, the page, the left and right edges and the label's x. Nothing is
// drawn from these numbers directly: `laid_out` first passes them on with the widths of the
// translated labels.
constexpr TabRow kFirstRow{{{"General", kGeneral, 8, 82, 26},
                            {"File types", kFileTypes, 82, 166, 101},
                            {"Save to", kSaveTo, 166, 241, 185},
                            {"Downloads", kDownloads, 241, 330, 260},
                            {"Connection", kConnection, 330, 419, 349},
                            {"Remote", kRemote, 380, 419, 390}}};
constexpr TabRow kSecondRow{{{"Proxy / Socks", kProxy, 8, 104, 20},
                             {"Sites Logins", kSites, 104, 192, 116},
                             {"Accounts", kAccounts, 192, 265, 204},
                             {"Sounds", kSounds, 265, 336, 279},
                             {"Regional", kRegional, 336, 380, 350},
                             {"Archives", kArchives, 380, 419, 390}}};

// Worked out again on every frame from the labels in the current language, so no stale layout has
// to be thrown away.
TabRow laid_out(tk::Context& ctx, const TabRow& specs) {
  std::array<float, 6> widths{};
  for (std::size_t i = 0; i < 6; ++i)
    widths[i] = winui::text_width_font(ctx, winui::tahoma(), i18n::t(specs[i].label)).x;
  return tab_row_for(specs, widths);
}

// Relies on the numbering of the pages: those from kProxy on are in the second row, except
// kRemote, which stands in the first. It must agree with the two tables above, or the current
// page's tab would be sought in the wrong row and never drawn as selected.
bool in_second_row(std::uint64_t page) {
  return page >= kProxy && page != kRemote;
}

// Built from the window and the page alone, so the selected tab can work out another tab's id and
// pass it the focus.
tk::Id tab_id(const tk::Ui& ui, std::uint64_t page) {
  return tk::Id::with(ui.viewport_id(), "opt-tab", page);
}

// One tab; the page it chose this frame, by a click or, on the selected tab, by the keys.
std::optional<std::uint64_t> one_tab(tk::Ui& ui, tk::Pos2 o, const TabSpec& tab, float top,
                                     float label_y, bool selected) {
  // The selected tab is drawn larger than the others and reaches down to 45, the page's top line.
  // A tab that starts at 8 grows to 6, level with the page's left outline.
  float left = tab.left, right = tab.right, bottom = top + 17;
  if (selected) {
    left -= tab.left <= 8 ? 2 : 1;
    right += 2;
    bottom = 45;
  }
  // The spans are from the content's left edge; a mirrored surface reflects them.
  const tk::Rect area = winui::block_l(o.x + left, o.y + top, o.x + right, o.y + bottom);
  const tk::Id id = tab_id(ui, tab.id);
  tk::Response r = ui.interact(area, id, selected ? tk::Sense::clicks() : tk::Sense::clicks_only());
  winui::focus_on_press(ui, r);
  const std::string_view shown = i18n::t(tab.label);
  winui::expose(ui, r, tk::Role::tab, shown, true, selected);
  r = winui::enter_is_not_a_click(ui, r);
  std::optional<std::uint64_t> chosen;
  if (!selected && r.clicked) chosen = tab.id;
  // Only the selected tab listens to the keys, so one press cannot be answered by two tabs.
  if (selected) {
    winui::keep_keys(ui, r, true, false, false);
    if (r.has_focus) {
      // On a mirrored surface the next tab lies to the left, so the arrows swap their steps and
      // still move the way they point.
      const bool mirrored = winui::axis().has_value();
      const auto at = static_cast<long>(std::ranges::find(kKeyOrder, tab.id) - kKeyOrder.begin());
      std::optional<long> to;
      if (winui::take_key(ui, tk::Key::ArrowRight))
        to = at + (mirrored ? -1 : 1);
      else if (winui::take_key(ui, tk::Key::ArrowLeft))
        to = at + (mirrored ? 1 : -1);
      else if (winui::take_key(ui, tk::Key::Home))
        to = 0;
      else if (winui::take_key(ui, tk::Key::End))
        to = long(kKeyOrder.size()) - 1;
      if (to) {
        // The ends do not wrap: Right on the last tab gives 12, is held at 11 and leads back to
        // the same page, so nothing changes. The 11 stands for twelve pages and has to follow the
        // length of kKeyOrder.
        const std::uint64_t page = kKeyOrder[std::size_t(std::clamp(*to, 0L, 11L))];
        if (page != tab.id) {
          chosen = page;
          // The focus goes along with the choice; left on the old tab, which is no longer the
          // selected one, it would make the next arrow key do nothing.
          ui.request_focus(tab_id(ui, page));
        }
      }
    }
  }
  const palette::Colour face = draw::colour(selected    ? Role::tab_page
                                            : r.hovered ? Role::tab_hot
                                                        : Role::tab);
  winui::fill_l(ui, o.x + left, o.y + top, o.x + right, o.y + bottom, face);
  const palette::Colour line = draw::colour(Role::header_line);
  // The top line stops 1 short of each side and the side lines start 1 lower, which leaves the
  // upper corners without a line. No bottom line is drawn, so the selected tab opens into the
  // page.
  winui::fill_l(ui, o.x + left + 1, o.y + top, o.x + right - 1, o.y + top, line);
  winui::fill_l(ui, o.x + left, o.y + top + 1, o.x + left, o.y + bottom, line);
  winui::fill_l(ui, o.x + right, o.y + top + 1, o.x + right, o.y + bottom, line);

  winui::Painter p = winui::window_painter(ui);
  const float room = right - left - 6;
  const std::string cut = winui::ellipsize(ui.context(), winui::tahoma(), shown, room);
  // A label that fits uses the x worked out for its tab. A cut one is centred by its own width: 50
  // wide in a tab from 100 to 160, it starts at 105, and the whole text shows on hover.
  if (cut == shown) {
    winui::text(p, o.x + tab.label_x, o.y + label_y, shown, draw::colour(Role::text));
  } else {
    const float w = winui::text_width_font(ui.context(), winui::tahoma(), cut).x;
    const tk::Rect drawn = winui::text(p, o.x + left + std::floor((right - left - w) / 2),
                                       o.y + label_y, cut, draw::colour(Role::text));
    winui::full_on_hover(ui, drawn, shown, "opt-tab-label", tab.id);
  }
  winui::show_focus(ui, r, {{area.min.x + 2, area.min.y + 2}, {area.max.x - 2, area.max.y - 2}});
  return chosen;
}

// The browser the cookie list shows first: the saved one, else the first one whose extension
// has been seen, else the first.
std::size_t first_cookie_browser(std::string_view saved) {
  // The result is an index into this list, not a name, so it holds only as long as the list keeps
  // its order.
  const auto& names = jvr_tools::proc::cookie_browsers();
  if (const auto it = std::ranges::find(names, saved); it != names.end())
    return std::size_t(it - names.begin());
  // Pairs the name under which a browser was seen with its name in the cookie list.
  constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kSeen{{
      {"Opera", "opera"},
      {"Apple Safari", "safari"},
      {"Google Chrome", "chrome"},
      {"Brave Browser", "brave"},
      {"Microsoft Edge", "edge"},
      {"Mozilla Firefox", "firefox"},
  }};
  // The order of the seen browsers decides, not that of the pairs. One that has no pair, or whose
  // name the cookie list lacks, is passed over.
  for (const jvr_browser::extension::SeenBrowser& seen : jvr_browser::extension::seen_browsers())
    for (const auto& [shown, name] : kSeen)
      if (seen.name == shown)
        if (const auto it = std::ranges::find(names, name); it != names.end())
          return std::size_t(it - names.begin());
  return 0;
}

}  // namespace

// Opens on two copies of the live settings: the pages change `edited`, while `snapshot` keeps the
// values from the opening. `live` itself is only read.
OptionsDialog OptionsDialog::make(const settings::Settings& live, std::filesystem::path downloads,
                                  std::vector<std::pair<std::string, std::uint32_t>> learned) {
  OptionsDialog d;
  d.learned_ = std::move(learned);
  d.cookie_browser_ = first_cookie_browser(live.video_cookies);
  d.edited = live;
  d.snapshot = live;
  d.downloads_ = std::move(downloads);
  // The numbers are held apart from `edited` while the window is open and go back into the
  // settings when `show` finishes with OK.
  d.numbers_ = numbers_of(live);
  d.seven_zip_ = extractq::seven_zip();
  d.mossbrook_ = extractq::mossbrook();
  d.automatic_agent_ = !settings::Settings::own_user_agent(live.user_agent).has_value();
  d.refresh_folder();
  return d;
}

// Paints from back to front: the back row, the other tabs of the front row, the page, and last the
// selected tab, which must cover the page's top line to look joined to it.
void OptionsDialog::tab_rows(tk::Ui& ui, tk::Pos2 o, float width) {
  const TabRow first = laid_out(ui.context(), kFirstRow);
  const TabRow second = laid_out(ui.context(), kSecondRow);
  const bool second_front = in_second_row(tab);
  // The row with the current page is always in front, so choosing a tab in the back row swaps the
  // two rows.
  const TabRow& front = second_front ? second : first;
  const TabRow& back = second_front ? first : second;

  std::optional<std::uint64_t> chosen;
  const auto take = [&](std::optional<std::uint64_t> c) {
    if (c && !chosen) chosen = c;
  };
  // Tabs are 17 high: the back row covers 9 to 26 and the front row 27 to 44, just above the page
  // at 45.
  for (const TabSpec& t : back)
    take(one_tab(ui, o, t, 9, 22, false));
  for (const TabSpec& t : front)
    if (t.id != tab) take(one_tab(ui, o, t, 27, 40, false));

  // The page, its outline and its shadow.
  winui::fill_l(ui, o.x + 6, o.y + 45, o.x + 421, o.y + 468, draw::colour(Role::tab_page));
  const palette::Colour line = draw::colour(Role::header_line);
  winui::fill_l(ui, o.x + 6, o.y + 45, o.x + 421, o.y + 45, line);
  winui::fill_l(ui, o.x + 6, o.y + 468, o.x + 421, o.y + 468, line);
  winui::fill_l(ui, o.x + 6, o.y + 45, o.x + 6, o.y + 468, line);
  winui::fill_l(ui, o.x + 421, o.y + 45, o.x + 421, o.y + 468, line);
  const palette::Colour shadow = draw::colour(Role::tab);
  winui::fill_l(ui, o.x + 422, o.y + 45, o.x + 423, o.y + 469, shadow);
  winui::fill_l(ui, o.x + 6, o.y + 469, o.x + 423, o.y + 469, shadow);

  for (const TabSpec& t : front)
    if (t.id == tab) take(one_tab(ui, o, t, 25, 38, true));
  (void)width;
  // Changed only after all the tabs are drawn, so that they agree on which one is selected. The
  // page drawn next is already the new one.
  if (chosen) tab = *chosen;
}

void OptionsDialog::page(tk::Ui& ui, tk::Pos2 o, float width) {
  // Recording a shortcut ends when another page or a small window takes over, and it does not
  // resume by itself on return.
  if (tab != kGeneral || sub_ || category_dialog_ || restore_question_) hotkey_recording = false;
  switch (tab) {
    case kGeneral:
      general(ui, o, width);
      break;
    case kFileTypes:
      file_types(ui, o, width);
      break;
    case kSaveTo:
      save_to(ui, o, width);
      break;
    case kDownloads:
      downloads(ui, o, width);
      break;
    case kSounds:
      sounds(ui, o, width);
      break;
    case kArchives:
      archives(ui, o, width);
      break;
    case kConnection:
      connection(ui, o, width);
      break;
    case kAccounts:
      accounts(ui, o, width);
      break;
    case kRemote:
      remote(ui, o, width);
      break;
    case kProxy:
      proxy(ui, o, width);
      break;
    case kSites:
      sites(ui, o, width);
      break;
    // Takes the Regional page and also any number without a case, so the window is never left
    // without a page.
    default:
      regional(ui, o, width);
      break;
  }
}

// Runs one frame: the main window first, then its small windows, then the outcome. The caller gets
// the changed settings only with Done.
dialogs::Outcome<settings::Settings> OptionsDialog::show(tk::Ui& main, const finish::Snooze& snooze,
                                                         std::int64_t now) {
  now_ = now;
  snooze_ = snooze;
  // A snooze ends at its very second: with `until` at 100 it still stands at 99 and is gone at
  // 100. Only the dialog's copy is cleared.
  if (snooze_.until && now >= *snooze_.until) snooze_.until.reset();
  // Read before anything is drawn, so a small window that closes later in this frame still holds
  // back the main window's OK, Enter and Escape until the next one.
  const bool blocking = sub_ || category_dialog_ || restore_question_;

  const dialogs::Code code = dialogs::show_code(
      main,
      {kWindow,
       std::string(i18n::t("Skerry Download Manager Configuration")),
       {kWidth, kHeight},
       false,
       dialogs::Level::normal},
      [&](tk::Ui& ui, float width, tk::Pos2 o) {
        // A page missing from kKeyOrder gives the list's length as its position, which the
        // remainder turns into 0, the first tab. This comes before the rows are drawn, so they
        // already show the new page.
        if (const auto to =
                winui::tab_keys(ui, kKeyOrder.size(),
                                std::size_t(std::ranges::find(kKeyOrder, tab) - kKeyOrder.begin()) %
                                    kKeyOrder.size()))
          tab = kKeyOrder[*to];
        tab_rows(ui, o, width);
        page(ui, o, width);
        using dialogs::body::kButtonHeight;
        using dialogs::body::kButtonWidth;
        const tk::Response ok =
            winui::button(ui, dialogs::body::at(o, width, 269, 477, kButtonWidth, kButtonHeight),
                          "OK", winui::ButtonKind::default_, false, false, 0);
        const tk::Response help = winui::button_or_reason(
            ui, dialogs::body::at(o, width, 350, 477, kButtonWidth, kButtonHeight), "Help",
            winui::ButtonKind::normal, help::no_site_reason());
        if (help.clicked) help::open_page("options.md");
        // While a small window is open, the tabs, the page and Help go on working, but the window
        // can be neither confirmed nor closed.
        if (blocking) return dialogs::Code::open;
        if (dialogs::body::take_key(ui, tk::Key::Escape, false)) return dialogs::Code::closed;
        if (ok.clicked || dialogs::body::take_key(ui, tk::Key::Enter, false))
          return dialogs::Code::done;
        return dialogs::Code::open;
      });

  // The wish is cleared as it is read, so the window is raised once and not on every frame.
  if (std::exchange(raise_, false)) dialogs::raise(main, dialogs::viewport_of(kWindow));
  child_windows(main);
  if (code == dialogs::Code::open) return dialogs::Open{};
  if (code == dialogs::Code::closed) return dialogs::Closed{};
  // The numbers are read into a copy, together with the remote port from the opening, and `edited`
  // stays as it was.
  settings::Settings done = edited;
  read_numbers(numbers_, snapshot.remote_port, done);
  return dialogs::Done<settings::Settings>{std::move(done)};
}

void OptionsDialog::child_windows(tk::Ui& main) {
  sub_dialog(main);
  if (category_dialog_) {
    const std::vector<std::string> names = categories::names();
    const auto shown = category_dialog_->show(main, names, kWindow);
    if (!dialogs::is_open(shown)) {
      // Resetting the dialog here is fine because `shown` owns the outcome; `done` below points
      // into it and not into the dialog.
      category_dialog_.reset();
      if (const auto* done = std::get_if<dialogs::Done<categories::Edited>>(&shown)) {
        const model::Category made =
            categories::apply(edited.builtin_categories, edited.custom_categories,
                              edited.category_dirs, done->value, downloads_);
        // Has to come before the list of all categories is read, so that a category just added can
        // be found there and selected. If it is not found, the selection stays where it was.
        edited.publish_categories(settings::published_categories());
        const std::vector<model::Category> all = model::Category::all();
        if (const auto it = std::ranges::find(all, made); it != all.end())
          category_ = std::size_t(it - all.begin());
        refresh_folder();
      }
      // The main window was drawn earlier in this frame with the old state, so another frame is
      // needed to show the change.
      main.request_repaint();
    }
  }
  if (restore_question_) {
    const auto shown = restore_question_->show(main);
    if (!dialogs::is_open(shown)) {
      restore_question_.reset();
      // Only a confirmed question restores the built-in categories; closing it changes nothing.
      if (std::holds_alternative<dialogs::Done<dialogs::Nothing>>(shown)) restore_builtins();
      main.request_repaint();
    }
  }
}

}  // namespace skerrydownloadmanager::options
