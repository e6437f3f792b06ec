/*
 * Works out where a torrent's files land below a save folder and which of them are already there.
 * folder_in turns the torrent's name into a single folder name, with the hash as fallback, and
 * existing_in starts from that result so both agree on the place. Only existing_in queries the
 * disk, and neither changes it.
 */
#include "jvr_torrent/meta.hpp"

#include <algorithm>
#include <system_error>

#include "jvr_torrent/names.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_torrent {

namespace {

bool replaced_in_folder_name(char32_t c) {
  return c == U':' || c == U'<' || c == U'>' || c == U'"' || c == U'|' || c == U'?' || c == U'*' ||
         c == U'/' || c == U'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

std::string cleaned_folder_name(std::string_view name) {
  std::string out;
  for (std::size_t at = 0; at < name.size();) {
    const auto point = kiln_text::code_point_at(name, at);
    if (replaced_in_folder_name(point.value)) {
      out += '_';
    } else {
      out.append(name.substr(at, point.length));
    }
    at += point.length;
  }
  std::string_view trimmed = kiln_text::trim_unicode(out);
  // Dots go after the white space, so "name ." ends as "name ", which folder_in then replaces with
  // the hash.
  while (trimmed.ends_with('.'))
    trimmed.remove_suffix(1);
  return std::string(trimmed);
}

}  // namespace

std::filesystem::path Meta::folder_in(const std::filesystem::path& save) const {
  const auto real = std::ranges::count_if(files, [](const FileEntry& f) { return !f.padding; });
  // Padding files don't count: one real file plus padding still goes straight into the save
  // folder.
  if (real <= 1) return save;
  std::string folder = cleaned_folder_name(name);
  // Cleaning leaves names such as "CON" or "name " that the rule still refuses.
  if (folder.empty() || names::unsafe_part(folder)) folder = hash;
  return save / folder;
}

std::vector<std::filesystem::path> Meta::existing_in(const std::filesystem::path& save) const {
  const auto folder = folder_in(save);
  std::vector<std::filesystem::path> found;
  for (const auto& file : files) {
    if (file.padding) continue;
    auto path = folder / file.path;
    std::error_code error;
    // Links aren't followed, so a dangling link counts as existing. A failed query is reported
    // through `error` instead of throwing.
    const auto type = std::filesystem::symlink_status(path, error).type();
    if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none) {
      found.push_back(std::move(path));
    }
  }
  return found;
}

}  // namespace jvr_torrent
