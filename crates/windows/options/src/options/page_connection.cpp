// The Connection page: connections per download and the per-server exceptions, the download
// quota, and which DNS answers the downloads' host names.
#include <algorithm>
#include <array>
#include <cmath>

#include "draw.hpp"
#include "jvr_engine/dns/preset.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/number.hpp"
#include "skerrydownloadmanager/winui/row_list.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::options {
namespace {

using palette::Role;

// A whole number with an optional leading "+".
std::optional<std::uint64_t> plain_number(std::string_view text) {
  // One sign at most is dropped, so "+8" reads as 8 while "++8" fails in the loop on the second
  // plus.
  if (text.starts_with('+')) text.remove_prefix(1);
  // Nineteen digits reach at most 9,999,999,999,999,999,999, which fits in 64 bits, so the loop
  // below can't overflow. The length is checked after the sign is gone: a lone "+" has become
  // empty by now and gives no number.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + std::uint64_t(c - '0');
  }
  return n;
}

// The DNS list's entry for the settings: the system's, a preset, or "Another DNS...".
std::size_t dns_entry(const settings::Settings& s) {
  // A mode outside 1 to 3 counts as the system's DNS. The page applies the same range to the
  // "Settings..." button and when an entry is picked, so the three tests have to change together.
  if (s.dns_mode == 0 || s.dns_mode > 3) return 0;
  const auto presets = jvr_engine::dns::presets();
  // Entry 0 belongs to the system's DNS, which moves the presets up by one: presets[0] is entry 1.
  for (std::size_t i = 0; i < presets.size(); ++i)
    if (presets[i].id == s.dns_provider) return i + 1;
  // A provider that matches no preset, "custom" among them, lands on the last entry. With three
  // presets the list runs from 0 to 4 and this returns 4, the place where connection() puts
  // "Another DNS...".
  return presets.size() + 1;
}

}  // namespace

