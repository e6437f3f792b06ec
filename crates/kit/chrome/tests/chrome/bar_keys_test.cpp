// The menu bar's keys over event sequences as the toolkit reports an X keyboard: the Alt keys
// come as nameless keys whose event already shows Alt changed.
#include "skerrydownloadmanager/chrome/menubar.hpp"

#include <gtest/gtest.h>

namespace skerrydownloadmanager::chrome {
namespace {

using tk::Key;
using tk::Modifiers;
using tk::ev::Focus;
using tk::ev::PointerButton;
using tk::ev::Text;

constexpr Modifiers kNone{};
constexpr Modifiers kAlt{.alt = true};
// Wherever Ctrl is held in these events the command modifier is set as well.
constexpr Modifiers kAltCtrl{.alt = true, .ctrl = true, .command = true};
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.ctrl = true, .command = true};

tk::Event key(Key k, bool pressed, Modifiers m, bool repeat = false) {
  return tk::ev::Key{k, k, pressed, repeat, m};
}
tk::Event alt_down() {
  return key(Key::Unknown, true, kAlt);
}
tk::Event alt_up() {
  return key(Key::Unknown, false, kNone);
}

// One access letter for each heading, in bar order. The indices expected below are positions in
// this list: "f" is 1 and "d" is 2.
const std::vector<std::optional<std::string>> kLetters = {"t", "f", "d", "v", "h"};

// Feeds each sequence to bar_keys frame by frame. The BarKeys object carries over from one frame
// to the next, which is what lets a release be matched with a press from an earlier frame.
TEST(BarKeys, WhichMenuTheKeysOpen) {
  struct Case {
    const char* name;
    std::vector<std::vector<tk::Event>> frames;  // the last frame's outcome is checked
    std::optional<std::size_t> open;
  };
  // Alt pressed and released alone opens heading 0, in one frame or over several, and auto-repeat
  // does not spoil it. Another key, a click, Ctrl or a loss of focus in between does. Alt with a
  // letter opens at the press, without waiting for the release, and the text "F" finds "f"
  // whatever its case. F10 counts only without modifiers.
  const Case cases[] = {
      {"Alt pressed and released", {{alt_down(), alt_up()}}, 0},
      {"Alt released a frame later", {{alt_down()}, {alt_up()}}, 0},
      {"Alt held with auto-repeat",
       {{alt_down(), key(Key::Unknown, true, kAlt, true)}, {alt_up()}},
       0},
      {"Alt+Tab",
       {{alt_down(), key(Key::Tab, true, kAlt), key(Key::Tab, false, kAlt), alt_up()}},
       std::nullopt},
      {"Alt held while clicking",
       {{alt_down(), PointerButton{{5, 5}, tk::PointerButton::Primary, true, kAlt}}, {alt_up()}},
       std::nullopt},
      {"Ctrl then Alt",
       {{key(Key::Unknown, true, kCtrl), key(Key::Unknown, true, kAltCtrl)},
        {key(Key::Unknown, false, kCtrl), key(Key::Unknown, false, kNone)}},
       std::nullopt},
      {"Alt+D by the key's name", {{alt_down(), key(Key::D, true, kAlt)}}, 2},
      {"Alt+F by the text", {{alt_down(), Text{"F"}}}, 1},
      {"Alt+letter of no heading", {{alt_down(), key(Key::Q, true, kAlt), alt_up()}}, std::nullopt},
      {"Ctrl+Alt+D", {{key(Key::D, true, kAltCtrl)}}, std::nullopt},
      {"F10", {{key(Key::F10, true, kNone)}}, 0},
      {"Shift+F10", {{key(Key::F10, true, kShift)}}, std::nullopt},
      {"Ctrl+F10", {{key(Key::F10, true, kCtrl)}}, std::nullopt},
      {"focus lost while Alt is down", {{alt_down(), Focus{false}}, {alt_up()}}, std::nullopt},
      {"a plain letter", {{key(Key::T, true, kNone)}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each case, so that an Alt left down by one sequence cannot affect the
    // next.
    BarKeys keys;
    BarKeysOutcome out;
    for (const auto& frame : c.frames)
      out = bar_keys(keys, frame, kLetters, false);
    EXPECT_EQ(out.open, c.open);
  }
}

// The last argument of bar_keys says whether the menu bar is blocked. The steps share one state on
// purpose, so each depends on what the calls before it left behind.
TEST(BarKeys, NothingOpensWhileBlockedAndTheFlagsClear) {
  BarKeys keys;
  const std::vector<tk::Event> down{alt_down()};
  // The cues are on from the press itself, before it is known whether Alt stays alone.
  EXPECT_TRUE(bar_keys(keys, down, kLetters, false).cues);
  const std::vector<tk::Event> up{alt_up()};
  // The release would open heading 0 if nothing blocked it.
  EXPECT_EQ(bar_keys(keys, up, kLetters, true).open, std::nullopt);
  const std::vector<tk::Event> letter{alt_down(), key(Key::D, true, kAlt)};
  EXPECT_EQ(bar_keys(keys, letter, kLetters, true).open, std::nullopt);
  // The blocked call clears the flag although its events contain no release of Alt.
  EXPECT_FALSE(keys.alt_held);
  // Released later, once nothing blocks: Alt did not stay alone.
  EXPECT_EQ(bar_keys(keys, up, kLetters, false).open, std::nullopt);
}

// With 5 headings, a step back from 0 leads to 4 and a step on from 4 leads to 0; the two cases
// from heading 2 move without wrapping.
TEST(BarKeys, NeighbouringHeadingsWrapAround) {
  struct Case {
    std::size_t index;
    int step;
    std::size_t next;
  };
  for (const Case& c : {Case{0, -1, 4}, Case{4, 1, 0}, Case{2, 1, 3}, Case{2, -1, 1}}) {
    EXPECT_EQ(next_heading(c.index, c.step, 5), c.next) << c.index << " " << c.step;
  }
  // The name is built from the heading's index, not from its text.
  EXPECT_EQ(menu_name(3), "menu-3");
}

}  // namespace
}  // namespace skerrydownloadmanager::chrome
