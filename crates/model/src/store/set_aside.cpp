#include "store/set_aside.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "kiln_os/regular_file.hpp"

namespace skerrydownloadmanager::store {

namespace {

namespace fs = std::filesystem;

// `.bad`, then `.bad.2`…: an earlier one may be the user's only copy of an old list.
std::optional<fs::path> free_name(const fs::path& list) {
  for (int n = 1; n <= 100; ++n) {
    fs::path aside = list;
    aside += n == 1 ? std::string(".bad") : ".bad." + std::to_string(n);
    struct stat st {};
    if (::lstat(aside.c_str(), &st) != 0 && errno == ENOENT) return aside;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> set_aside_unreadable(const fs::path& list) {
  struct stat st {};
  if (::stat(list.c_str(), &st) != 0) return std::nullopt;
  std::string what;
  if (!S_ISREG(st.st_mode)) {
    what = kiln_os::what_is(st.st_mode) + ", not a file,";
  } else if (static_cast<std::uintmax_t>(st.st_size) > kiln_os::bound::kList) {
    what = "larger than " + kiln_os::size_text(kiln_os::bound::kList);
  } else {
    return std::nullopt;
  }
  const auto aside = free_name(list);
  if (!aside || std::rename(list.c_str(), aside->c_str()) != 0) return std::nullopt;
  // A list that grew too large is still the user's and may hold sign-ins.
  if (S_ISREG(st.st_mode)) ::chmod(aside->c_str(), 0600);
  return list.filename().string() + " was " + what + " and is kept as " +
         aside->filename().string();
}

}  // namespace skerrydownloadmanager::store
