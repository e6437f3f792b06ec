/*
 * Builds the status lines that tell the user whether the browsers can reach this copy of the
 * program, and decides whether to ask about setting that up. The verdict comes from the host
 * registrations found at the time of the call, while the text of the last failed setup comes from
 * REGISTER_ERROR, which is read under its lock. The lines go from what must hold first, the
 * setting and the installed copy, through the registration to the extensions that have connected.
 */
#include "skerrydownloadmanager/extension/state.hpp"

#include "registration.hpp"

#include <mutex>

#include "jvr_browser/browsers.hpp"
#include "jvr_browser/extension.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_platform/process.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/extension/host_runs.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::extension {
namespace {

namespace browsers = jvr_browser::browsers;

// The text is the English key, translated here, so callers pass it untranslated. A line that is
// not ok may still go without help, as the one for no connected extension does.
Check line(std::string_view text, bool ok, std::optional<std::string> help = std::nullopt) {
  return Check{std::string(i18n::t(text)), std::nullopt, std::move(help), ok};
}

}  // namespace

browsers::Registration registration() {
  return browsers::registration(browsers::host_holders());
}

bool registered() {
  return std::holds_alternative<browsers::Working>(registration());
}

std::vector<std::string> seen_names() {
  std::vector<std::string> names;
  for (auto& seen : jvr_browser::extension::seen_browsers())
    names.push_back(std::move(seen.name));
  return names;
}

// The answer is worked out on the first call and kept, since a running program's own path is
// looked up just once here. A path that cannot be found counts as not temporary.
bool temporary_copy() {
  static const bool temporary = [] {
    const auto exe = jvr_platform::current_exe();
    return exe && browsers::in_temporary_folder(*exe);
  }();
  return temporary;
}

std::vector<Check> checks(bool advanced) {
  std::vector<Check> lines;
  lines.push_back(line("Advanced browser integration is on", advanced,
                       advanced ? std::nullopt : std::optional<std::string>("options")));
  const bool installed = !jvr_platform::portable_dir();
  lines.push_back(line("This is the installed copy, not a portable one", installed,
                       installed ? std::nullopt : std::optional<std::string>("not-installed")));
  if (temporary_copy()) {
    lines.push_back(line("This copy runs from a temporary folder that will be deleted", false,
                         "not-installed"));
  }
  auto& log = jvr_crash::logs::logger("skerrydownloadmanager::app");
  // One verdict serves both the line chosen below and the test for a setup error, so the two
  // cannot disagree within one list.
  const browsers::Registration verdict = registration();
  if (std::holds_alternative<browsers::Working>(verdict)) {
    lines.push_back(line("The browsers can find Skerry Download Manager", true));
  } else if (std::holds_alternative<browsers::Nothing>(verdict)) {
    lines.push_back(line("The browsers can find Skerry Download Manager", false, "not-installed"));
  } else if (const auto* missing = std::get_if<browsers::HostMissing>(&verdict)) {
    log.warn("browser integration: {} is missing", missing->program.string());
    lines.push_back(
        line("The helper program the browsers start is missing", false, "not-installed"));
  } else if (const auto* gone = std::get_if<browsers::CopyGone>(&verdict)) {
    log.warn("browser integration: {} is gone", gone->manifest.string());
    Check c = line("The browsers are set up for a copy that is gone:", false, "not-installed");
    // The folder is shown rather than the manifest file: /a/b/host.json reads as /a/b. A bare file
    // name has no parent and is shown itself.
    c.detail =
        (gone->manifest.has_parent_path() ? gone->manifest.parent_path() : gone->manifest).string();
    lines.push_back(std::move(c));
  }
  // An error kept from an earlier attempt stays out of the list once the registration works.
  if (!std::holds_alternative<browsers::Working>(verdict)) {
    std::optional<std::string> error;
    {
      // The text is copied so that the lock is released before the translation and the filling.
      std::lock_guard lock(REGISTER_ERROR.lock);
      error = REGISTER_ERROR.text;
    }
    if (error) {
      lines.push_back(
          Check{kiln_i18n::fill(i18n::t("Setting it up failed: {error}"), {{"error", *error}}),
                std::nullopt, "not-installed", false});
    }
  }
  const auto seen = jvr_browser::extension::seen_browsers();
  if (seen.empty()) lines.push_back(line("No browser's extension has connected yet", false));
  for (const auto& pair : seen) {
    const std::string browser =
        pair.name.empty() ? std::string(i18n::t("Your browser")) : pair.name;
    const std::string text =
        pair.version.empty()
            ? kiln_i18n::fill(i18n::t("{browser}: the extension connected"), {{"browser", browser}})
            : kiln_i18n::fill(i18n::t("{browser}: the extension {version} connected"),
                              {{"browser", browser}, {"version", pair.version}});
    lines.push_back(Check{text, std::nullopt, std::nullopt, true});
  }
  return lines;
}

// Any one of these settles it as no: the user's refusal, the integration turned off, a portable
// copy, or an extension seen before.
bool worth_asking(const settings::Settings& settings) {
  return !settings.extension_never_ask && settings.advanced_integration &&
         !jvr_platform::portable_dir() && !jvr_browser::extension::seen();
}

}  // namespace skerrydownloadmanager::extension
