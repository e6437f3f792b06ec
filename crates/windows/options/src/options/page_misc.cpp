// The Archives and Regional pages: how finished archives are extracted and which program does
// it, the link grabber's switches, and how dates and times are written.
#include <array>

#include "draw.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/regional/regional.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::options {
namespace {

using palette::Role;

// Joined between two separately translated pieces, which keeps the address out of the
// translations.
constexpr std::string_view kSevenZipSite = "https://www.7-zip.org";
constexpr std::string_view kMossbrookSite = "https://mossbrook.dev";

// The position is the stored value: extract_subfolder holds 0, 1 or 2. Reordering these lines
// would change what existing settings mean.
constexpr std::array<std::string_view, 3> kInto{
    "Into a folder named after it, when it holds several things",
    "Always into a folder named after it", "Straight into the archive's folder"};
// The position is cast to and from regional::DateOrder, so the order here must match that enum.
constexpr std::array<std::string_view, 3> kOrders{"Day, month, year", "Month, day, year",
                                                  "Year, month, day"};
// Position 1 is the 24-hour clock; regional() turns it into the clock24 flag and back.
constexpr std::array<std::string_view, 2> kClocks{"12-hour (9:41 PM)", "24-hour (21:41)"};
// Unlike the tables above, these positions are not the stored values: regional() maps them to 0, 1
// and 6.
constexpr std::array<std::string_view, 3> kWeekStarts{"Sunday", "Monday", "Saturday"};

// One labelled drop-down of the Regional page; the entry picked this frame.
std::optional<std::size_t> regional_row(tk::Ui& ui, tk::Pos2 o, float width, float y,
                                        std::string_view label,
                                        std::span<const std::string_view> entries,
                                        std::size_t shown, std::string_view id, bool enabled) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const std::string_view text = i18n::t(label);
  // The label is right-aligned to end at 186, 6 before the drop-down at 192, and may reach left as
  // far as 48. It is translated here, so callers pass English.
  const winui::Fitted fitted =
      winui::text_right_within(p, o.x + 186, o.y + y + 15, text,
                               draw::colour(enabled ? Role::text : Role::text_disabled), o.x + 48);
  if (fitted.cut) winui::full_on_hover(ui, fitted.rect, text, "regional-label", y);
  // Nothing is stored here. The caller gets the position picked and converts it to its own
  // setting.
  return winui::combo_light(ui, draw::box(o, width, 192, y, 392, y + 21), entries, shown, enabled,
                            id);
}

}  // namespace

// Controls write straight into `edited`. Which extractor is named, and whether extracting in place
// is offered, depends on the two optional paths mossbrook_ and seven_zip_.
void OptionsDialog::archives(tk::Ui& ui, tk::Pos2 o, float width) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  const std::string_view title = "Archives and Link grabber";
  const float english_w = winui::text_width_font(ui.context(), winui::tahoma_bold(), title).x;
  draw::header(ui, o, width, icons::Icon::page_archives, title, 406 - english_w, 61, 406);
  draw::group(ui, o, width, 16, 92, 392, 228, "Archives");
  winui::checkbox_light_until(ui, o.x + 30, o.y + 110, edited.extract_auto,
                              "Extract archives when their download completes", true);
  // Enabled whether or not automatic extraction is checked, so the two settings are kept
  // independently.
  winui::checkbox_light_until(ui, o.x + 30, o.y + 134, edited.extract_delete,
                              "Then move the archives to the Recycle Bin", true);
  winui::text(p, o.x + 30, o.y + 174, i18n::t("What an archive holds goes:"), text);
  // The clamp keeps a stored value beyond the table from indexing past it: 7 is shown as entry 2.
  // The setting itself changes only when an entry is picked, and a pick is at most 2, so the cast
  // loses nothing.
  if (const auto picked = winui::combo_light(ui, draw::box(o, width, 30, 181, 394, 202), kInto,
                                             std::min<std::size_t>(edited.extract_subfolder, 2),
                                             true, "opt-extract-into"))
    edited.extract_subfolder = static_cast<std::uint8_t>(*picked);
  winui::paragraph(p, o.x + 30, o.y + 226,
                   i18n::t("ZIP, 7Z, RAR, TAR, GZ and XZ; a split archive (.part1.rar, .7z.001) "
                           "once\nevery volume is in. A file there already is kept: the new one "
                           "is numbered."),
                   text, o.x + 400, 13);
  // Three cases, in this order: Mossbrook when it is found and extracting in place is on, the
  // warning when there is no 7-Zip, and 7-Zip otherwise. With Mossbrook found but the box off, the
  // line therefore speaks of 7-Zip.
  std::string tool;
  palette::Colour tool_colour = text;
  // Both tests are needed: the setting can still be on from a time when Mossbrook was there, and
  // the path may only be read when it exists.
  if (mossbrook_ && edited.extract_in_place) {
    tool = kiln_i18n::fill(i18n::t("7z and RAR archives are extracted by Mossbrook ({path})."),
                           {{"path", i18n::ltr(mossbrook_->string())}});
  } else if (!seven_zip_) {
    tool = std::string(i18n::t("7z and RAR archives need 7-Zip (")) + std::string(kSevenZipSite) +
           std::string(i18n::t("), which isn't installed."));
    tool_colour = draw::colour(Role::warning);
  } else {
    tool = kiln_i18n::fill(i18n::t("7z and RAR archives are extracted by 7-Zip ({path})."),
                           {{"path", i18n::ltr(seven_zip_->string())}});
  }
  // The line contains a path and can be longer than the room up to 400. The text given to
  // readable() is the whole of it, whatever is drawn.
  const tk::Rect tool_at =
      winui::fit(p, o.x + 30, o.y + 272, tool, tool_colour, o.x + 400, "opt-rar-tool");
  winui::readable(ui, tool_at, "opt-rar-tool-text", tool);
  // The caption says what is gained when Mossbrook is found, and otherwise where to get it; in
  // that second case the box is disabled too.
  const std::string in_place =
      mossbrook_ ? std::string(i18n::t("Extract in place with Mossbrook: only the files need room"))
                 : std::string(i18n::t("Extract in place with Mossbrook (")) +
                       std::string(kMossbrookSite) + std::string(i18n::t(", not installed)"));
  // Drawn after the line that names the extractor, so a change made here shows in that line the
  // next time the page is drawn.
  winui::checkbox_light_until(ui, o.x + 30, o.y + 294, edited.extract_in_place, in_place,
                              mossbrook_.has_value());
  draw::group(ui, o, width, 16, 320, 392, 132, "Link grabber");
  winui::checkbox_light_until(ui, o.x + 30, o.y + 338, edited.grabber_check,
                              "Look links up when they arrive (name, size, online)", true);
  winui::checkbox_light_until(ui, o.x + 30, o.y + 362, edited.grabber_hide_pages, "Hide web pages",
                              true);
  winui::checkbox_light_until(ui, o.x + 30, o.y + 386, edited.cnl_on,
                              "Accept Click'n'Load from web pages (port 9666)", true);
  winui::paragraph(p, o.x + 30, o.y + 418,
                   i18n::t("Tasks → Link grabber, or the browser's \"Download all links\": a "
                           "split\narchive's volumes are one package, the other links of a page "
                           "another."),
                   draw::colour(Role::text_disabled), o.x + 400, 13);
}

