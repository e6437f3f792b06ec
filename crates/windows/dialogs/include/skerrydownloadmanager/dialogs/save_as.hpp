#pragma once
// The destination text of a new download: paths in the profile folder are written relative to
// it, and the text follows the file's real final place, which a worker thread works out.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "jvr_toolkit/repaint.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"

namespace skerrydownloadmanager::dialogs {

using model::display_path;
using model::resolve_path;

struct PlaceAsk {
  std::filesystem::path folder;
  std::string name;
  bool fresh = false;  // the program chose the name: the free name in the folder is wanted
  bool operator==(const PlaceAsk&) const = default;
};

struct Found {
  std::filesystem::path path;
  bool folder_exists = false;
  bool operator==(const Found&) const = default;
};

// Runs on a worker thread: the final path and whether the folder exists.
Found look(const PlaceAsk& ask);

class SaveAsPlace {
 public:
  SaveAsPlace() = default;
  explicit SaveAsPlace(tk::RepaintHandle repaint) : repaint_(std::move(repaint)) {}

  // The text for the name in the folder; asks for the free name it will become.
  std::string name_in(const std::filesystem::path& folder, std::string_view name);
  // Asks unless the same question for the same text waits already.
  void ask(const PlaceAsk& question, std::string_view text);
  // 2: no answer for this text; else whether the folder exists. A fresh answer rewrites the
  // text the program wrote, never one the user typed since.
  int follow(std::string& text);
  // The text the last question was asked for.
  std::optional<std::string_view> asked_text() const;

 private:
  struct Asking {
    PlaceAsk question;
    std::string text;
    launch::Asked<PlaceAsk, Found> answer;
  };
  std::optional<Asking> asked_;
  tk::RepaintHandle repaint_;
};

}  // namespace skerrydownloadmanager::dialogs
