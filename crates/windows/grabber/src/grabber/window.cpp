// The link grabber window: the source, the tree of packages and links, the Package box that
// edits the current package, and the buttons that hand the ticked links back.
#include <algorithm>

#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/grabber/grabber.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::grabber {
namespace {

using palette::Role;
namespace body = dialogs::body;

// The key ties the folder picker started in one frame to the answer looked for in the following
// ones.
constexpr std::string_view kFolderPick = "grabber-folder";

// A label whose box follows it; the box is named by the label. Gives the label's right end.
float label(tk::Ui& ui, winui::Painter& p, tk::Pos2 corner, float width, float x, float y,
            std::string_view text, float box_top) {
  const auto& colours = theme::colors();
  winui::text(p, corner.x + x, corner.y + y, text, colours[Role::text]);
  const float w = winui::text_width_font(ui.context(), winui::tahoma(), text).x;
  // The caption is recorded at the height of the box and not of the text: for the name, 345
  // against 360.
  const tk::Rect at = body::at(corner, width, x, box_top, 1, 1);
  winui::remember_caption(ui, text, at);
  return x + w;
}

}  // namespace

dialogs::Outcome<bool> Grabber::show(tk::Ui& main) {
  // The callback captures this grabber, so ticks, edits and the current package live in its fields
  // and last from frame to frame.
  return dialogs::window<bool>(
      main, "grabber", std::string(i18n::t("Link grabber")), {640, 476}, true,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) { return body(ui, width, corner); });
}

