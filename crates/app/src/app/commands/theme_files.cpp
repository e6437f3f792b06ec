// A theme file added by the user: copied into the themes folder and chosen at once.
#include "app/core/app_log.hpp"
#include "jvr_toolkit/context.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"

namespace skerrydownloadmanager::app {

// Replaces the whole list with what list_in finds now, so files removed since the last call drop
// out.
void App::list_theme_files() {
  list.theme_files = themefile::list_in(themefile::dir(), themefile::pywal_file());
}

// A failed add returns early with a notice, leaving the theme list and the chosen theme as they
// were.
void App::add_theme_file(tk::Context& context, const std::filesystem::path& path) {
  auto added = themefile::add(path);
  if (!added) {
    log().warn("add a theme file: {}", added.error());
    windows.notice = Notice{std::string(i18n::t("Add a theme file")),
                            kiln_i18n::fill(i18n::t("This file can't be used as a theme: {error}"),
                                            {{"error", added.error()}})};
    return;
  }
  // The list is read again before the command runs, so the new file is already in it when the
  // theme is chosen by name.
  list_theme_files();
  run(Cmd::named(Cmd::Kind::Theme, *added), std::nullopt, context);
}

}  // namespace skerrydownloadmanager::app
