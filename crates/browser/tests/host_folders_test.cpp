// The browsers' host registrations and the installed browsers, over a fixture home folder.
#include "jvr_browser/host_folders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jvr_browser/installed.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace jvr_browser::browsers;
using jvr_test::ScopedEnv;
using jvr_test::TempDir;

// The manifest's file name is the host's name with ".json"; CopyGone verdicts name this file in
// the browser's folder.
const std::string kManifest = std::string(kHostName) + ".json";

// path_json goes into the file as raw JSON, so a caller passes its own quotes for a string, or
// "{}" to give "path" a value that is no string.
void manifest(const fs::path& folder, const std::string& path_json) {
  fs::create_directories(folder);
  jvr_test::write_file(folder / kManifest, "{\"name\": \"x\", \"path\": " + path_json + "}");
}

// The verdicts differ in what is at fault: HostMissing carries the resolved path that leads
// nowhere, CopyGone the manifest whose path is blank or no string. Home and machine are folders of
// the fixture, so registrations on the real machine play no part.
TEST(HostRegistration, TheVerdictOverEveryBrowser) {
  TempDir dir;
  const fs::path home = dir / "home";
  const fs::path machine = dir / "machine";
  // The host lies outside home and machine because both are wiped before each case. An empty file
  // is enough for the verdict Working.
  const fs::path host = dir / "host/skerrydownloadmanager-nmhost";
  fs::create_directories(host.parent_path());
  jvr_test::write_file(host, "");
  const std::string alive = "\"" + host.string() + "\"";
  const fs::path chrome = home / ".config/google-chrome/NativeMessagingHosts";
  const fs::path chromium = home / ".config/chromium/NativeMessagingHosts";
  const fs::path mozilla = home / ".mozilla/native-messaging-hosts";
  const fs::path machine_edge = machine / "etc/opt/edge/native-messaging-hosts";
  const fs::path machine_chromium = machine / "etc/chromium/native-messaging-hosts";

  struct Case {
    std::string what;
    // Run inside the loop after the wipe, not when the table is built, so the cases cannot see
    // each other's manifests.
    std::function<void()> arrange;
    Registration verdict;
  };
  const Case cases[] = {
      {"nothing anywhere", [] {}, Nothing{}},
      {"the user's Chrome leads to the host", [&] { manifest(chrome, alive); }, Working{}},
      {"a user manifest hides a broken system one",
       [&] {
         manifest(chromium, alive);
         // Both manifests belong to Chromium, so the user's working one is the only one that
         // counts. The next case leaves the user's out and the same system manifest gives
         // HostMissing.
         manifest(machine_chromium, "\"/gone/host\"");
       },
       Working{}},
      {"a broken system one alone decides", [&] { manifest(machine_chromium, "\"/gone/host\""); },
       HostMissing{"/gone/host"}},
      {"a relative path counts from the manifest's folder",
       [&] {
         // The folder has to exist before nmhost is written into it; manifest() would create it
         // only afterwards.
         fs::create_directories(mozilla);
         jvr_test::write_file(mozilla / "nmhost", "");
         manifest(mozilla, "\"nmhost\"");
       },
       Working{}},
      {"a relative path to nothing", [&] { manifest(mozilla, "\"bin/nmhost\""); },
       HostMissing{mozilla / "bin/nmhost"}},
      {"a path of spaces", [&] { manifest(chrome, "\"   \""); }, CopyGone{chrome / kManifest}},
      {"the first problem row decides though a later one works",
       [&] {
         // Edge's manifest is broken and Mozilla's works, but they are different browsers, so
         // neither hides the other.
         manifest(machine_edge, "{}");
         manifest(mozilla, alive);
       },
       CopyGone{machine_edge / kManifest}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    fs::remove_all(machine);
    c.arrange();
    EXPECT_EQ(registration(host_holders(home, machine)), c.verdict);
  }
}

// A small desktop made of a user and a system data folder and a PATH with a single folder, so the
// machine's own browsers cannot be found. dir must stay the first member: members are initialised
// in order of declaration, and the variables after it are built from its path.
struct Desktop {
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", (dir / "user").c_str()};
  ScopedEnv system{"XDG_DATA_DIRS", (dir / "system").c_str()};
  ScopedEnv path{"PATH", (dir / "bin").c_str()};

  void program(const std::string& name) const {
    fs::create_directories(dir / "bin");
    jvr_test::write_file(dir / "bin" / name, "#!/bin/sh\n");
    ::chmod((dir / "bin" / name).c_str(), 0755);
  }
  // "where" is "user" or "system", the two folders the variables above point to; "more" holds the
  // Categories or MimeType line that tells whether the entry browses the web.
  void entry(const std::string& where, const std::string& id, const std::string& name,
             const std::string& exec, const std::string& more) const {
    fs::create_directories(dir / where / "applications");
    jvr_test::write_file(
        dir / where / "applications" / id,
        "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + more + "\n");
  }
};

// The user's entries come first. Firefox is listed under the name known for its program, not the
// entry's "Firefox ESR". The user's netsurf entry takes both the program netsurf and the name
// Chromium, which leaves the system's netsurf and both chromium entries as repeats.
TEST(InstalledBrowsers, EntriesThatBrowseTheWebInOrderWithoutRepeats) {
  Desktop d;
  // gimp is there too, so only its category can keep it out; "no-such-browser" is left out on
  // purpose, so that its entry leads to no program.
  for (const char* p : {"chromium", "firefox-esr", "netsurf", "gimp"})
    d.program(p);
  d.entry("system", "a-chromium.desktop", "Chromium web browser", "chromium %U",
          "Categories=Network;WebBrowser;");
  d.entry("system", "b-firefox-esr.desktop", "Firefox ESR", "/usr/bin/env firefox-esr %u",
          "Categories=Network;WebBrowser;");
  d.entry("system", "c-netsurf.desktop", "NetSurf", "netsurf %u",
          "MimeType=text/html;x-scheme-handler/https;");
  d.entry("system", "d-gimp.desktop", "GIMP", "gimp %U", "Categories=Graphics;");
  d.entry("system", "e-missing.desktop", "Gone", "no-such-browser %u", "Categories=WebBrowser;");
  // The same program again under another name, and another program under a known name.
  d.entry("system", "f-chromium-again.desktop", "Chromium again",
          "\"" + (d.dir / "bin/chromium").string() + "\" --incognito", "Categories=WebBrowser;");
  d.entry("user", "z-netsurf.desktop", "Chromium", "netsurf", "Categories=WebBrowser;");
  // The user's entry of the same id hides the system's.
  d.entry("user", "b-firefox-esr.desktop", "Firefox ESR", "firefox-esr %u",
          "Categories=WebBrowser;");

  const auto found = installed_browsers();
  const std::vector<Installed> wanted = {
      {"Mozilla Firefox", d.dir / "bin/firefox-esr"},
      {"Chromium", d.dir / "bin/netsurf"},
  };
  EXPECT_EQ(found, wanted);
}

TEST(InstalledBrowsers, NoneFoundIsAnEmptyList) {
  // Nothing is created below the folder, so the data and program folders the variables name do not
  // exist; that must give an empty list and not an error.
  Desktop d;
  EXPECT_TRUE(installed_browsers().empty());
}

// A program called plain "chrome" is told apart by its folder: Google Chrome below google/chrome,
// Chromium below chromium, and no name elsewhere. netsurf has no known name either, which is why
// the list above shows it under its entry's name.
TEST(BrowsersWindowsNamed, LinuxProgramNames) {
  struct Case {
    const char* path;
    std::optional<std::string> name;
  } cases[] = {
      {"/usr/bin/chromium", "Chromium"},
      {"/usr/bin/firefox-esr", "Mozilla Firefox"},
      {"/opt/google/chrome/chrome", "Google Chrome"},
      {"/usr/lib/chromium/chrome", "Chromium"},
      {"/usr/bin/google-chrome-stable", "Google Chrome"},
      {"/usr/bin/librewolf", "LibreWolf"},
      {"/opt/other/chrome", std::nullopt},
      {"/usr/bin/netsurf", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(windows_named(c.path), c.name);
  }
}

}  // namespace
