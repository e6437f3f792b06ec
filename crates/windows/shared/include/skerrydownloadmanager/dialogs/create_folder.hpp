#pragma once
// A window's result held until its destination folder exists: a worker looks for the folder,
// and a missing one is offered for creation; declining leaves the window open.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/gate.hpp"
#include "skerrydownloadmanager/dialogs/held.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"

namespace skerrydownloadmanager::dialogs {

// Success, or the system's reason.
using Created = std::expected<std::monostate, std::string>;

// Whether the path is an existing folder (a file of that name is not).
bool folder_exists(const std::filesystem::path& folder);
// The folder with every missing parent.
Created create_folder(const std::filesystem::path& folder);

struct CreateFolder {
  std::filesystem::path folder;
  std::optional<std::string> error;  // the last failure, translated and filled
  std::optional<launch::Asked<std::filesystem::path, Created>> creating;
  std::string_view owner;  // the window whose result waits, which gets the focus back

  CreateFolder(std::filesystem::path missing, std::string_view owner_name)
      : folder(std::move(missing)), owner(owner_name) {}
  // Done once the folder was made; closed when the user declined.
  Outcome<Nothing> show(tk::Ui& main);
};

// The gate and the check it asks.
template <typename T>
struct FolderGate {
  Gate<T, bool, CreateFolder> gate;
  std::optional<std::pair<std::filesystem::path, launch::Asked<std::filesystem::path, bool>>> check;
};

// One frame around the window's own outcome; `folder` is the one its result will use, `owner`
// the window's name.
template <typename T>
Outcome<T> ensure_folder(tk::Ui& main, FolderGate<T>& g, Outcome<T> outcome,
                         const std::filesystem::path& folder, std::string_view owner) {
  if (g.check && g.check->first != folder) {
    g.check.reset();
    g.gate.answer.reset();
    g.gate.follow.reset();
  }
  auto repaint = main.context().repaint_handle();
  auto shown = g.gate.pass(
      std::move(outcome),
      [&]() -> std::optional<bool> {
        if (!g.check) g.check.emplace(folder, launch::Asked<std::filesystem::path, bool>{});
        return g.check->second.get(folder, std::nullopt, repaint, folder_exists);
      },
      [&](bool exists) -> std::optional<CreateFolder> {
        if (exists) return std::nullopt;
        return CreateFolder(folder, owner);
      },
      [&](CreateFolder& question) { return question.show(main); });
  if (!g.gate.held) g.check.reset();
  return shown;
}

// The same for a gate the window's record holds on the heap (its header names the gate without
// including this one), made on the window's first frame.
template <typename T>
Outcome<T> ensure_folder(tk::Ui& main, Held<FolderGate<T>>& held, Outcome<T> outcome,
                         const std::filesystem::path& folder, std::string_view owner) {
  if (!held) held = make_held<FolderGate<T>>();
  return ensure_folder(main, *held, std::move(outcome), folder, owner);
}

}  // namespace skerrydownloadmanager::dialogs
