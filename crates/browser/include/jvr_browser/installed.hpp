#pragma once
// The web browsers installed for this user: desktop entries that say they browse the web.

#include <filesystem>
#include <string>
#include <vector>

namespace jvr_browser::browsers {

struct Installed {
  std::string name;
  std::filesystem::path program;
  bool operator==(const Installed&) const = default;
};

// Desktop entries in the WebBrowser category or opening https links, the user's applications
// folder first, then the system's, each in file-name order; an entry of the user hides the
// system's of the same name. The program is Exec's first word, found on PATH; a known program
// is named by the shared table, any other by the entry's Name. No two entries share a program
// (ignoring ASCII case) or a name.
std::vector<Installed> installed_browsers();

}  // namespace jvr_browser::browsers
