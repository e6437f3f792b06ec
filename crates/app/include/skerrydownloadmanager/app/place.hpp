#pragma once
// Final places of downloads: two rows never aim at one file once one of them owns it on disk.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::app {

// The first free final path for the name in the folder, free meaning not in `taken`; the
// chosen path joins `taken`.
std::filesystem::path place_in(const std::filesystem::path& folder, std::string_view name,
                               std::set<std::filesystem::path>& taken);

// The final path of a new row for the name in the folder: free on disk, and claimed by no row
// of `rows` in any state, neither as its final name nor as its part file; else the first
// numbered name that is.
std::filesystem::path new_place(const std::vector<model::Item>& rows,
                                const std::filesystem::path& folder, std::string_view name);

// Moves the row to a new final path, keeping the members that depend on it in step.
void take_place(model::Item& item, const std::filesystem::path& path);

// What two final paths that name one file have in common, letter case aside.
std::string place_key(const std::filesystem::path& path);
// Whether two final paths name one file, letter case aside.
bool same_place(const std::filesystem::path& a, const std::filesystem::path& b);
// The form in which same_place compares a path: equal keys, one file.
std::string place_key(const std::filesystem::path& path);

}  // namespace skerrydownloadmanager::app