// `r` is a reference into `edited`, so each pick is seen at once by the example at the bottom.
// r.custom decides whether the three rows can be used.
void OptionsDialog::regional(tk::Ui& ui, tk::Pos2 o, float width) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  regional::Regional& r = edited.regional;
  draw::header(ui, o, width, icons::Icon::page_regional, "Dates and times", 302, 61, 406);
  draw::group(ui, o, width, 16, 92, 392, 250, "Write dates and times");
  // Two radios over one flag: each shows one side of it, so they can't both be on. Clicking the
  // one already chosen changes nothing.
  if (winui::radio_light_until(ui, o.x + 30, o.y + 112, !r.custom,
                               "As the system's region writes them", true)
          .clicked)
    r.custom = false;
  if (winui::radio_light_until(ui, o.x + 30, o.y + 140, r.custom, "My own way:", true).clicked)
    r.custom = true;
  // Comes after the radios, so the rows are enabled in the same frame as the click on "My own
  // way:". While disabled they still show the stored choices, which are not lost.
  if (const auto k = regional_row(ui, o, width, 168, "Date order:", kOrders,
                                  static_cast<std::size_t>(r.order), "regional-order", r.custom))
    r.order = static_cast<regional::DateOrder>(*k);
  if (const auto k = regional_row(ui, o, width, 198, "Clock:", kClocks, r.clock24 ? 1 : 0,
                                  "regional-clock", r.custom))
    r.clock24 = *k == 1;
  // From stored day to table position: 1 gives 1 (Monday), 6 gives 2 (Saturday), and any other
  // value gives 0 (Sunday). A stored 3 is thus shown as Sunday but stays 3 until an entry is
  // picked.
  const std::size_t week = r.week_start == 1 ? 1 : r.week_start == 6 ? 2 : 0;
  // The way back from position to stored day, which must mirror the mapping above: picking entry
  // 2, Saturday, stores 6.
  if (const auto k = regional_row(ui, o, width, 228, "First day of the week:", kWeekStarts, week,
                                  "regional-week", r.custom))
    r.week_start = std::array<std::uint8_t, 3>{0, 1, 6}[*k];
  const std::string_view example = i18n::t("Example:");
  const palette::Colour text = draw::colour(Role::text);
  winui::text(p, o.x + 48, o.y + 290, example, text);
  // One reading of the clock supplies both the date and the time, so the example can't mix two
  // moments around midnight.
  const clock::LocalTime now = clock::now();
  // Formats with effective(r), made from the settings being edited, so the example previews
  // choices before the dialog is closed.
  const std::string shown =
      i18n::ltr(regional::format_with(regional::effective(r), now.date, now.seconds_of_day));
  // Starts 8 after the translated label, whatever its length: a label 50 wide puts the example at
  // 48 + 50 + 8 = 106.
  winui::text_in_window(
      p, o.x + 48 + winui::text_width_font(ui.context(), winui::tahoma(), example).x + 8, o.y + 290,
      shown, text);
  winui::text_in_window(p, o.x + 30, o.y + 320,
                        i18n::t("Used by the list of downloads and the Scheduler."),
                        draw::colour(Role::text_disabled));
  // The example follows the clock.
  ui.request_repaint(std::chrono::seconds(1));
}

}  // namespace skerrydownloadmanager::options
