/*
 * Turns a path into the shorter text shown to a person, cut down to the part below the profile
 * folder, and turns typed text back into a path against that same folder.
 */
#include "skerrydownloadmanager/categories/paths.hpp"

#include <optional>

#include "jvr_platform/known_folders.hpp"
#include "kiln_text/space.hpp"

namespace skerrydownloadmanager::model {
namespace {

namespace fs = std::filesystem;

// The part of `path` below `folder` when `folder` is a whole-component prefix of it.
std::optional<fs::path> below(const fs::path& folder, const fs::path& path) {
  auto f = folder.begin();
  auto p = path.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the trailing separator of "/home/user/"
    if (p == path.end() || *f != *p) return std::nullopt;
  }
  fs::path rest;
  for (; p != path.end(); ++p)
    rest /= *p;
  return rest;
}

}  // namespace

// With the profile at /home/user, /home/user/docs/a is shown as docs/a, while /home/username/a
// stays whole because components are compared, not characters.
std::string display_path(const fs::path& path) {
  const auto profile = jvr_platform::known_folder(jvr_platform::KnownFolder::Profile);
  if (!profile || !path.is_absolute()) return path.string();
  if (auto rest = below(profile->lexically_normal(), path)) return rest->string();
  return path.string();
}

fs::path resolve_path(std::string_view text) {
  fs::path p{std::string(kiln_text::trim_unicode(text))};
  if (p.is_absolute()) return p;
  const auto profile = jvr_platform::known_folder(jvr_platform::KnownFolder::Profile);
  if (!profile) return p;
  // Empty or blank text means the profile folder itself.
  return p.empty() ? *profile : *profile / p;
}

}  // namespace skerrydownloadmanager::model
