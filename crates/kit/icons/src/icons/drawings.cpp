/*
 * Holds the drawings and builds their SVG text. The Icon value is the index into the picture
 * table, and for the toolbar icons also into the table of set keys, so the enum and both tables
 * must keep the same order. The text is put together on request from a fixed frame, two colours
 * and the outlines. Names and colours are returned as views of string literals, so they stay valid
 * for the whole run.
 */
#include <string>

#include "skerrydownloadmanager/icons/icon.hpp"

namespace skerrydownloadmanager::icons {
namespace {

// One row of the picture table. The members are views, so they must point at literals or other
// storage that outlives the table.
struct Picture {
  std::string_view name;
  std::string_view start;
  std::string_view end;
  std::string_view drawing;  // outlines only: the frame strokes them
};

// Shared by the resume and page-downloads pictures, which differ only in name and colours.
constexpr std::string_view kDownArrowInCircle =
    R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v9M8 12l4 4 4-4"/>)";
constexpr std::string_view kBin = R"(<path d="M4 6h16M9 6V4h6v2M6 6l1 14h10l1-14"/>)";
constexpr std::string_view kShield = R"(<path d="M12 3l7 3v5c0 5-3 8.5-7 10-4-1.5-7-5-7-10V6z"/>)";
// The back square is an open path that stops where the front one covers it, since nothing is
// filled and hidden lines would show through. The front square spans 4..16 by 8..20, so its centre
// is (10, 14).
constexpr std::string_view kTwoSquares =
    R"(<path d="M8 8V6a2 2 0 0 1 2-2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2h-2"/>)"
    R"(<rect x="4" y="8" width="12" height="12" rx="2"/>)";

// Colours as the drawings' own pair: start at the top left, end at the bottom right.
const std::array<Picture, kIconCount> kPictures{{
    {"add-url", "#9ad9b0", "#7fb4c0", R"(<path d="M10 4h4v6h6v4h-6v6h-4v-6H4v-4h6z"/>)"},
    {"add-torrent", "#b07ad9", "#7d5fd0",
     R"(<path d="M5 4v8a7 7 0 0 0 14 0V4h-4v8a3 3 0 0 1-6 0V4z"/><path d="M5 8h4M15 8h4"/>)"},
    {"resume", "#e2e2e2", "#b4b4b4", kDownArrowInCircle},
    {"stop", "#e2e2e2", "#b4b4b4",
     R"(<circle cx="12" cy="12" r="9"/><rect x="8.5" y="8.5" width="7" height="7" rx="1.5"/>)"},
    {"stop-all", "#e2e2e2", "#b4b4b4",
     R"(<path d="M8 13V6a1.5 1.5 0 0 1 3 0v5M11 10V4.5a1.5 1.5 0 0 1 3 0V10M14 10V5.5a1.5 1.5 )"
     R"(0 0 1 3 0V10M17 10V8a1.5 1.5 0 0 1 3 0v6a7 7 0 0 1-7 7h-1a6 6 0 0 1-4.5-2.2L4 15.5a1.5 )"
     R"(1.5 0 0 1 2.3-2L8 15"/>)"},
    {"delete", "#e2e2e2", "#b4b4b4",
     R"(<path d="M4 6h16M9 6V4h6v2M6 6l1 14h10l1-14M10 10v6M14 10v6"/>)"},
    {"delete-completed", "#df6a9c", "#8180c0",
     R"(<path d="M4 6h16M9 6V4h6v2M6 6l1 14h10l1-14M9 13l2 2 4-4"/>)"},
    {"options", "#7883c2", "#9b84d0",
     R"(<path d="M18.8 10.5L21.4 10.8L21.4 13.2L18.8 13.5L17.9 15.8L19.5 17.8L17.8 19.5L15.8 )"
     R"(17.9L13.5 18.8L13.2 21.4L10.8 21.4L10.5 18.8L8.2 17.9L6.2 19.5L4.5 17.8L6.1 15.8L5.2 )"
     R"(13.5L2.6 13.2L2.6 10.8L5.2 10.5L6.1 8.2L4.5 6.2L6.2 4.5L8.2 6.1L10.5 5.2L10.8 2.6L13.2 )"
     R"(2.6L13.5 5.2L15.8 6.1L17.8 4.5L19.5 6.2L17.9 8.2z"/><circle cx="12" cy="12" r="3"/>)"},
    {"scheduler", "#a986d2", "#c0957a",
     R"(<circle cx="12" cy="13" r="7.5"/><path d="M3 6l3-3M21 6l-3-3M9 13l2 2 4-4"/>)"},
    {"start-queue", "#93b6f2", "#90c6b6", ""},
    {"stop-queue", "#a2c2f2", "#c4688f", ""},
    {"drag-out", "#f5a623", "#d9661c",
     R"(<path d="M12 3v18M3 12h18M9 6l3-3 3 3M9 18l3 3 3-3M6 9l-3 3 3 3M18 9l3 3-3 3"/>)"},
    {"page-general", "#3d8ee6", "#2bb3a3",
     R"(<circle cx="12" cy="12" r="9"/><ellipse cx="12" cy="12" rx="4" ry="9"/>)"
     R"(<path d="M3 12h18M4.6 7.5h14.8M4.6 16.5h14.8"/>)"},
    {"page-file-types", "#3fa864", "#2f7fcf",
     R"(<path d="M6 3h8l4 4v14H6zM14 3v4h4M9 11h6M12 11v6"/>)"},
    {"page-save-to", "#e6a817", "#c77a12", R"(<path d="M3 19V5h6l2 2h7v3M3 19l3-9h15l-3 9z"/>)"},
    {"page-downloads", "#3fa864", "#2f7fcf", kDownArrowInCircle},
    {"page-connection", "#3d8ee6", "#2bb3a3",
     R"(<rect x="9" y="3" width="6" height="5" rx="1"/><rect x="3" y="16" width="6" height="5" )"
     R"(rx="1"/><rect x="15" y="16" width="6" height="5" rx="1"/><path d="M12 8v4M6 16v-4h12v4"/>)"},
    {"page-proxy", "#5b6fd6", "#8a5fd0", kShield},
    {"page-logins", "#d9a514", "#9a7b2e",
     R"(<circle cx="8" cy="16" r="4"/><path d="M11 13l8-8M16 8l2 2M14 10l2 2"/>)"},
    {"page-sounds", "#8a5fd0", "#d05f9a",
     R"(<path d="M4 9h4l5-4v14l-5-4H4zM16 9a4 4 0 0 1 0 6M18.5 6.5a8 8 0 0 1 0 11"/>)"},
    {"page-regional", "#2f7fcf", "#3fa864",
     R"(<path d="M11 18H4a1 1 0 0 1-1-1V6a1 1 0 0 1 1-1h12a1 1 0 0 1 1 1v5M3 9h14M7 3v4M13 )"
     R"(3v4"/><circle cx="17" cy="17" r="4.5"/><path d="M17 15v2l1.5 1"/>)"},
    {"page-archives", "#c77a12", "#8a5fd0",
     R"(<path d="M12 3l8 4.5v9L12 21l-8-4.5v-9zM4 7.5l8 4.5 8-4.5M12 12v9M8 5.2l8 4.6"/>)"},
    {"page-remote", "#3d8ee6", "#5b6fd6",
     R"(<rect x="7" y="2.5" width="10" height="19" rx="2"/><path d="M11 18.5h2"/>)"},
    {"helper-video", "#df6a9c", "#b07ad9",
     R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M10 9v6l5-3z"/>)"},
    {"helper-merge", "#3d8ee6", "#2bb3a3",
     R"(<path d="M6 3v3c0 4 6 5 6 9v6M18 3v3c0 4-6 5-6 9M9 18l3 3 3-3"/>)"},
    {"helper-checked", "#3fa864", "#2f7fcf",
     R"(<path d="M12 3l7 3v5c0 5-3 8.5-7 10-4-1.5-7-5-7-10V6zM9 12l2 2 4-4"/>)"},
}};

