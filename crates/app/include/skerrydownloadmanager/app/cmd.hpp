#pragma once
// The user's actions from menus, the toolbar, shortcuts, the tray and some dialogs, as one
// plain value that App::run carries out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/settings/neighbours.hpp"

namespace skerrydownloadmanager::app {

class Cmd {
 public:
  enum class Kind : std::uint8_t {
    AddUrl,
    HelpPage,
    Shortcuts,
    ReportProblem,
    CheckUpdates,
    About,
    TellFriend,
    RateInStore,
    Support,
    Exit,
    Stop,
    Remove,
    RemoveWithFiles,
    Resume,
    StopAll,
    DeleteCompleted,
    StartQueue,
    StopQueue,
    ToggleDropTarget,
    ShowMain,
    Export,
    Import,
    Redownload,
    MoveRename,
    AddCategory,
    CategoryProps,
    DeleteCategory,
    EditQueue,
    ScheduleQueue,
    DeleteQueue,
    NewQueue,
    Browse,
    DoubleClickOpen,
    AddToQueue,
    RemoveFromQueue,
    ToggleCategories,
    ToggleDarkMode,
    ToggleAlwaysDark,
    Theme,
    OpenThemesFolder,
    AddThemeFile,
    DrawWith,
    InterfaceSize,
    SmoothText,
    Language,
    ChooseLanguage,
    Open,
    OpenWith,
    OpenFolder,
    Properties,
    ToggleColumn,
    LimiterOn,
    LimiterOff,
    LimiterSettings,
    Scheduler,
    Options,
    Batch,
    BatchClipboard,
    VideoPage,
    AddMagnet,
    OpenTorrentFile,
    TorrentSettings,
    TorrentRecheck,
    TorrentReannounce,
    TorrentInOrder,
    TorrentEndsFirst,
    TorrentAddTrackers,
    TorrentFiles,
    TorrentCopyMagnet,
    RssFeeds,
    RefreshAddress,
    VerifyChecksum,
    Extract,
    LinkGrabber,
    Find,
    FindNext,
    Arrange,
    ClearFilters,
    SelectAll,
    ShowAll,
    ResetColumns,
    None,
  };
  static constexpr std::size_t kCount = static_cast<std::size_t>(Kind::None) + 1;

  // A command without payload; the ones that carry one are made by the functions below.
  constexpr Cmd(Kind kind = Kind::None) : kind_(kind) {}  // NOLINT: commands convert freely

  // HelpPage, Theme.
  static Cmd named(Kind kind, std::string name) { return {kind, std::move(name)}; }
  // StartQueue, StopQueue, EditQueue, ScheduleQueue, DeleteQueue, AddToQueue; ToggleColumn.
  static Cmd at(Kind kind, std::size_t index) { return {kind, Index{index}}; }
  // Export, Import (true: an EF2 file), DoubleClickOpen, SmoothText, RssFeeds (rules page).
  static Cmd with(Kind kind, bool on) { return {kind, Switch{on}}; }
  // CategoryProps, DeleteCategory, Browse.
  static Cmd of(Kind kind, model::Category category) { return {kind, category}; }
  static Cmd draw_with(renderer::Api api) { return {Kind::DrawWith, api}; }
  static Cmd interface_size(std::uint16_t percent) { return {Kind::InterfaceSize, percent}; }
  // None follows the system language.
  static Cmd language(std::optional<std::string> code) {
    return {Kind::Language, Code{std::move(code)}};
  }
  // None: the list's own order.
  static Cmd arrange(std::optional<std::size_t> column) { return {Kind::Arrange, Column{column}}; }

  Kind kind() const { return kind_; }
  // The payload; the defaults when the command carries another kind.
  std::size_t index() const;
  bool on() const;
  const std::string& name() const;
  model::Category category() const;
  renderer::Api api() const;
  std::uint16_t percent() const;
  std::optional<std::string> code() const;
  std::optional<std::size_t> column() const;

  // The shortcut shown beside the command in menus and tooltips.
  static std::optional<std::string_view> hint(const Cmd& command);
  // The variant's name, with the payload in parentheses: StartQueue(0).
  std::string debug() const;

  bool operator==(const Cmd&) const = default;

 private:
  struct Index {
    std::size_t value = 0;
    bool operator==(const Index&) const = default;
  };
  struct Switch {
    bool value = false;
    bool operator==(const Switch&) const = default;
  };
  struct Code {
    std::optional<std::string> value;
    bool operator==(const Code&) const = default;
  };
  struct Column {
    std::optional<std::size_t> value;
    bool operator==(const Column&) const = default;
  };
  using Payload = std::variant<std::monostate, std::string, Index, Switch, model::Category,
                               renderer::Api, std::uint16_t, Code, Column>;

  Cmd(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  Kind kind_ = Kind::None;
  Payload payload_;
};

// The variant's name alone.
std::string_view to_string(Cmd::Kind kind);

}  // namespace skerrydownloadmanager::app
