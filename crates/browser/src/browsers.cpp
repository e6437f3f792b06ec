/*
 * Recognises a browser from the path of its program, and tells whether a program lies in a folder
 * that is likely to be emptied. For the second question, paths are first resolved by full_path,
 * then split into lower-case components and compared with the temporary folders and with the names
 * archive tools give their extraction folders. Both sides go through the same resolving, so a
 * temporary folder reached through a link still matches.
 */
#include "jvr_browser/browsers.hpp"

#include <cstdlib>
#include <system_error>

#include "kiln_text/ascii.hpp"

namespace jvr_browser::browsers {
namespace {

namespace fs = std::filesystem;

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// 7-Zip's "7zO…", "7zE…", "7zS…", the Windows zip folder's "Temp<n>_<name>.zip" and WinRAR's
// "Rar$…": folders an archive tool removes once the program it started from there quits.
bool extraction_folder(std::string_view name) {
  // The name arrives in lower case from lowered_components. Seven characters mean at least four
  // after the prefix, and each must be a hex digit: "7zo4a1f" matches, "7zoom12" doesn't.
  if (name.size() >= 7 && name.starts_with("7z") &&
      (name[2] == 'o' || name[2] == 'e' || name[2] == 's')) {
    bool hex = true;
    for (char c : name.substr(3))
      hex = hex && is_hex(c);
    if (hex) return true;
  }
  if (name.size() >= 8 && name.starts_with("temp") && name.ends_with(".zip")) {
    auto underscore = name.find('_', 4);
    // At least one digit must stand between "temp" and the underscore: "temp1_setup.zip" has it at
    // 5 and matches, "temp_setup.zip" has it at 4 and doesn't.
    if (underscore != std::string_view::npos && underscore > 4) {
      bool digits = true;
      for (char c : name.substr(4, underscore - 4))
        digits = digits && is_digit(c);
      if (digits) return true;
    }
  }
  return name.starts_with("rar$");
}

// Components as names, without the empty or "." ones a trailing or doubled separator leaves.
std::vector<std::string> lowered_components(const fs::path& path) {
  std::vector<std::string> out;
  for (const fs::path& part : path) {
    std::string name = part.string();
    if (name.empty() || name == ".") continue;
    out.push_back(kiln_text::ascii_lower(name));
  }
  return out;
}

bool starts_with_components(const std::vector<std::string>& path,
                            const std::vector<std::string>& prefix) {
  // An empty prefix would otherwise match every path. Comparing whole components keeps
  // "/tmpfiles/a" from counting as inside "/tmp".
  if (prefix.empty() || prefix.size() > path.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (path[i] != prefix[i]) return false;
  }
  return true;
}

// Windows' "\\?\C:\…" becomes "C:\…"; other verbatim forms (shares) keep their prefix.
fs::path without_verbatim_drive(fs::path path) {
  const std::string& text = path.native();
  if (text.size() >= 6 && text.starts_with("\\\\?\\") &&
      ((text[4] >= 'A' && text[4] <= 'Z') || (text[4] >= 'a' && text[4] <= 'z')) &&
      text[5] == ':') {
    return fs::path(text.substr(4));
  }
  return path;
}

void add_env_folder(std::vector<fs::path>& out, const char* name) {
  const char* value = std::getenv(name);
  if (value != nullptr && *value != '\0') out.emplace_back(value);
}

}  // namespace

// Takes both separators on any platform. The file name must equal the row's program in full, while
// the folder hint may occur anywhere in the path. A row whose hint is absent is passed over, so a
// later row with the same program name can still match; the first full match decides.
std::optional<std::string> windows_named(std::string_view path) {
  std::string lower = kiln_text::ascii_lower(path);
  auto slash = lower.find_last_of("\\/");
  std::string_view file = slash == std::string::npos ? std::string_view(lower)
                                                     : std::string_view(lower).substr(slash + 1);
  for (const BrowserProgram& row : PROGRAMS) {
    if (file != row.program) continue;
    if (row.folder_hint.empty() || lower.find(row.folder_hint) != std::string::npos) {
      return std::string(row.name);
    }
  }
  return std::nullopt;
}

// Canonicalising needs an existing path, so this climbs to the nearest ancestor that exists,
// resolves that, and puts the missing names back. With only "/tmp" present, "/tmp/x/gone" sets
// aside "gone", then "x". If no ancestor resolves, the path comes back as given.
fs::path full_path(const fs::path& path) {
  std::vector<fs::path> set_aside;
  fs::path current = path;
  std::error_code ec;
  while (true) {
    fs::path canonical = fs::canonical(current, ec);
    if (!ec) {
      // Names were collected from the last one upwards, so they are appended in reverse.
      for (auto it = set_aside.rbegin(); it != set_aside.rend(); ++it)
        canonical /= *it;
      return without_verbatim_drive(std::move(canonical));
    }
    // A root is its own parent; without this test the loop would never end there.
    if (!current.has_parent_path() || current.parent_path() == current) break;
    // "a/b/" names "b" too; step over the empty name its trailing separator leaves.
    if (current.has_filename()) set_aside.push_back(current.filename());
    current = current.parent_path();
  }
  return path;
}

std::vector<fs::path> temporary_folders() {
  std::vector<fs::path> candidates;
  std::error_code ec;
  fs::path system = fs::temp_directory_path(ec);
  if (!ec) candidates.push_back(system);
  add_env_folder(candidates, "TMP");
  add_env_folder(candidates, "TEMP");
  add_env_folder(candidates, "TMPDIR");
  // Only Windows sets it; elsewhere the entry is left out.
  if (const char* root = std::getenv("SystemRoot"); root != nullptr) {
    candidates.push_back(fs::path(root) / "Temp");
  }
  // Kept across restarts, yet cleaned by the system's timers all the same.
  candidates.emplace_back("/var/tmp");
  std::vector<fs::path> out;
  for (fs::path& folder : candidates) {
    // A relative value would depend on the working directory, so it is dropped.
    if (folder.is_absolute()) out.push_back(std::move(folder));
  }
  return out;
}

bool temporary(const fs::path& program, std::span<const fs::path> folders) {
  fs::path full = full_path(program);
  // Only the parent's components are tested, so a program whose own file name looks like an
  // extraction folder isn't taken for one.
  for (const std::string& name : lowered_components(full.parent_path())) {
    if (extraction_folder(name)) return true;
  }
  std::vector<std::string> path = lowered_components(full);
  for (const fs::path& folder : folders) {
    if (starts_with_components(path, lowered_components(full_path(folder)))) return true;
  }
  return false;
}

bool in_temporary_folder(const fs::path& program) {
  return temporary(program, temporary_folders());
}

}  // namespace jvr_browser::browsers