// The two queue pictures share their stacked squares.
std::string drawing(Icon icon) {
  // The queue rows leave their drawing empty in the table because views cannot be joined there;
  // the text is joined here instead.
  switch (icon) {
    case Icon::start_queue:
      // The arrow runs from y 11 to 17 at x 10, centred in the front square.
      return std::string(kTwoSquares) + R"(<path d="M10 11v6M7.5 14.5L10 17l2.5-2.5"/>)";
    case Icon::stop_queue:
      // A 4 by 4 square from (8, 12), centred on the same point (10, 14).
      return std::string(kTwoSquares) + R"(<rect x="8" y="12" width="4" height="4" rx="0.5"/>)";
    default:
      return std::string(kPictures[std::size_t(icon)].drawing);
  }
}

// Covers the first eleven icons, add_url to stop_queue, in enum order. A new toolbar icon has to
// go in before drag_out, with its key at the same position here and in KEYS of the icon sets.
constexpr std::array<std::string_view, 11> kSetKeys{
    "tb-add-url",   "tb-add-torrent", "tb-resume",           "tb-stop",
    "tb-stop-all",  "tb-delete",      "tb-delete-completed", "tb-options",
    "tb-scheduler", "tb-start-queue", "tb-stop-queue",
};

}  // namespace

// Relies on the enumerators running from 0 without gaps; kIconCount must grow with the enum.
const std::array<Icon, kIconCount> ALL = [] {
  std::array<Icon, kIconCount> all{};
  for (std::size_t i = 0; i < kIconCount; ++i)
    all[i] = Icon(i);
  return all;
}();

// The index is not checked, so the value must be one of the enumerators.
std::string_view name(Icon icon) {
  return kPictures[std::size_t(icon)].name;
}

// stop_queue is 10 and gets the last key; drag_out is 11, equal to the table's size, and like
// those after it has none.
std::optional<std::string_view> set_key(Icon icon) {
  if (std::size_t(icon) >= kSetKeys.size()) return std::nullopt;
  return kSetKeys[std::size_t(icon)];
}

std::pair<std::string_view, std::string_view> default_colours(Icon icon) {
  const Picture& p = kPictures[std::size_t(icon)];
  return {p.start, p.end};
}

// The gradient is laid out in the drawing's own coordinates, from (2, 2) to (22, 22), so that one
// sweep runs across all the shapes. Measured per shape it would restart on each, and a straight
// line has no box to measure by.
std::string svg(Icon icon, std::string_view start, std::string_view end) {
  // The second piece needs the svg delimiter: its url(#g) is followed by a quote, and that pair
  // would end a plain raw string.
  std::string out =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 24 24" )"
      R"svg(fill="none" stroke="url(#g)" stroke-width="1.5" stroke-linecap="round" )svg"
      R"(stroke-linejoin="round"><defs><linearGradient id="g" gradientUnits="userSpaceOnUse" )"
      R"(x1="2" y1="2" x2="22" y2="22"><stop offset="0" stop-color=")";
  // Both colours go into the attributes unchanged, so they must already be valid SVG colours.
  out += start;
  out += R"("/><stop offset="1" stop-color=")";
  out += end;
  out += R"("/></linearGradient></defs>)";
  out += drawing(icon);
  out += "</svg>";
  return out;
}

}  // namespace skerrydownloadmanager::icons
