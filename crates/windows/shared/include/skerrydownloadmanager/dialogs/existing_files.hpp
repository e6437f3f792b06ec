#pragma once
// The question before a torrent is added into a folder that already holds some of its files,
// and the gate that holds the add-torrent window's result until the files are known free or
// the user said Yes.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/gate.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"

namespace skerrydownloadmanager::dialogs {

struct ExistingFiles {
  std::string first;  // as displayed
  std::size_t count = 1;
  std::shared_ptr<tk::Images> icons;
  std::string_view owner;  // the window whose result waits, which gets the focus back

  ExistingFiles(const std::filesystem::path& first_path, std::size_t count,
                std::string_view owner_name = {});
  // Done: Yes; closed: No.
  Outcome<Nothing> show(tk::Ui& main);
};

using Existing = std::vector<std::filesystem::path>;

template <typename T>
struct FilesGate {
  Gate<T, Existing, ExistingFiles> gate;
  std::optional<std::pair<std::filesystem::path, launch::Asked<std::filesystem::path, Existing>>>
      check;
};

// One frame around the window's outcome; `list` tells which of its files lie in a folder,
// `owner` is the window's name.
template <typename T>
Outcome<T> ensure_files_free(tk::Ui& main, FilesGate<T>& g, Outcome<T> outcome,
                             const std::filesystem::path& folder,
                             std::function<Existing(const std::filesystem::path&)> list,
                             std::string_view owner) {
  if (g.check && g.check->first != folder && !g.gate.follow) {
    g.check.reset();
    g.gate.answer.reset();
  }
  auto repaint = main.context().repaint_handle();
  auto shown = g.gate.pass(
      std::move(outcome),
      [&]() -> std::optional<Existing> {
        if (!g.check) g.check.emplace(folder, launch::Asked<std::filesystem::path, Existing>{});
        return g.check->second.get(folder, std::nullopt, repaint, list);
      },
      [&](const Existing& there) -> std::optional<ExistingFiles> {
        if (there.empty()) return std::nullopt;
        return ExistingFiles(there.front(), there.size(), owner);
      },
      [&](ExistingFiles& question) { return question.show(main); });
  // Every answer asks again: the same folder chosen again is looked at afresh.
  if (!g.gate.held) g.check.reset();
  return shown;
}

}  // namespace skerrydownloadmanager::dialogs
