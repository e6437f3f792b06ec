/*
 * Keeps a category's own save folder in one of two places: a custom category carries it in its own
 * record, a built-in one in the category_dirs pairs. Every change works through the CategoryTable
 * handed in; Published is the table that forwards to the process-wide model. keep_category_dir
 * compares first and then hands over to set_category_dir, which edits the record and, for a custom
 * category, pushes the whole list to the table.
 */
#include "skerrydownloadmanager/settings/categories.hpp"

#include <algorithm>

namespace skerrydownloadmanager::settings {
namespace {

// Paths equal component by component; empty and "." components (a doubled or trailing
// separator, "./") do not count.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto parts = [](const std::filesystem::path& p) {
    std::vector<std::filesystem::path> out;
    for (const auto& part : p)
      if (!part.empty() && part != ".") out.push_back(part);
    return out;
  };
  // /a//b/ and /a/./b both reduce to /, a, b and so match. Only the text is compared: ".." and
  // symbolic links are not resolved.
  return parts(a) == parts(b);
}

class Published final : public CategoryTable {
 public:
  void set_custom(const std::vector<model::CustomCategory>& list) override {
    model::set_custom(list);
  }
  void set_builtin(const std::vector<model::BuiltinEdit>& list) override {
    model::publish_builtin(list);
  }
  std::filesystem::path folder(const model::Category& category,
                               const std::filesystem::path& downloads,
                               const CategoryDirs& dirs) const override {
    return model::category_folder(category, downloads, dirs);
  }
};

}  // namespace

CategoryTable& published_categories() {
  static Published table;
  return table;
}

void Settings::set_category_dir(CategoryTable& table, const model::Category& category,
                                std::optional<std::string> folder) {
  if (category.is_custom()) {
    auto it = std::ranges::find(custom_categories, category.id(), &model::CustomCategory::id);
    // An unknown id or an unchanged folder returns before anything is published.
    if (it == custom_categories.end() || it->folder == folder) return;
    it->folder = std::move(folder);
    table.set_custom(custom_categories);
    return;
  }
  // Readers look the built-in folders up here; nothing to publish.
  const std::string key(model::variant_name(category.tag()));
  // Erasing first leaves one pair at most for the key; without a folder, the erase alone does the
  // clearing.
  std::erase_if(category_dirs, [&](const auto& pair) { return pair.first == key; });
  if (folder) category_dirs.emplace_back(key, std::move(*folder));
}

bool Settings::keep_category_dir(CategoryTable& table, const model::Category& category,
                                 const std::filesystem::path& chosen,
                                 const std::filesystem::path& downloads) {
  if (chosen.empty()) return false;
  // The comparison is with the folder the table gives now, so choosing that one again stores no
  // override.
  if (same_path(chosen, table.folder(category, downloads, category_dirs))) return false;
  set_category_dir(table, category, chosen.string());
  return true;
}

void Settings::publish_categories(CategoryTable& table) const {
  table.set_custom(custom_categories);
  table.set_builtin(builtin_categories);
}

}  // namespace skerrydownloadmanager::settings
