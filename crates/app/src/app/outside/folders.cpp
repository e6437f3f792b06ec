// The folders an outside command may name: the download folder, the category folders and the
// folders the user chose before.
#include "skerrydownloadmanager/app/folders.hpp"

#include <algorithm>
#include <vector>

#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/categories/category.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::optional<fs::path> allowed_folder(std::string_view dir, std::span<const fs::path> roots) {
  const fs::path given{std::string(dir)};
  if (dir.empty() || !given.is_absolute()) return std::nullopt;
  // Refused outright rather than resolved: a ".." from outside is never what the user chose.
  if (std::ranges::any_of(given, [](const fs::path& step) { return step == ".."; })) {
    return std::nullopt;
  }
  std::error_code ec;
  // Resolved, so that no link leads out of an allowed folder.
  const fs::path wanted = fs::weakly_canonical(given, ec);
  if (ec) return std::nullopt;
  for (const auto& root : roots) {
    if (root.empty() || !root.is_absolute()) continue;
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec) continue;
    const auto rest = wanted.lexically_relative(base);
    if (!rest.empty() && *rest.begin() != "..") return wanted;
  }
  return std::nullopt;
}

std::vector<fs::path> List::category_folders() const {
  std::vector<fs::path> roots{download_dir.path};
  for (const auto& c : model::Category::all())
    roots.push_back(model::category_folder(c, download_dir.path, settings.category_dirs));
  return roots;
}

std::optional<fs::path> List::inside_download_folders(std::string_view dir) const {
  std::vector<fs::path> roots = category_folders();
  for (const auto& folder : settings.folder_history)
    roots.emplace_back(folder);
  return allowed_folder(dir, roots);
}

}  // namespace skerrydownloadmanager::app
