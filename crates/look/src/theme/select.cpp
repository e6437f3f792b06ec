// Choosing the theme by id, the selected id, the id to start with and the dark rule.

#include <cstdlib>
#include <mutex>

#include "kiln_text/utf8.hpp"
#include "skerrydownloadmanager/lookwatch/lookwatch.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"

namespace skerrydownloadmanager::theme {
namespace {

template <typename T>
struct Guarded {
  std::mutex mutex;
  T value;
};

// Built on first use and shared by the whole process. The value is touched only while its mutex is
// held, and readers are given a copy, so no reference to it outlives the lock.
Guarded<std::string>& selected_id() {
  static Guarded<std::string> g;
  return g;
}

Guarded<std::optional<native::System>>& native_slot() {
  static Guarded<std::optional<native::System>> g;
  return g;
}

void classic() {
  set(palette::classic());
}

}  // namespace

std::vector<std::string> select(std::string_view id_in, tk::Context& context) {
  const std::string id(id_in);
  // Ends any earlier following first, because the classic, native and failed paths below return
  // early; only a theme file that loads sets it again.
  themefile::follow_pywal(std::nullopt);
  {
    auto& g = selected_id();
    std::lock_guard lock(g.mutex);
    // Stored before the theme is read, so selected() gives the requested id even when reading
    // fails and the classic look stands in.
    g.value = id;
  }
  if (id.empty() || id == "classic") {
    classic();
    return {};
  }
  if (id == "native") {
    const native::System look = native::with_overrides(lookwatch::system(context));
    // follow_system compares its reading with this value, so an unchanged look does not build the
    // native theme again on the next step.
    set_native_look(look);
    set(native::theme(look));
    return {};
  }
  auto read = themefile::read(id);
  if (!read.loaded) {
    context.log(tk::LogLevel::Warning,
                "theme " + id + ": " + read.loaded.error() + "; the classic look instead");
    classic();
    return {read.loaded.error()};
  }
  themefile::follow_pywal(read.pywal);
  for (const auto& p : read.loaded->problems)
    context.log(tk::LogLevel::Warning, "theme " + id + ": " + p);
  set(std::move(read.loaded->theme));
  return std::move(read.loaded->problems);
}

std::string selected() {
  auto& g = selected_id();
  std::lock_guard lock(g.mutex);
  return g.value;
}

std::string startup_id(std::string_view configured) {
  // A JVR_THEME of "luna" wins over a configured "metro"; unset, empty or badly encoded, it leaves
  // "metro" standing.
  if (const char* v = std::getenv("JVR_THEME");
      v != nullptr && *v != '\0' && kiln_text::valid_utf8(v))
    return v;
  return std::string(configured);
}

bool wanted(bool dark_mode_support, bool always_dark, bool system_dark) {
  return (dark_mode_support && system_dark) || always_dark;
}

std::optional<native::System> native_look() {
  auto& g = native_slot();
  std::lock_guard lock(g.mutex);
  return g.value;
}

void set_native_look(std::optional<native::System> look) {
  auto& g = native_slot();
  std::lock_guard lock(g.mutex);
  g.value = std::move(look);
}

}  // namespace skerrydownloadmanager::theme
