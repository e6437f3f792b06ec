/*
 * Locates a version's symbol folder under the data folder and tells whether it holds a .sym file;
 * fetching reports an error.
 */
#include "jvr_crash/symbols/store.hpp"

namespace jvr_crash::symbols {

namespace fs = std::filesystem;

fs::path store(const fs::path& data, std::string_view version) {
  return data / "symbols" / fs::path(std::string(version));
}

bool any_sym(const fs::path& folder, unsigned depth) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return false;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return false;
    // Kept apart from the walk's error, so an entry whose kind can't be read is skipped and the
    // search goes on.
    std::error_code kind_error;
    if (it->is_directory(kind_error)) {
      if (depth > 0 && any_sym(it->path(), depth - 1)) return true;
    } else if (!kind_error && it->path().extension() == ".sym") {
      return true;
    }
  }
  return false;
}

bool have(const fs::path& data, std::string_view version) {
  // Depth 3 reaches a/b/c/x.sym but not a/b/c/d/x.sym.
  return any_sym(store(data, version), 3);
}

std::expected<void, std::string> fetch(const fs::path&, std::string_view, const Progress&) {
  return std::unexpected(std::string("this build publishes no symbols"));
}

}  // namespace jvr_crash::symbols
