// The About, Keyboard shortcuts and Tell a friend windows.
#include "skerrydownloadmanager/help/windows.hpp"

#include <memory>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_platform/makers_site.hpp"
#include "jvr_platform/shell.hpp"
#include "jvr_toolkit/memory.hpp"
#include "jvr_tools/install_kind.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_tasks/thread.hpp"
#include "skerrydownloadmanager/chrome/menu.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/grow.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/themeicons/paint.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/links.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::help {
namespace {

namespace body = dialogs::body;
using palette::Role;

// Draws three small windows frame by frame and carries out what the user picks in them. Each show
// reads the extra height stored under its window's key, opens the window that much taller, draws,
// then stores the growth this frame's wrapped text needs, so the height used comes from an earlier
// frame. The drawing lambda answers Closed or Open to say whether the window stays. Starting a
// mail program happens on its own thread, which reports through a shared atomic that a later frame
// picks up.
constexpr std::string_view kAboutWindow = "about";
constexpr std::string_view kFriendWindow = "tell-a-friend";
// The BitTorrent engine the program builds on, named in the description.
constexpr std::string_view kTorrentEngine = "libtorrent";

// Both keys are taken before the results are joined. Written as one || expression, an Enter would
// skip the call for Escape.
bool enter_or_escape(tk::Ui& ui) {
  const bool enter = body::take_key(ui, tk::Key::Enter, false);
  const bool escape = body::take_key(ui, tk::Key::Escape, true);
  return enter || escape;
}

// The program's picture, held by the context for every About window of the run.
tk::Images& about_images(tk::Context& ctx) {
  // The key is the same on each call, so the first About frame makes the images and later ones
  // find them. The returned reference relies on the shared_ptr kept in the context's memory,
  // because the local one ends with this function.
  const tk::Id key = tk::Memory::program_key("about-images");
  if (auto* held = ctx.memory().get_mut<std::shared_ptr<tk::Images>>(key)) return **held;
  auto made = std::make_shared<tk::Images>(ctx);
  ctx.memory().set(key, made);
  return *made;
}

}  // namespace

// The order here is the order on screen, and a row's index becomes part of its element names. Both
// halves are source text: Shortcuts::show passes the keys through chrome::key_label and the
// description through i18n::t as it draws.
const std::array<std::pair<std::string_view, std::string_view>, kShortcutRows> kShortcuts{{
    {"Ctrl+N", "Add a download (Add URL)"},
    {"Ctrl+B", "Download the links in the clipboard (Add batch download from clipboard)"},
    {"Ctrl+F", "Find a download"},
    {"F3", "Find the next match"},
    {"Enter", "Open the selected download"},
    {"Alt+Enter", "Properties of the selected download"},
    {"Ctrl+M / F2", "Move or rename the selected download"},
    {"Delete", "Delete the selected downloads (asks first)"},
    {"Shift+Delete", "Delete the selected downloads and their files (asks first)"},
    {"Ctrl+A", "Select all downloads"},
    {"Ctrl+click", "Select or unselect one more download"},
    {"Shift+click", "Select every download up to this one"},
    {"Drag on blank space", "Select the downloads in the box"},
    {"Up / Down", "Select the previous / next download"},
    {"Shift+Up / Shift+Down", "Make the selection longer or shorter"},
    {"Ctrl+Up / Ctrl+Down", "Move without changing the selection"},
    {"Ctrl+Space", "Select or unselect the download with the dotted outline"},
    {"Page Up / Page Down", "Move a page up / down"},
    {"Home / End", "Select the first / last download"},
    {"Type a name", "Jump to the download whose name starts with it"},
    {"Shift+F10", "Open the selected download's menu"},
    {"Tab", "Move between the categories and the download list"},
    {"Shift+F10 / Menu", "In the categories: the selected category's menu"},
    {"Esc", "Close a menu or dialog"},
    {"Ctrl++ / Ctrl+-", "Make everything larger / smaller (View → Interface size)"},
    {"Ctrl+0", "Everything at its normal size (100%)"},
}};

