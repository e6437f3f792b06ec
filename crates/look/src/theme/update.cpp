// The following step: at most two short slot reads a frame, and only when a watcher
// published something or two seconds went by.

#include "skerrydownloadmanager/theme/update.hpp"

#include <chrono>

#include "skerrydownloadmanager/lookwatch/lookwatch.hpp"
#include "skerrydownloadmanager/theme/apply.hpp"
#include "skerrydownloadmanager/theme/current.hpp"

namespace skerrydownloadmanager::theme {
namespace {

using Clock = std::chrono::steady_clock;

// Kept by the UI thread between steps.
struct Following {
  std::uint64_t generations = 0;
  std::optional<Clock::time_point> last_step;
  std::optional<std::uint64_t> list_generation;
};

Following& following() {
  static Following f;
  return f;
}

// The sum of the watchers' generations swapped in; true when it changed.
bool system_changed(Following& f) {
  const std::uint64_t now = lookwatch::generations();
  return std::exchange(f.generations, now) != now;
}

bool follow_system(tk::Context& context) {
  if (current().id != "native") return false;
  const native::System look = native::with_overrides(lookwatch::system(context));
  if (native_look() == look) return false;
  set_native_look(look);
  set(native::theme(look));
  apply_theme(context);
  return true;
}

bool follow_pywal(tk::Context& context, const std::optional<lookwatch::ThemeFiles>& files) {
  if (!files || !files->reload) return false;
  const lookwatch::Reload& r = *files->reload;
  const auto followed = themefile::following_pywal();
  if (r.id != selected() || !followed || followed->path != r.path || followed->stamp != r.followed)
    return false;
  if (!r.result) {
    context.log(tk::LogLevel::Warning, "theme " + r.id + ": " + r.result.error() +
                                           "; the theme kept until pywal's file is written again");
    themefile::pywal_seen_as(r.stamp);
    return false;
  }
  context.log(tk::LogLevel::Info, "theme " + r.id + ": pywal's colours changed, read again");
  set(r.result->theme);
  themefile::follow_pywal(r.pywal);
  apply_theme(context);
  return true;
}

}  // namespace

Followed update(tk::Context& context, bool dark_mode_support, bool always_dark) {
  Following& f = following();
  const auto now = Clock::now();
  if (!system_changed(f) && f.last_step && now - *f.last_step <= lookwatch::kRound) return {};
  f.last_step = now;

  Followed out;
  lookwatch::window(context);
  // A snapshot is copied only when it is new. The generation is read first: the snapshot
  // taken after it is at least as new. The first call starts the watcher.
  const std::uint64_t g = lookwatch::theme_files_generation();
  std::optional<lookwatch::ThemeFiles> files;
  if (f.list_generation != g) {
    files = lookwatch::theme_files(context);
    if (files) {
      f.list_generation = g;
      out.themes = files->entries;
    }
  }

  // The system look is read only when the answer depends on it.
  const bool system_dark = dark_mode_support && !always_dark && lookwatch::system(context).dark;
  const bool dark = wanted(dark_mode_support, always_dark, system_dark);
  out.dark_changed = DARK.exchange(dark) != dark;

  out.theme_applied = follow_system(context);
  out.theme_applied = follow_pywal(context, files) || out.theme_applied;

  if (out.dark_changed || out.theme_applied) {
    apply_mode(context);
    context.request_repaint(tk::Context::root_id());
  }
  return out;
}

}  // namespace skerrydownloadmanager::theme
