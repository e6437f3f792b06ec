// Settling the final name of a row just before it starts.
#include "skerrydownloadmanager/app/place.hpp"

#include <algorithm>
#include <string>

#include "jvr_engine/naming/cut.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/app/app.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;
namespace naming = jvr_engine::naming;

fs::path destination_or_join(const fs::path& folder, std::string_view name) {
  return naming::destination(folder, name).value_or(folder / std::string(name));
}

}  // namespace

std::string place_key(const fs::path& path) {
  return kiln_text::ascii_lower(path.string());
}

bool same_place(const fs::path& a, const fs::path& b) {
  return place_key(a) == place_key(b);
}

fs::path place_in(const fs::path& folder, std::string_view name, std::set<fs::path>& taken) {
  // A dot at the very start is part of the name (.htaccess has no extension).
  const naming::StemExt parts = naming::stem_and_ext(name);
  fs::path candidate = destination_or_join(folder, name);
  for (std::uint64_t n = 1; !taken.insert(candidate).second; ++n)
    candidate = destination_or_join(folder, naming::numbered_name(parts.stem, n, parts.ext));
  return candidate;
}

fs::path new_place(const std::vector<model::Item>& rows, const fs::path& folder,
                   std::string_view name) {
  // A row that failed or stopped early may own no bytes yet, only its part file or its place
  // in the list: a second row on that name would meet its file on disk later.
  fs::path candidate = destination_or_join(folder, name);
  const fs::path in = candidate.parent_path();
  std::set<std::string> claimed;
  for (const model::Item& row : rows) {
    if (row.dest.parent_path() != in) continue;
    claimed.insert(place_key(row.dest));
    claimed.insert(place_key(naming::part_path(row.dest)));
  }
  const auto taken = [&](const fs::path& path) {
    return claimed.contains(place_key(path)) ||
           claimed.contains(place_key(naming::part_path(path)));
  };
  const naming::StemExt parts = naming::stem_and_ext(name);
  for (std::uint64_t n = 1; taken(candidate); ++n)
    candidate = destination_or_join(folder, naming::numbered_name(parts.stem, n, parts.ext));
  return candidate;
}

void take_place(model::Item& item, const fs::path& path) {
  const fs::path old = item.dest;
  if (path.has_filename()) {
    const std::string name = path.filename().string();
    if (name != item.file_name) item.name_from_url = false;
    item.file_name = name;
  }
  if (item.torrent && item.torrent->folder == old) item.torrent->folder = path;
  if (item.written_files) {
    for (auto& file : *item.written_files) {
      const auto rest = file.lexically_relative(old);
      if (!rest.empty() && *rest.begin() != "..") file = path / rest;
    }
  }
  item.dest = path;
  item.moved_away = false;
}

void App::claim_place(std::uint64_t id) {
  auto* it = item(id);
  if (!it) return;
  model::Item& row = *it;
  if (row.downloaded != 0 || !row.dest.has_parent_path() || row.owns_resume_state()) return;
  const fs::path folder = row.dest.parent_path();
  auto rivals = [&](auto&& same) {
    return std::ranges::any_of(list.items, [&](const model::Item& other) {
      return other.id != id && other.dest.parent_path() == folder && same(other) &&
             other.holds_place();
    });
  };

  // Video rows are placed by stem when their job exists; only file rows start here.
  if (!rivals([&](const model::Item& o) { return same_place(o.dest, row.dest); })) return;
  std::set<fs::path> taken{row.dest};
  for (const auto& other : list.items) {
    if (other.id != id && other.dest.parent_path() == folder && other.holds_place()) {
      taken.insert(other.dest);
    }
  }
  const fs::path chosen = place_in(folder, row.file_name, taken);
  const bool named_from_url = row.name_from_url;
  take_place(row, chosen);
  row.name_from_url = named_from_url;
  links.list_dirty = true;
}

}  // namespace skerrydownloadmanager::app
