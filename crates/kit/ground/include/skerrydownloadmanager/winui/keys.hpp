#pragma once
// The names under which the kit keeps state from one frame to the next in the toolkit's
// temporary memory. Window keys exist once per window (`window_key`), program keys once
// (`program_key`), control keys once per control or popup (`control_key`).

#include <string_view>

namespace skerrydownloadmanager::winui::keys {

// Window keys.
inline constexpr std::string_view kKeyboardInUse = "keyboard-in-use";
inline constexpr std::string_view kLastCaption = "last-caption";
inline constexpr std::string_view kPopupDismissedAt = "popup-dismissed-at";
inline constexpr std::string_view kMenuLitItem = "menu-lit-item";
inline constexpr std::string_view kDialogOpening = "dialog-opening";

// Program keys.
inline constexpr std::string_view kWheelTaken = "wheel-taken";
inline constexpr std::string_view kKeyboardCues = "keyboard-cues";
inline constexpr std::string_view kMenuDrawnInFrame = "menu-drawn-in-frame";
inline constexpr std::string_view kPendingSystemDialogs = "pending-system-dialogs";
inline constexpr std::string_view kPick = "pick";  // paired with the caller's key

// Control keys.
inline constexpr std::string_view kPopupSub = "popup-sub";
inline constexpr std::string_view kTyped = "typed";
inline constexpr std::string_view kWasEmpty = "was-empty";
inline constexpr std::string_view kEditMenu = "edit-menu";
inline constexpr std::string_view kClipboard = "clipboard";
inline constexpr std::string_view kCopyMenu = "copy-menu";
inline constexpr std::string_view kRepeatAt = "repeat-at";
inline constexpr std::string_view kOpener = "opener";
inline constexpr std::string_view kWindowKeys = "window-keys";
inline constexpr std::string_view kWindowFocus = "window-focus";
inline constexpr std::string_view kShown = "shown";
inline constexpr std::string_view kSubRect = "sub-rect";
inline constexpr std::string_view kAnchor = "anchor";
inline constexpr std::string_view kLeaveSince = "leave-since";
inline constexpr std::string_view kKb = "kb";
inline constexpr std::string_view kGrab = "grab";

// Ids of hover and interaction areas; they hold no value.
inline constexpr std::string_view kFullText = "full-text";
inline constexpr std::string_view kInWindow = "in-window";
inline constexpr std::string_view kCopyable = "copyable";
inline constexpr std::string_view kLink = "link";
inline constexpr std::string_view kFrame = "frame";
inline constexpr std::string_view kArea = "area";
inline constexpr std::string_view kBar = "bar";
inline constexpr std::string_view kText = "text";

}  // namespace skerrydownloadmanager::winui::keys
