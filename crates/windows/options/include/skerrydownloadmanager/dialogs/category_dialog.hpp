#pragma once
// "Add category" and "Category properties": a category's name, its file types and its save
// folder, as plain texts until the user confirms.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"

namespace skerrydownloadmanager::categories {

struct CategoryDialog {
  std::string name;
  std::string types;
  std::string folder;
  std::optional<model::Category> category;  // none while adding
  bool focus_sent = false;

  // An editor on an existing category and its folder.
  static CategoryDialog edit(model::Category category, const std::filesystem::path& folder);

  // `names`: the shown names of every category. Done with the trimmed, normalised texts.
  // `owner`: the dialog it was opened from, which gets the focus back.
  dialogs::Outcome<Edited> show(tk::Ui& main, std::span<const std::string> names,
                                std::string_view owner = {});

  // General and Torrents keep their name and types.
  bool locked() const;
  // The typed name is another category's, in any letter case or translation.
  bool name_taken(std::span<const std::string> names) const;
  Edited result() const;
};

}  // namespace skerrydownloadmanager::categories
