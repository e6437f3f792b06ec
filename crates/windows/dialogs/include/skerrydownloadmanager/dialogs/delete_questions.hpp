#pragma once
// The questions asked before something leaves the list: downloads, with or without their
// files, and a category, with its downloads moved to General or removed.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"

namespace skerrydownloadmanager::dialogs {

struct ConfirmDelete {
  std::vector<std::uint64_t> ids;
  std::string name;  // the first download's file name
  bool unfinished = false;
  bool delete_files = false;
  bool dont_ask = false;
  bool remember_files = false;  // the file choice was the user's to make

  // The question's text for its downloads.
  std::string text() const;
  // Done with (delete the files, do not ask again).
  Outcome<std::pair<bool, bool>> show(tk::Ui& main);
};

struct DeleteCategory {
  model::Category category;
  bool remove = false;  // remove its downloads rather than move them to General

  Outcome<bool> show(tk::Ui& main);
};

}  // namespace skerrydownloadmanager::dialogs
