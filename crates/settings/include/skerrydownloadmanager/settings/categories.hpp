#pragma once
// What the category folder operations need of the process-wide category table.

#include <filesystem>
#include <vector>

#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::settings {

class CategoryTable {
 public:
  virtual ~CategoryTable() = default;

  // Publishes the custom categories; an unchanged list changes nothing.
  virtual void set_custom(const std::vector<model::CustomCategory>& list) = 0;
  // Publishes the built-in edits, locking the lookup cache before the edit list; an unchanged
  // list keeps the cache and the change counter.
  virtual void set_builtin(const std::vector<model::BuiltinEdit>& list) = 0;
  // The category's current save folder for the Downloads folder and the stored folders.
  virtual std::filesystem::path folder(const model::Category& category,
                                       const std::filesystem::path& downloads,
                                       const CategoryDirs& dirs) const = 0;
};

// The process-wide table of the list model that the lookups read.
CategoryTable& published_categories();

}  // namespace skerrydownloadmanager::settings