// Draws the page and takes its input in the same pass, so the order of the calls matters: a
// control drawn after a changed value already sees the new one, a control drawn before it has to
// wait for the next pass. Positions are offsets from o. Changes go into edited, number fields keep
// their text in numbers_, and sub_ receives the dialog to open.
void OptionsDialog::connection(tk::Ui& ui, tk::Pos2 o, float width) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  draw::header(ui, o, width, icons::Icon::page_connection, "Connections and Limits", 245, 63, 399);
  draw::group(ui, o, width, 21, 102, 380, 195, "Max. connections number");

  const std::string_view conns = i18n::t("Default max. conn. number");
  const float conns_w = winui::text_width_font(ui.context(), winui::tahoma(), conns).x;
  // The caption ends at 263, just before the number box, but starts no further right than 130 and
  // no further left than 30. A width of 100 would give 163 and is held at 130; 180 gives 83; 250
  // would give 13, is held at 30, and the text is then cut at 263 with the full wording on hover.
  const float conns_x = std::max(30.f, std::min(130.f, 263 - conns_w));
  const winui::Fitted fitted = winui::text_fit(p, o.x + conns_x, o.y + 126, conns, text, o.x + 263);
  if (fitted.cut) winui::full_on_hover(ui, fitted.rect, conns, "max-conns");
  // The checkbox below changes the flag during its own call, so the old value is kept to recognise
  // the moment it is unticked.
  const bool many_before = edited.many_connections;
  // The upper limit comes from the flag as it stood before the checkbox ran. A click there changes
  // this box's range from the next pass on.
  winui::spin_box(ui, draw::box(o, width, 268, 112, 369, 133), numbers_.connections, 1,
                  edited.many_connections ? 128 : 32, true, "opt-conns");
  const std::string many =
      kiln_i18n::fill(i18n::t("Allow more than {n} connections"), {{"n", i18n::integer(32)}});
  winui::checkbox_light_until(ui, o.x + 33, o.y + 142, edited.many_connections, many, true);
  // Runs just on the pass where the tick is removed. Text that doesn't parse as a whole number is
  // left as typed.
  if (many_before && !edited.many_connections) {
    // Back under the cap: what is above it comes down to it.
    if (const auto n = plain_number(numbers_.connections); n && *n > 32)
      numbers_.connections = "32";
    // A saved count of 64 becomes 32 and one of 8 stays 8. The old counts aren't remembered, so
    // ticking the box again doesn't bring them back.
    for (auto& [host, count] : edited.conn_exceptions)
      count = std::min<std::uint32_t>(count, 32);
  }
  winui::etched_h(p, o.x + 30, o.y + 163, 359);
  winui::text(p, o.x + 33, o.y + 180, i18n::t("Exceptions:"), text);

  // The three buttons share the width of the widest caption, held between 73 and 92. The column is
  // set from its right edge at 392 and the list gives way to it: a width of 80 puts the buttons at
  // 312 and ends the list at 304.
  const float button_w =
      std::clamp(std::max({winui::button_fit_width(ui.context(), "New", 73, 92),
                           winui::button_fit_width(ui.context(), "Delete", 73, 92),
                           winui::button_fit_width(ui.context(), "Edit", 73, 92)}),
                 73.f, 92.f);
  const float button_x = 392 - button_w;
  auto& exceptions = edited.conn_exceptions;
  // These rows are listed below the saved exceptions and aren't part of edited. A list index
  // therefore means a saved exception just while it is below exceptions.size().
  const auto learned = learned_rows(exceptions, learned_);
  exceptions_list_.label = i18n::t("Exceptions:");
  // The list works on this copy of the state. It must be written back after the call, or the
  // selection and scroll position would be lost between passes.
  winui::RowListState state{exceptions_list_.selected, exceptions_list_.first,
                            exceptions_list_.wheel, exceptions_list_.show_selection};
  const winui::RowListReport report = winui::row_list(
      ui, draw::box(o, width, 30, 184, button_x - 8, 284), "opt-exceptions",
      exceptions.size() + learned.size(), state, exceptions_list_.label,
      [&](std::size_t i, tk::Rect row, bool selected, bool focused) {
        const float top = row.min.y;
        // The selection's text colour needs focus as well; a selected row in an unfocused list
        // keeps the normal colour.
        const palette::Colour c = selected && focused ? draw::colour(Role::selection_text) : text;
        winui::fill_l(ui, o.x + 31, top + 16, o.x + button_x - 9, top + 16,
                      draw::colour(Role::grid));
        winui::fill_l(ui, o.x + 241, top, o.x + 241, top + 16, draw::colour(Role::grid));
        // With three saved exceptions, row 2 is exceptions[2] and row 4 is learned[1].
        const bool saved = i < exceptions.size();
        const std::string& host =
            saved ? exceptions[i].first : learned[i - exceptions.size()].first;
        // A saved count is a number and has to be turned into text, while a learned row brings its
        // text along.
        const std::string count =
            saved ? std::to_string(exceptions[i].second) : learned[i - exceptions.size()].second;
        winui::fit(p, o.x + 35, top + 12, host, c, o.x + 237, "exception-" + std::to_string(i));
        winui::fit(p, o.x + 246, top + 12, count, c, o.x + 288, "exception-n-" + std::to_string(i));
        return host + ", " + count;
      });
  exceptions_list_.selected = state.selected;
  exceptions_list_.first = state.first;
  exceptions_list_.wheel = state.wheel;
  exceptions_list_.show_selection = state.keep_in_view;
  // Read after the write-back, so the buttons below already follow a row selected in this pass.
  const auto sel = exceptions_list_.selected;
  const bool on_saved = sel && *sel < exceptions.size();
  const bool made = winui::button(ui, dialogs::body::at(o, width, button_x, 195, button_w, 21),
                                  "New", winui::ButtonKind::normal, false, false, 0)
                        .clicked;
  // The button call has to stay on the left of the "||". On the right it would be skipped whenever
  // the list reports a delete, and the button would not be drawn in that pass. The same holds for
  // "Edit" below.
  const bool deleted =
      winui::button(ui, dialogs::body::at(o, width, button_x, 224, button_w, 21), "Delete",
                    on_saved ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false,
                    false, 0)
          .clicked ||
      report.del;
  const bool edit =
      winui::button(ui, dialogs::body::at(o, width, button_x, 254, button_w, 21), "Edit",
                    on_saved ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false,
                    false, 0)
          .clicked ||
      report.activated.has_value();
  // One action is taken per pass, with "New" first, then delete, then edit. The on_saved test is
  // repeated here because the list's own delete and activate reports don't pass through the
  // disabled buttons, and a learned row has no entry in exceptions to act on.
  if (made) {
    sub_ = sub::Exception{};
  } else if (deleted && on_saved) {
    exceptions.erase(exceptions.begin() + std::ptrdiff_t(*sel));
    // After the erase the same index would point at the row that moved up, so the selection is
    // dropped and a second delete can't hit a neighbour.
    exceptions_list_.selected.reset();
  } else if (edit && on_saved) {
    // The index goes along with the host and the count, which tells this edit from the empty
    // Exception that "New" opens.
    sub_ = sub::Exception{*sel, exceptions[*sel].first, std::to_string(exceptions[*sel].second)};
  }

  // "Download limits": a group whose caption is its switch.
  const std::string_view limits = i18n::t("Download limits");
  // The frame leaves a gap for the checkbox and its caption. The English caption has a fixed end
  // at 132; another wording is measured, so a text 100 wide ends the gap at 37 + 16 + 100 + 2 =
  // 155.
  const float gap_end =
      limits == "Download limits"
          ? 132
          : 37 + 16 + winui::text_width_font(ui.context(), winui::tahoma(), limits).x + 2;
  winui::group_box(p, draw::box(o, width, 21, 315, 401, 397), std::pair{o.x + 37, o.x + gap_end});
  winui::checkbox_light_until(ui, o.x + 37, o.y + 310, edited.limits_on, "Download limits", true);
  // Read after the switch is drawn, so the sentence and its fields are enabled or greyed in the
  // same pass as the click.
  const bool on = edited.limits_on;
  const palette::Colour line_colour = draw::colour(on ? Role::text : Role::text_disabled);
  // The whole sentence is translated as one, with the fields as named slots, so a translation can
  // place the words around them as its grammar needs.
  const std::string_view sentence =
      i18n::t("Download no more than {mb} MBytes\nevery {hours} hours");
  constexpr std::array<std::string_view, 2> kSlots{"mb", "hours"};
  const auto lines = winui::sentence_pieces(sentence, kSlots);
  // There are positions for two lines; further lines in a translation are not drawn.
  for (std::size_t l = 0; l < lines.size() && l < 2; ++l) {
    const float field_top = l == 0 ? 330 : 351;
    const float text_y = l == 0 ? 343 : 364;
    const float gap = l == 0 ? 8 : 11;
    float x = 0;
    // Text ahead of the first field is set right-aligned against 170, and text after a field runs
    // on from x.
    bool before = true;
    for (const winui::Piece& piece : lines[l]) {
      if (const auto* t = std::get_if<winui::Piece::Text>(&piece.value)) {
        if (before) {
          const winui::Fitted f =
              winui::text_right_within(p, o.x + 170, o.y + text_y, t->text, line_colour, o.x + 8);
          if (f.cut) winui::full_on_hover(ui, f.rect, t->text, "sentence", l, 0);
          x = f.rect.max.x - o.x;
        } else {
          const winui::Fitted f =
              winui::text_fit(p, o.x + x, o.y + text_y, t->text, line_colour, o.x + width);
          if (f.cut) winui::full_on_hover(ui, f.rect, t->text, "sentence", l, 1);
        }
      } else {
        const auto& slot = std::get<winui::Piece::Slot>(piece.value);
        // Both lines' fields start at 178 unless the text before them reaches further. Text ending
        // at 170 gives max(178, 173) = 178, the field then ends at 214, and the following words
        // start at 222 on the first line or 225 on the second.
        const float left = std::max(178.f, x + 3);
        if (slot.name == "mb")
          winui::number_field(ui, draw::box(o, width, left, field_top, left + 36, field_top + 20),
                              numbers_.limits_mb, 1, 999999, on);
        else
          winui::number_field(ui, draw::box(o, width, left, field_top, left + 36, field_top + 20),
                              numbers_.limits_hours, 1, 999, on);
        x = left + 36 + gap;
        before = false;
      }
    }
  }
  // Greyed while the limits are off, but its value in edited isn't cleared here.
  winui::checkbox_light_until(ui, o.x + 37, o.y + 376, edited.limits_warn,
                              "Show warning before stopping downloads", on);

  // The DNS list: the system's, the presets, another.
  winui::text(p, o.x + 21, o.y + 421, i18n::t("DNS:"), text);
  const auto presets = jvr_engine::dns::presets();
  // The order is shared with dns_entry(): the system's first, the presets in their own order, then
  // the custom one. Moving an entry here without changing dns_entry() would show the wrong choice.
  std::vector<std::string_view> entries{"The system's DNS"};
  for (const auto& preset : presets)
    entries.push_back(preset.label);
  entries.push_back("Another DNS...");
  bool dns_picked = false;
  if (const auto picked = winui::combo_light(ui, draw::box(o, width, 70, 406, 281, 427), entries,
                                             dns_entry(edited), true, "opt-dns")) {
    // Just the mode is changed; dns_provider keeps its value while the system's DNS is in use.
    if (*picked == 0) {
      edited.dns_mode = 0;
    } else {
      // With three presets, entry 2 stores the id of presets[1], and entry 4 is past the presets
      // and stores "custom".
      edited.dns_provider =
          *picked <= presets.size() ? std::string(presets[*picked - 1].id) : "custom";
      // Coming from the system's DNS there is no usable mode yet, so 3 is taken. A mode already
      // between 1 and 3 survives a change of provider.
      if (edited.dns_mode == 0 || edited.dns_mode > 3) edited.dns_mode = 3;
      // NextDNS is not offered over plain DNS.
      if (edited.dns_provider == "nextdns" && edited.dns_mode == 1) edited.dns_mode = 3;
      dns_picked = true;
    }
  }
  const bool settings_clicked =
      winui::button(ui, dialogs::body::at(o, width, 289, 406, 103, 21), "Settings...",
                    edited.dns_mode == 0 || edited.dns_mode > 3 ? winui::ButtonKind::disabled
                                                                : winui::ButtonKind::normal,
                    false, false, 0)
          .clicked;
  // Picking a preset or the custom entry opens the DNS dialog at once, without a click on
  // "Settings...". It is built from edited last, after the provider and mode above have been
  // settled.
  if (dns_picked || (settings_clicked && edited.dns_mode >= 1 && edited.dns_mode <= 3))
    sub_ = DnsEdit::from(edited);
}

}  // namespace skerrydownloadmanager::options
