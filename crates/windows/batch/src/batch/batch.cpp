/*
 * Turns an address with one asterisk into a list of addresses and draws the window that edits it.
 * The text fields live in the Batch struct as plain strings. In each frame body() draws the inputs
 * first, then asks expansion() for the series, and fills the previews and the OK button from that
 * same result. expansion() calls pattern() again after an input changed and otherwise returns its
 * cache. A failed expansion is a message, which becomes the reason shown on the disabled OK
 * button, so OK can hand over a list only when it holds at least one address.
 */
#include "skerrydownloadmanager/batch/batch.hpp"

#include <algorithm>
#include <array>

#include "jvr_engine/download/request_building.hpp"
#include "jvr_engine/naming/derive.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/number.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::batch {
namespace {

using palette::Role;
namespace body = dialogs::body;

constexpr std::string_view kBatchWindow = "batch";
constexpr std::string_view kBatchExample = "http://www.example.com/pictures/img*.jpg";
// The upper bound given to the number boxes of From and To. pattern() does not test against it: it
// limits how many values there are, not how large they may be.
constexpr std::uint64_t kMostValue = 999'999'999;

bool ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool upper_letter(char c) {
  return c >= 'A' && c <= 'Z';
}
char with_case(char c, bool upper) {
  if (upper && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (!upper && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

// Pads on the left and never cuts: 7 at width 3 gives 007, while 1000 at width 3 stays 1000.
std::string zero_padded(std::uint64_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// A letters box keeps one ASCII letter; its arrows step it within its case.
std::string one_letter(std::string_view text) {
  // The first letter wins and everything before it is dropped, so "3b" becomes "b" and "ab"
  // becomes "a". Text without a letter empties the box, which pattern() then answers with its
  // message.
  for (const char c : text)
    if (ascii_letter(c)) return std::string(1, c);
  return {};
}
// The position in the alphabet is clamped to 0..25, so the arrows stop at the ends instead of
// wrapping: Z stepped by 1 gives 25 + 1 = 26, clamped to 25, which is Z again. An empty box counts
// as "a", so one step up from it gives "b".
std::string letter_stepped(std::string_view text, int step) {
  const char c = text.empty() ? 'a' : text.front();
  const char low = upper_letter(c) ? 'A' : 'a';
  const int at = std::clamp(c - low + step, 0, 25);
  return std::string(1, static_cast<char>(low + at));
}

}  // namespace

// Prefills the window from values already known. The width is clamped to the 1..10 that the size
// box accepts, and focus_to sends the keyboard to To, since the address is already filled in.
Batch Batch::with_pattern(std::string pattern, std::uint64_t first, std::uint64_t last,
                          std::uint64_t width) {
  Batch b;
  b.address = std::move(pattern);
  b.from = std::to_string(first);
  b.to = std::to_string(last);
  b.size = std::to_string(std::clamp<std::uint64_t>(width, 1, 10));
  b.focus_to = true;
  return b;
}

// Checks the inputs in order and returns the first problem as text; otherwise it builds the values
// and puts each one in place of the asterisk. With img*.jpg, From 8, To 10 and size 2 the names
// are img08.jpg, img09.jpg and img10.jpg. It changes no member, so expansion() can cache what it
// returns.
Expansion Batch::pattern() const {
  const std::string_view text = kiln_text::trim_ascii(address);
  const std::size_t star = text.find('*');
  if (star == std::string_view::npos)
    return std::string("Put a * in the address where the numbers or letters go");
  // A second asterisk is refused because a value replaces one place only; the other would stay in
  // the address as a plain character.
  if (text.find('*', star + 1) != std::string_view::npos) return std::string("Use one * only");
  const std::string_view prefix = text.substr(0, star);
  const std::string_view suffix = text.substr(star + 1);
  const std::size_t width = winui::number_in(size, 1, 10);

  std::vector<std::string> values;
  if (letters) {
    if (from.empty() || to.empty() || !ascii_letter(from.front()) || !ascii_letter(to.front()))
      return std::string("Type a letter in From and in To");
    const char first = from.front();
    // To takes the case of From, so A to f runs from A to F. Without this the range would also
    // pass through the characters that lie between Z and a in ASCII.
    const char last = with_case(to.front(), upper_letter(first));
    if (last < first) return std::string("From must come before To");
    // last is at most "z", code 122, so the increment ends the loop before a signed char could
    // overflow.
    for (char c = first; c <= last; ++c)
      values.emplace_back(1, c);
  } else {
    const auto first = winui::parse_number(from);
    const auto last = winui::parse_number(to);
    if (!first || !last) return std::string("Type a number in From and in To");
    if (*last < *first) return std::string("From must come before To");
    // Subtracted, never counted with + 1: the whole 64-bit range would wrap to nothing.
    if (*last - *first >= kMostFiles)
      return std::string("That is more than 100,000 files: make the range smaller");
    // The check above leaves a difference of at most 99,999, so adding one cannot wrap here and at
    // most 100,000 values are reserved.
    values.reserve(*last - *first + 1);
    for (std::uint64_t n = *first;; ++n) {
      values.push_back(zero_padded(n, width));
      // The end is tested after the value is stored and before n grows. A plain n <= *last would
      // never become false if To were the largest 64-bit number.
      if (n == *last) break;
    }
  }

  std::vector<jvr_engine::url::Url> out;
  out.reserve(values.size());
  std::string whole;
  for (const std::string& value : values) {
    // One buffer is reused for all addresses. prefix and suffix are views into the address member,
    // which stays unchanged while this method runs.
    whole.assign(prefix).append(value).append(suffix);
    auto url = model::parse_address(whole);
    // An address that does not parse or has an unsupported scheme is left out without a message,
    // so the list can be shorter than the range. The error below appears when none is left.
    if (url && jvr_engine::download::supported(*url)) out.push_back(std::move(*url));
  }
  if (out.empty()) return std::string("The address must start with http://, https:// or ftp://");
  return out;
}

// The reference points into the cache, so a later call after an input changed replaces what it
// refers to. The login fields are not part of the key, because they do not affect the addresses
// and typing in them need not rebuild up to 100,000 of them.
const Expansion& Batch::expansion() {
  Key key{address, letters, from, to, size};
  if (!cache || cache->first != key) cache.emplace(std::move(key), pattern());
  return cache->second;
}

// Draws one of the From, To and size boxes and writes the edit straight into text. The name picks
// the behaviour as well as the id: "size" remains a number box with the range 1..10 even in
// letters mode.
tk::Response Batch::spin(tk::Ui& ui, std::string_view name, tk::Rect rect, std::string& text) {
  tk::Response r;
  if (letters && name != "size") {
    // In a mirrored layout the 19 pixel arrow column sits at the left of the edit box instead of
    // the right, so both rectangles are worked out for each case.
    const bool mirrored = winui::axis().has_value();
    const tk::Rect box = mirrored ? tk::Rect{{rect.min.x + 19, rect.min.y}, rect.max}
                                  : tk::Rect{rect.min, {rect.max.x - 19, rect.max.y}};
    r = winui::edit_light_with(ui, box, text, true, false);
    if (r.changed) text = one_letter(text);
    const tk::Rect column =
        mirrored ? tk::Rect{{rect.min.x + 1, rect.min.y + 1}, {rect.min.x + 19, rect.max.y - 1}}
                 : tk::Rect{{rect.max.x - 19, rect.min.y + 1}, {rect.max.x - 1, rect.max.y - 1}};
    // A step of zero means no arrow was used. The step is applied after the typed text has been
    // cut to one letter, so it starts from a valid box.
    if (const int step = winui::spin_arrows(ui, column, true, "batch-" + std::string(name)))
      text = letter_stepped(text, step);
  } else {
    const std::uint64_t low = name == "size" ? 1 : 0;
    const std::uint64_t high = name == "size" ? 10 : kMostValue;
    r = winui::spin_box(ui, rect, text, low, high, true, "batch-" + std::string(name));
  }
  // Selecting the whole value on focus lets the next key typed replace it.
  if (r.gained_focus) winui::select_all_text(ui.context(), r.id, text);
  return r;
}

// Makes the expansion ready before the window is drawn, then lets body() draw and decide the
// outcome. body() asks for it again, which costs only a comparison of the inputs if nothing was
// edited.
dialogs::Outcome<Picked> Batch::show(tk::Ui& main) {
  (void)expansion();
  return dialogs::window<Picked>(
      main, kBatchWindow, std::string(i18n::t("Batch download")), {474, 387}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) { return body(ui, width, corner); });
}

// The order matters: fields and radio buttons are handled before expansion() is called, so
// previews, count and OK describe the text as it stands after this frame's input.
dialogs::Outcome<Picked> Batch::body(tk::Ui& ui, float width, tk::Pos2 corner) {
  const auto& colours = theme::colors();
  winui::Painter p = body::painter(ui, corner, width);
  auto at = [&](float x, float y, float w, float h) { return body::at(corner, width, x, y, w, h); };
  // The caption ends at right and may reach back no further than the window's left edge, which
  // leaves longer translations a fixed limit.
  auto label = [&](float right, float y, std::string_view text) {
    winui::text_right_within(p, corner.x + right, corner.y + y, i18n::t(text), colours[Role::text],
                             corner.x);
  };

  const std::string_view intro = i18n::t(
      "It's possible to add a group of sequential file names like img001.jpg, img002.jpg, "
      "etc.,\nimg100.jpg to JVR download queue. Use the asterisk wildcard for the file name "
      "pattern.");
  const int lines = winui::paragraph(p, corner.x + 11, corner.y + 24, intro, colours[Role::text],
                                     corner.x + 463, body::kLine);
  // The height comes from the number of lines the paragraph took, so the readable area follows the
  // translation's length.
  winui::readable(ui, at(11, 11, 452, body::kLine * float(lines)), "batch-intro", intro);
  const std::string example =
      kiln_i18n::fill(i18n::t("For example:  {address}"), {{"address", i18n::ltr(kBatchExample)}});
  winui::fit(p, corner.x + 11, corner.y + 58, example, colours[Role::text], corner.x + 463,
             "batch-example");

  label(90, 82, "Address");
  const tk::Response address_box =
      winui::edit_light_with(ui, at(98, 68, 365, 23), address, true, false);
  // The address box asks for the keyboard once. Asking in each frame would pull it back from any
  // other field the user moves to, and focus_to leaves it to the To box.
  if (!focus_sent && !focus_to) {
    focus_sent = true;
    ui.request_focus(address_box.id);
  }

  winui::group_box(p, at(11, 102, 452, 40), std::nullopt);
  winui::text(p, corner.x + 20, corner.y + 107, i18n::t("Replace asterisk to"),
              colours[Role::text]);
  const tk::Response numbers_radio =
      winui::radio_light_until(ui, corner.x + 24, corner.y + 118, !letters, "Numbers", true);
  const tk::Response letters_radio =
      winui::radio_light_until(ui, corner.x + 160, corner.y + 118, letters, "Letters", true);
  // The focus test comes first, so an arrow key is taken only while one of the radio buttons has
  // the keyboard. Otherwise the text fields would lose their own arrow keys.
  const bool arrow_left =
      (numbers_radio.has_focus || letters_radio.has_focus) &&
      (winui::take_key(ui, tk::Key::ArrowLeft) || winui::take_key(ui, tk::Key::ArrowUp));
  const bool arrow_right =
      (numbers_radio.has_focus || letters_radio.has_focus) &&
      (winui::take_key(ui, tk::Key::ArrowRight) || winui::take_key(ui, tk::Key::ArrowDown));
  // A change of mode resets the range, since "a" is no number and "0" is no letter. Clicking the
  // mode already chosen does nothing and so keeps the typed range.
  if ((numbers_radio.clicked || (arrow_left && letters)) && letters) {
    letters = false;
    from = "0";
    to = "10";
    if (arrow_left) ui.request_focus(numbers_radio.id);
  } else if ((letters_radio.clicked || arrow_right) && !letters) {
    letters = true;
    from = "a";
    to = "z";
    // After an arrow key the focus follows the choice, so the next arrow key acts on the newly
    // chosen button.
    if (arrow_right) ui.request_focus(letters_radio.id);
  }

  label(90, 168, "From:");
  spin(ui, "from", at(98, 154, 80, 23), from);
  label(232, 168, "To:");
  const tk::Response to_box = spin(ui, "to", at(240, 154, 80, 23), to);
  // The request is repeated in each frame until the box reports focus, and only then is its text
  // selected. focus_sent must be set together with focus_to being cleared, or the address box
  // would claim the keyboard in the next frame.
  if (focus_to) {
    if (to_box.has_focus) {
      winui::select_all_text(ui.context(), to_box.id, to);
      focus_to = false;
      focus_sent = true;
    } else {
      ui.request_focus(to_box.id);
    }
  }
  label(402, 168, "Wildcard size");
  spin(ui, "size", at(410, 154, 53, 23), size);

  // The tick enables the two fields below. Clearing it keeps their text, but the login is then not
  // handed over.
  winui::checkbox_light_until(ui, corner.x + 11, corner.y + 190, login, "Use authorization", true);
  label(90, 226, "Login");
  winui::edit_light_with(ui, at(98, 212, 140, 23), user, login, false);
  label(315, 226, "Password");
  winui::edit_light_with(ui, at(323, 212, 140, 23), password, login, true);

  // Nothing below edits an input, so this reference and the list pointer taken from it hold until
  // the end of the frame.
  const Expansion& outcome = expansion();
  const auto* list = std::get_if<std::vector<jvr_engine::url::Url>>(&outcome);
  const std::size_t n = list ? list->size() : 0;
  // The list is indexed only when present is true; callers pass index 0 for an empty list, and the
  // name is then left blank.
  auto preview = [&](float y, std::string_view caption, std::size_t index, bool present) {
    label(90, y + 14, caption);
    const std::string name =
        present ? jvr_engine::naming::answer_name((*list)[index], {}) : std::string();
    // Named by its caption: its text is the value a screen reader reads after it.
    std::string_view named = i18n::t(caption);
    while (named.ends_with(':'))
      named.remove_suffix(1);
    winui::readonly_captioned(ui, at(98, y, 365, 23), named, name,
                              "batch-preview-" + std::to_string(y));
  };
  preview(252, "First file:", 0, n >= 1);
  preview(280, "Second file:", 1, n >= 2);
  winui::text(p, corner.x + 98, corner.y + 320, "...", colours[Role::text]);
  // n is unsigned, so n - 1 on an empty list would wrap to a huge index. With one address, First
  // and Last show the same name; with two, Second and Last do.
  preview(326, "Last file:", n == 0 ? 0 : n - 1, n >= 1);
  if (n >= 3) {
    const std::string count = i18n::tn(n, "{n} file", "{n} files");
    const tk::Rect drawn = winui::fit(p, corner.x + 11, corner.y + 370, count, colours[Role::text],
                                      corner.x + 300, "batch-count");
    winui::readable(ui, drawn, "batch-count-text", count);
  }

  const bool enabled = n > 0;
  // While OK is disabled, its reason is the message from pattern(). The variant holds a list when
  // OK is enabled, and std::get for the string would then throw, hence the test on list.
  const tk::Response ok = winui::why_disabled(
      ui,
      winui::button(ui, at(307, 357, body::kButtonWidth, body::kButtonHeight), "OK",
                    enabled ? winui::ButtonKind::default_ : winui::ButtonKind::disabled, false,
                    false, 0),
      !enabled, list ? std::string_view{} : i18n::t(std::get<std::string>(outcome)));
  const tk::Response cancel =
      winui::button(ui, at(390, 357, body::kButtonWidth, body::kButtonHeight), "Cancel",
                    winui::ButtonKind::normal, false, false, 0);
  // Cancel and Escape are looked at before OK and Enter, so closing wins if both arrive in one
  // frame.
  if (cancel.clicked || body::take_key(ui, tk::Key::Escape, false)) return dialogs::Closed{};
  if (enabled && (ok.clicked || body::take_key(ui, tk::Key::Enter, false))) {
    // The list is copied, which leaves the cached expansion whole.
    Picked picked{*list, std::nullopt};
    if (login) picked.login = model::Login{user, password};
    return dialogs::Done<Picked>{std::move(picked)};
  }
  return dialogs::Open{};
}

}  // namespace skerrydownloadmanager::batch