dialogs::Outcome<dialogs::Nothing> About::show(tk::Ui& main) {
  const float e = dialogs::grow_extra(main.context(), kAboutWindow);
  return dialogs::window<dialogs::Nothing>(
      main, kAboutWindow, std::string(i18n::t("About Skerry Download Manager")), {420, 236 + e},
      false, [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<dialogs::Nothing> {
        const auto& colours = theme::colors();
        winui::Painter p = body::painter(ui, corner, width);
        const tk::Rect icon = body::at(corner, width, 16, 16, 48, 48);
        themeicons::paint_image(ui, about_images(ui.context()), winui::kAppPicture48,
                                winui::app_picture_48(), icon);
        winui::text(p, corner.x + 80, corner.y + 28, "Skerry Download Manager",
                    colours[Role::text]);
        // The whole line is built once, then drawn between x 80 and 404. The copyable and readable
        // calls get this same string and the rectangle that fit returned, so they don't depend on
        // how much of it found room.
        const std::string line =
            kiln_i18n::fill(i18n::t("Version {version} ({commit})"),
                            {{"version", std::string(version())}, {"commit", revision()}});
        const tk::Rect drawn =
            winui::fit(p, corner.x + 80, corner.y + 46, line, colours[Role::text_muted],
                       corner.x + 404, "about-version-line");
        winui::copyable(ui, drawn, "about-version", line, false);
        winui::readable(ui, drawn, "about-version-text", line);

        // The translated text stops at "torrents run on", and the engine name and full stop are
        // added after it. A translation therefore has to read well with the name as its last word.
        const std::string description =
            std::string(i18n::t("The download manager you already know, rebuilt to be faster. "
                                "Free and open source under the GNU GPL, version 3 or later. "
                                "Videos are found by yt-dlp; torrents run on")) +
            " " + std::string(kTorrentEngine) + ".";
        // The line count drives the rest of the layout: the height of the readable area, the first
        // row of links and, through them, the window's growth.
        const int lines = winui::paragraph(p, corner.x + 80, corner.y + 72, description,
                                           colours[Role::text], corner.x + 404, body::kLine);
        winui::readable(ui, body::at(corner, width, 80, 62, 324, body::kLine * float(lines)),
                        "about-description", description);

        // Links flow left to right and wrap at the right edge.
        float row = 72 + body::kLine * float(lines - 1) + 14;
        float x = 80;
        const std::array<std::pair<std::string_view, std::string_view>, 3> links{
            {{"Home page", "home"},
             {"Source code", "source"},
             {"Licenses and credits", "credits"}}};
        // Holds the key of the link clicked in this frame. The action waits until all links are
        // drawn, and an empty optional equals none of the keys compared below.
        std::optional<std::string_view> clicked;
        // A build without a site has no pages for these: each says so.
        const std::optional<std::string> no_site = no_site_reason();
        for (const auto& [label, key] : links) {
          // The width is measured on the translated label, since that decides where the next link
          // starts.
          const float w = winui::text_width_font(ui.context(), winui::tahoma(), i18n::t(label)).x;
          // A link moves down when it would pass x 404: at x 300 a link 120 wide would end at 420,
          // so it goes to x 80, 16 lower. The x > 80 test keeps a link wider than the whole row
          // from leaving an empty row above it.
          if (x > 80 && x + w > 404) {
            x = 80;
            row += 16;
          }
          if (winui::link(ui, p, corner.x + x, corner.y + row, label, key, no_site)) clicked = key;
          x += w + 18;
        }
        const float support_row = row + 22;
        if (winui::link(ui, p, corner.x + 80, corner.y + support_row,
                        "Support Skerry Download Manager", "support", no_site))
          clicked = "support";
        // The base height has room for a support row at up to 182. If wrapping pushes it to 198,
        // 198 + 12 - 194 asks for 16 more; a smaller value gives a negative number, which the max
        // turns into no growth.
        dialogs::grow_px(ui, kAboutWindow, std::max(0.f, support_row + 12 - 194));

        // The licenses and credits addresses are built from the site here, so both check that
        // there is one before dereferencing it. The home page and support links hand over to
        // functions that take no site from this code.
        const auto site = jvr_platform::makers_site();
        if (clicked == "home") open_page("");
        if (clicked == "source" && site) launch::open_page(*site + "/licenses.html");
        if (clicked == "credits" && site) launch::open_page(*site + "/ATTRIBUTION.txt");
        if (clicked == "support") support();

        // The button's y includes e, the same growth the window was opened with, so it keeps its
        // distance from the bottom edge.
        const tk::Response ok = winui::button(
            ui, body::at(corner, width, 336, 204 + e, body::kButtonWidth, body::kButtonHeight),
            "OK", winui::ButtonKind::default_, true, false, 0);
        // Tested last, so a frame that closes the window has still drawn all its parts and acted
        // on a clicked link.
        if (ok.clicked || enter_or_escape(ui)) return dialogs::Closed{};
        return dialogs::Open{};
      });
}

// Lays the table out in two columns, keys from x 16 to 174 and descriptions from 184 to 504, with
// a running top that each row pushes down by its own height.
dialogs::Outcome<dialogs::Nothing> Shortcuts::show(tk::Ui& main) {
  constexpr std::string_view kWindow = "shortcuts";
  const float e = dialogs::grow_extra(main.context(), kWindow);
  return dialogs::window<dialogs::Nothing>(
      main, kWindow, std::string(i18n::t("Keyboard shortcuts")), {520, 540 + e}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<dialogs::Nothing> {
        const auto& colours = theme::colors();
        winui::Painter p = body::painter(ui, corner, width);
        // A description longer than its column wraps, and the rows below move down.
        float top = 24;
        for (std::size_t i = 0; i < kShortcuts.size(); ++i) {
          const std::string keys = chrome::key_label(kShortcuts[i].first);
          const std::string_view what = i18n::t(kShortcuts[i].second);
          const std::string row = std::to_string(i);
          const tk::Rect k = winui::fit(p, corner.x + 16, corner.y + top + 13, keys,
                                        colours[Role::text], corner.x + 174, "shortcut-key-" + row);
          winui::readable(ui, k, "shortcut-key-text-" + row, keys);
          // Counting at least one line keeps an empty description from giving its readable area no
          // height and from making its row shorter than 18.
          const int lines =
              std::max(1, winui::paragraph(p, corner.x + 184, corner.y + top + 13, what,
                                           colours[Role::text], corner.x + 504, body::kLine));
          winui::readable(ui,
                          body::at(corner, width, 184, top + 3, 320, body::kLine * float(lines)),
                          "shortcut-what-text-" + row, what);
          // A row with one line takes 18; one with three lines takes 18 plus two more line
          // heights.
          top += 18 + body::kLine * float(lines - 1);
        }
        // With no wrapping, top ends at 24 plus 18 for each row, which the base height already
        // holds. What is left after subtracting that is the height of the wrapped lines, the
        // growth to store.
        dialogs::grow_px(ui, kWindow, std::max(0.f, top - (24 + 18 * float(kShortcutRows))));
        // Placed from top rather than from e, so the button sits under the last row even in a
        // frame where the rows have just grown and the window's height has not caught up.
        const tk::Response ok = winui::button(
            ui, body::at(corner, width, 436, top + 6, body::kButtonWidth, body::kButtonHeight),
            "OK", winui::ButtonKind::default_, true, false, 0);
        if (ok.clicked || enter_or_escape(ui)) return dialogs::Closed{};
        return dialogs::Open{};
      });
}

// The two texts are separate translations, not one with an optional tail, so the version without a
// site has no leftover {link} or trailing space.
std::string friend_message() {
  const auto site = jvr_platform::makers_site();
  if (!site) {
    return std::string(
        i18n::t("I download with Skerry Download Manager: fast, free, and it "
                "looks like the download manager you already know."));
  }
  return kiln_i18n::fill(i18n::t("I download with Skerry Download Manager: fast, free, and it "
                                 "looks like the download manager you already know. {link}"),
                         {{"link", *site}});
}

// The recipient is left empty for the user to fill in. Both parts are encoded, so an & or a line
// break in the message can't end the body field early.
std::string mail_address(std::string_view subject, std::string_view body) {
  auto encoded = [](std::string_view text) {
    std::string out;
    for (const char c : form_encoded(text)) {
      // Form encoding writes a space as +, but a mailto address takes + literally, so "a b" comes
      // back as "a+b" and leaves as "a%20b". A real plus sign is already %2B at this point and
      // isn't touched.
      if (c == '+') {
        out += "%20";
      } else {
        out += c;
      }
    }
    return out;
  };
  return "mailto:?subject=" + encoded(subject) + "&body=" + encoded(body);
}

// The mail flag holds 0 while the start is pending, 1 when it worked and 2 when it failed. It is
// read before the window is drawn, so a failure's message shows in this same frame.
dialogs::Outcome<dialogs::Nothing> TellFriend::show(tk::Ui& main, std::string_view message,
                                                    const std::function<bool(std::string)>& copy) {
  // The mail program's start reports back once.
  if (mail && mail->load() != 0) {
    // A failed start falls back to the clipboard and counts as an error if that fails too. A start
    // that worked leaves the status as it was.
    if (mail->load() == 2) {
      const bool copied = copy(std::string(message));
      status = copied ? "No mail app: the message is copied, paste it in your mail."
                      : "No mail app opened.";
      failed = !copied;
    }
    // Dropping the flag makes the result count once, and lets the Email button start another try.
    mail.reset();
  }
  const float e = dialogs::grow_extra(main.context(), kFriendWindow);
  return dialogs::window<dialogs::Nothing>(
      main, kFriendWindow, std::string(i18n::t("Tell a friend")), {420, 168 + e}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<dialogs::Nothing> {
        const auto& colours = theme::colors();
        winui::Painter p = body::painter(ui, corner, width);
        winui::text(p, corner.x + 11, corner.y + 21, i18n::t("Send this to a friend:"),
                    colours[Role::text]);
        // The field stretches by e, and the buttons and status line below move down by the same e,
        // so a long message doesn't run into them.
        winui::field_frame(p, body::at(corner, width, 11, 30, 398, 76 + e), winui::kFieldReadOnly);
        const int lines = winui::paragraph(p, corner.x + 17, corner.y + 47, message,
                                           colours[Role::text], corner.x + 403, body::kLine);
        winui::readable(ui, body::at(corner, width, 17, 36, 386, body::kLine * float(lines)),
                        "friend-message", message);
        dialogs::grow_to(ui, kFriendWindow, lines, 5);

        // The index ties the three arrays together: 0 is Copy, 1 is Email and 2 is Close in
        // labels, placed and pressed alike.
        const std::array<winui::FitButton, 3> labels{winui::FitButton{"Copy", 73},
                                                     winui::FitButton{"Email", 73},
                                                     winui::FitButton{"Close", 73}};
        const auto placed = winui::buttons_to_right(ui.context(), 409, 9, labels, 200);
        std::array<tk::Response, 3> pressed;
        for (std::size_t i = 0; i < labels.size(); ++i)
          pressed[i] = winui::button(
              ui, body::at(corner, width, placed[i].x, 136 + e, placed[i].width, 21),
              labels[i].label, i == 0 ? winui::ButtonKind::default_ : winui::ButtonKind::normal,
              i == 0, false, 0);
        // Drawn before the clicks below are handled, so a status set by Copy in this frame appears
        // in the next. The text ends 6 short of the first button.
        if (status) {
          const std::string_view shown = i18n::t(*status);
          const tk::Rect drawn = winui::fit(p, corner.x + 11, corner.y + 150 + e, shown,
                                            colours[failed ? Role::error : Role::text_muted],
                                            corner.x + placed[0].x - 6, "copied");
          winui::readable(ui, drawn, "copied-text", shown);
        }

        // Closing is tested first, so a frame with both Escape and Enter closes without copying.
        if (pressed[2].clicked || body::take_key(ui, tk::Key::Escape, true))
          return dialogs::Closed{};
        // Enter does what the default button, Copy, does and leaves the window open.
        if (pressed[0].clicked || body::take_key(ui, tk::Key::Enter, false)) {
          const bool copied = copy(std::string(message));
          status = copied ? "Copied to the clipboard." : "The clipboard is busy: try again.";
          failed = !copied;
        }
        // While an earlier start is unanswered, mail is set and further clicks do nothing, so a
        // quick double click opens one mail.
        if (pressed[1].clicked && !mail) {
          // The thread, the fault handler and the window each hold a share of this flag, so the
          // result has somewhere to go even if the window is closed first.
          auto started = std::make_shared<std::atomic<int>>(0);
          std::string address = mail_address(i18n::t("Skerry Download Manager"), message);
          const tk::RepaintHandle repaint = ui.context().repaint_handle();
          // A mail program that throws, or gets no thread, did not start.
          auto failed = [started, repaint](const kiln_tasks::Fault& fault) {
            jvr_crash::logs::log_fault(fault);
            started->store(2);
            repaint.request();
          };
          kiln_tasks::start_detached(
              "mail a friend", std::move(failed), [started, address = std::move(address), repaint] {
                // An argv, never a shell line: the message cannot
                // become a command.
                const auto ran = jvr_platform::run_captured({"xdg-open", address});
                // No result at all and a nonzero exit status both count as a failed start. The
                // value is stored before the repaint is requested, so the frame that follows finds
                // it.
                started->store(ran && ran->status == 0 ? 1 : 2);
                repaint.request();
              });
          // The thread may already have stored its answer by now; the next call to show reads it
          // either way.
          mail = std::move(started);
        }
        return dialogs::Open{};
      });
}

}  // namespace skerrydownloadmanager::help
