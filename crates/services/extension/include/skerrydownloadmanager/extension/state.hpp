#pragma once
// What the GUI program knows of its browser integration, read afresh on each call and never
// changing anything: the host's registrations, the browsers whose extension connected, whether
// this copy can be registered at all, and the status lines that tell it.

#include <optional>
#include <string>
#include <vector>

namespace skerrydownloadmanager::settings {
struct Settings;
}

namespace skerrydownloadmanager::extension {

// Whether every registration a browser has leads to a host program, and one exists.
bool registered();
// The browser names of "extension-seen" in file order, repeats and empty names kept.
std::vector<std::string> seen_names();
// Whether this copy lies in a folder deleted when the tool that unpacked it quits; decided once.
bool temporary_copy();

struct Check {
  std::string text;
  std::optional<std::string> detail;  // a folder, shown under the line
  std::optional<std::string> help;    // the "browser-help" section: "options", "not-installed"
  bool ok = false;
  bool operator==(const Check&) const = default;
};
// The lines of the integration test; `advanced` is the setting as the Options window holds it.
std::vector<Check> checks(bool advanced);

// Whether the first run offers the browser extension: asked before, advanced integration off,
// a portable copy and an extension seen all say no.
bool worth_asking(const settings::Settings& settings);

}  // namespace skerrydownloadmanager::extension