// Runs one frame: it takes input, draws, and returns Open to go on, Closed for Cancel or Escape,
// or Done. Done carries true for Start and false for Add to queue. The order matters, as the ticks
// are counted before the list buttons change them, and the current package is settled before the
// boxes bind to it.
dialogs::Outcome<bool> Grabber::body(tk::Ui& ui, float width, tk::Pos2 corner) {
  const auto& colours = theme::colors();
  tk::Context& ctx = ui.context();
  winui::Painter p = body::painter(ui, corner, width);
  auto at = [&](float x, float y, float w, float h) { return body::at(corner, width, x, y, w, h); };

  // 1. A paste while no box has the keyboard brings links.
  if (!typing) {
    // The typing flag still holds the previous frame's answer here, since the boxes that set it
    // are drawn further down.
    auto& events = ui.events();
    std::vector<std::string> pasted;
    for (auto it = events.begin(); it != events.end();) {
      if (auto* paste = std::get_if<tk::ev::Paste>(&*it)) {
        pasted.push_back(std::move(paste->text));
        // Erasing takes the paste out of the events before the boxes are drawn, and gives the next
        // position, so only the other branch steps forward.
        it = events.erase(it);
      } else {
        ++it;
      }
    }
    for (const std::string& text : pasted)
      add(transfer::import(text), {}, i18n::t("Pasted"));
  }

  // 2. The source and the list.
  const std::string from = kiln_i18n::fill(i18n::t("Source: {source}"), {{"source", source}});
  const tk::Rect source_at = winui::fit(p, corner.x + 11, corner.y + 20, from, colours[Role::text],
                                        corner.x + 629, "grabber-source");
  winui::readable(ui, source_at, "grabber-source", from);
  list(ui, at(11, 30, 618, 258));

  // 3. The hide switch, the counter and the list buttons.
  winui::checkbox_light_until(ui, corner.x + 11, corner.y + 299, hide_pages, "Hide web pages",
                              true);
  // Hidden links count in neither number, so a ticked page that is hidden does not enable the
  // dialog buttons. The counts are taken before the two list buttons run, so a click there shows
  // in the counter on the next frame.
  std::size_t ticked = 0, total = 0;
  for (const Link& link : links) {
    if (!shown(link)) continue;
    ++total;
    if (link.picked) ++ticked;
  }
  const std::string counter =
      kiln_i18n::fill(i18n::t("{n} of {total} selected"),
                      {{"n", i18n::integer(ticked)}, {"total", i18n::integer(total)}});
  // Measured from the translated caption, so that a longer wording pushes the counter to the right
  // instead of running into it.
  const float counter_x =
      winui::text_width_font(ctx, winui::tahoma(), i18n::t("Hide web pages")).x + 53;
  const tk::Rect counter_at =
      winui::text(p, corner.x + counter_x, corner.y + 310, counter, colours[Role::text]);
  winui::readable(ui, counter_at, "grabber-counter", counter);
  constexpr winui::FitButton kListButtons[] = {{"Check all", 73}, {"Uncheck all", 73}};
  const auto list_placed = winui::buttons_to_right(ctx, 629, 8, kListButtons, 160);
  // While pages are hidden this also unticks them, so no tick stays on a link the user can't see.
  // With the switch off, pages are ticked too.
  if (winui::button(ui, at(list_placed[0].x, 296, list_placed[0].width, 21), "Check all",
                    winui::ButtonKind::normal, false, false, 0)
          .clicked)
    for (Link& link : links)
      link.picked = !(hide_pages && link.is_page());
  // Clears hidden links as well as the shown ones.
  if (winui::button(ui, at(list_placed[1].x, 296, list_placed[1].width, 21), "Uncheck all",
                    winui::ButtonKind::normal, false, false, 0)
          .clicked)
    for (Link& link : links)
      link.picked = false;

  // 4. The current package: one with shown links.
  const std::vector<Summary> summaries = shown();
  // The size test comes first, so a stale index is not used on the summaries. With shown counts of
  // 0, 2 and 1 and current at 0, the search moves current to 1. When nothing is shown it becomes
  // 0.
  if (current >= packages.size() || summaries[current].shown == 0) {
    const auto first = std::ranges::find_if(summaries, [](const Summary& s) { return s.shown; });
    current = first == summaries.end() ? 0 : std::size_t(first - summaries.begin());
  }
  // Tested again because the fallback 0 may name no package, or one whose links are all hidden.
  const bool enabled = current < packages.size() && summaries[current].shown > 0;
  // With no package to edit, the boxes bind to the spare one, so the reference is valid in an
  // empty list too. As it is a reference, each box writes straight into the package.
  Package& package = enabled ? packages[current] : spare;

  // 5. The Package box.
  const std::string_view caption = i18n::t("Package");
  const float caption_w = winui::text_width_font(ctx, winui::tahoma(), caption).x;
  // The gap in the frame runs from 18 to 22 plus the caption's width. The caption starts at 20,
  // which leaves 2 units free on both sides.
  winui::group_box(p, at(11, 330, 618, 106), std::pair{corner.x + 18, corner.x + 22 + caption_w});
  winui::text(p, corner.x + 20, corner.y + 334, caption, colours[Role::text]);
  const float name_x = label(ui, p, corner, width, 21, 360, i18n::t("Name:"), 345) + 6;
  const tk::Response name_box =
      winui::edit(ui, at(name_x, 345, 328 - name_x, 23), package.name, enabled, false);
  const std::string_view pass_label = i18n::t("Password:");
  // A long translated label can push the box no further than 470, which leaves it at least 151
  // wide up to the edge at 621.
  const float pass_from =
      std::min(340 + winui::text_width_font(ctx, winui::tahoma(), pass_label).x + 6, 470.F);
  winui::text(p, corner.x + 340, corner.y + 360, pass_label, colours[Role::text]);
  // The box is named for what it holds; its text is never read out.
  winui::remember_caption(ui, i18n::t("Archive password"), at(pass_from, 345, 1, 1));
  const tk::Response pass_box =
      winui::edit(ui, at(pass_from, 345, 621 - pass_from, 23), package.password, enabled, true);
  const float folder_x = label(ui, p, corner, width, 21, 391, i18n::t("Save to:"), 376) + 6;
  const float browse_w = winui::button_fit_width(ctx, i18n::t("Browse"), 73, 140);
  // Placed from the right edge, so a wider translated button narrows the folder box, which ends 8
  // short of it.
  const float browse_x = 621 - browse_w;
  // The box edits the folder in place, so a copy is needed to notice a change. The flag then makes
  // settle() keep the user's folder when links are added later.
  const std::string before = package.folder;
  const tk::Response folder_box = winui::edit(ui, at(folder_x, 376, browse_x - 8 - folder_x, 23),
                                              package.folder, enabled, false);
  if (package.folder != before) package.folder_edited = true;
  // The hint stands where the typed text would go, so it gives way as soon as the box has the
  // keyboard.
  if (package.folder.empty() && !folder_box.has_focus) {
    const tk::Rect hint =
        winui::text(p, corner.x + folder_x + 4, corner.y + 392,
                    i18n::t("Each file's category folder"), colours[Role::text_muted]);
    winui::readable(ui, hint, "grabber-each", i18n::t("Each file's category folder"));
  }
  if (winui::button(ui, at(browse_x, 377, browse_w, 21), "Browse",
                    enabled ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false, false,
                    0)
          .clicked) {
    winui::PickRequest request{.kind = winui::PickKind::open_folder,
                               .title = std::string(i18n::t("Save to:"))};
    // The picker is offered the package's present folder to open in.
    winui::folder_if_exists(request, model::resolve_path(package.folder).string());
    winui::start_pick(ui, kFolderPick, winui::job_of(std::move(request)));
  }
  // Asked in every frame, as the choice arrives some time after the click. A chosen folder counts
  // as the user's edit, just like a typed one.
  if (auto chosen = winui::picked(ui, kFolderPick); chosen && enabled) {
    package.folder = model::display_path(*chosen);
    package.folder_edited = true;
  }
  // Compared around the checkbox in the same way as the folder, so that settle() keeps a choice
  // made by hand.
  const bool extract_was = package.extract;
  winui::checkbox_light_until(ui, corner.x + 21, corner.y + 411, package.extract,
                              "Extract when done", enabled);
  if (package.extract != extract_was) package.extract_edited = true;
  const float delete_x =
      21 + winui::text_width_font(ctx, winui::tahoma(), i18n::t("Extract when done")).x + 63;
  // The box is drawn from a copy that reads unticked while extracting is off. The stored choice is
  // written back only while extracting is on, so switching it off and on again brings the earlier
  // tick back.
  bool delete_shown = package.extract && package.delete_archives;
  winui::checkbox_light_until(ui, corner.x + delete_x, corner.y + 411, delete_shown,
                              "Delete archives after extracting", enabled && package.extract);
  if (enabled && package.extract) package.delete_archives = delete_shown;

  // 6. Whether a box has the keyboard: a paste then goes to it.
  typing = name_box.has_focus || pass_box.has_focus || folder_box.has_focus;

  // 7. The dialog buttons.
  const bool can = ticked > 0;
  constexpr winui::FitButton kButtons[] = {{"Add to queue", 73}, {"Start", 73}, {"Cancel", 73}};
  const auto placed = winui::buttons_to_right(ctx, 629, 8, kButtons, 160);
  // Draws button i at the place computed for it, so labels and places have to keep the same order.
  const auto button = [&](std::size_t i, winui::ButtonKind kind) {
    return winui::button(ui, at(placed[i].x, 446, placed[i].width, 21), kButtons[i].label, kind,
                         false, false, 0);
  };
  const tk::Response later =
      button(0, can ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  const tk::Response start =
      button(1, can ? winui::ButtonKind::default_ : winui::ButtonKind::disabled);
  const tk::Response cancel = button(2, winui::ButtonKind::normal);
  // Tested before the ticks, so the window can be closed when nothing is ticked.
  if (cancel.clicked || body::take_key(ui, tk::Key::Escape, false)) return dialogs::Closed{};
  // Leaves before Enter is looked at, so Enter can't start an empty selection.
  if (!can) return dialogs::Open{};
  // Enter stands for Start, the button drawn as the default one.
  if (start.clicked || body::take_key(ui, tk::Key::Enter, false)) return dialogs::Done<bool>{true};
  if (later.clicked) return dialogs::Done<bool>{false};
  return dialogs::Open{};
}

}  // namespace skerrydownloadmanager::grabber
