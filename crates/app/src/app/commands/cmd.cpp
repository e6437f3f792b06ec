// The names, shortcuts and debug forms of the UI commands.
#include "skerrydownloadmanager/app/cmd.hpp"

#include <array>

#include "app/core/debug_text.hpp"
#include "skerrydownloadmanager/app/shortcuts.hpp"

namespace skerrydownloadmanager::app {
namespace {

using K = Cmd::Kind;

constexpr std::array<std::string_view, Cmd::kCount> kNames = {
    "AddUrl",
    "HelpPage",
    "Shortcuts",
    "ReportProblem",
    "CheckUpdates",
    "About",
    "TellFriend",
    "RateInStore",
    "Support",
    "Exit",
    "Stop",
    "Remove",
    "RemoveWithFiles",
    "Resume",
    "StopAll",
    "DeleteCompleted",
    "StartQueue",
    "StopQueue",
    "ToggleDropTarget",
    "ShowMain",
    "Export",
    "Import",
    "Redownload",
    "MoveRename",
    "AddCategory",
    "CategoryProps",
    "DeleteCategory",
    "EditQueue",
    "ScheduleQueue",
    "DeleteQueue",
    "NewQueue",
    "Browse",
    "DoubleClickOpen",
    "AddToQueue",
    "RemoveFromQueue",
    "ToggleCategories",
    "ToggleDarkMode",
    "ToggleAlwaysDark",
    "Theme",
    "OpenThemesFolder",
    "AddThemeFile",
    "DrawWith",
    "InterfaceSize",
    "SmoothText",
    "Language",
    "ChooseLanguage",
    "Open",
    "OpenWith",
    "OpenFolder",
    "Properties",
    "ToggleColumn",
    "LimiterOn",
    "LimiterOff",
    "LimiterSettings",
    "Scheduler",
    "Options",
    "Batch",
    "BatchClipboard",
    "VideoPage",
    "AddMagnet",
    "OpenTorrentFile",
    "TorrentSettings",
    "TorrentRecheck",
    "TorrentReannounce",
    "TorrentInOrder",
    "TorrentEndsFirst",
    "TorrentAddTrackers",
    "TorrentFiles",
    "TorrentCopyMagnet",
    "RssFeeds",
    "RefreshAddress",
    "VerifyChecksum",
    "Extract",
    "LinkGrabber",
    "Find",
    "FindNext",
    "Arrange",
    "ClearFilters",
    "SelectAll",
    "ShowAll",
    "ResetColumns",
    "None",
};

std::string_view api_name(renderer::Api api) {
  switch (api) {
    case renderer::Api::OpenGl:
      return "OpenGl";
    case renderer::Api::Direct3D:
      return "Direct3D";
    case renderer::Api::Vulkan:
      return "Vulkan";
    case renderer::Api::Metal:
      return "Metal";
  }
  return "OpenGl";
}

template <class T>
const T* held(const auto& payload) {
  return std::get_if<T>(&payload);
}

}  // namespace

std::string_view to_string(Cmd::Kind kind) {
  return kNames[static_cast<std::size_t>(kind)];
}

std::size_t Cmd::index() const {
  const auto* index = held<Index>(payload_);
  return index ? index->value : 0;
}

bool Cmd::on() const {
  const auto* on = held<Switch>(payload_);
  return on && on->value;
}

const std::string& Cmd::name() const {
  static const std::string kNone;
  const auto* name = held<std::string>(payload_);
  return name ? *name : kNone;
}

model::Category Cmd::category() const {
  const auto* category = held<model::Category>(payload_);
  return category ? *category : model::Category{};
}

renderer::Api Cmd::api() const {
  const auto* api = held<renderer::Api>(payload_);
  return api ? *api : renderer::Api::OpenGl;
}

std::uint16_t Cmd::percent() const {
  const auto* percent = held<std::uint16_t>(payload_);
  return percent ? *percent : 100;
}

std::optional<std::string> Cmd::code() const {
  const auto* code = held<Code>(payload_);
  return code ? code->value : std::nullopt;
}

std::optional<std::size_t> Cmd::column() const {
  const auto* column = held<Column>(payload_);
  return column ? column->value : std::nullopt;
}

std::optional<std::string_view> Cmd::hint(const Cmd& command) {
  if (command.kind() == K::InterfaceSize && command.percent() != 100) return std::nullopt;
  for (const winui::Shortcut& s : winui::kShortcuts)
    if (command_of(s.binding) == command.kind() && !s.label.empty()) return s.label;
  return std::nullopt;
}

std::string Cmd::debug() const {
  auto optional = [](const auto& value, auto show) -> std::string {
    return value ? "Some(" + show(*value) + ")" : "None";
  };
  const std::string inner = std::visit(
      [&](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<P, std::string>) {
          return debug_quoted(p);
        } else if constexpr (std::is_same_v<P, Index>) {
          return std::to_string(p.value);
        } else if constexpr (std::is_same_v<P, Switch>) {
          return p.value ? "true" : "false";
        } else if constexpr (std::is_same_v<P, model::Category>) {
          return p.key();
        } else if constexpr (std::is_same_v<P, renderer::Api>) {
          return std::string(api_name(p));
        } else if constexpr (std::is_same_v<P, std::uint16_t>) {
          return std::to_string(p);
        } else if constexpr (std::is_same_v<P, Code>) {
          return optional(p.value, [](const std::string& c) { return debug_quoted(c); });
        } else {
          return optional(p.value, [](std::size_t c) { return std::to_string(c); });
        }
      },
      payload_);
  std::string out(to_string(kind_));
  if (!std::holds_alternative<std::monostate>(payload_)) out += "(" + inner + ")";
  return out;
}

}  // namespace skerrydownloadmanager::app
