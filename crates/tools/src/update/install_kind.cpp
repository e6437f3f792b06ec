// How this copy was installed, and the release files that suit each way.
#include <array>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "hooks.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_platform/makers_site.hpp"
#include "jvr_platform/process.hpp"
#include "jvr_tools/update.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/utf8.hpp"
#include "run/output.hpp"

#ifndef JVR_INSTALL_KIND
// A build that names no kind counts as built from source. The word has to be one of kKindWords, or
// Install::find falls back to Source as well.
#define JVR_INSTALL_KIND "source"
#endif

namespace jvr_tools::update {
namespace {

using Kind = Install::Kind;

// The dpkg package name that find_from takes for the program's own .deb. Any other owner means
// another package manager.
constexpr std::string_view kPackage = "skerrydownloadmanager";
constexpr std::string_view kTemplatePrefix = "SkerryDownloadManager-";
constexpr auto kDpkgFor = std::chrono::seconds(5);

// The words understood from both the build setting and the test hook. The array size must grow
// with the list: too small does not compile, and too large leaves an entry with an empty word that
// kind_named would match.
constexpr std::array<std::pair<std::string_view, Kind>, 10> kKindWords = {{
    {"setup", Kind::Setup},
    {"portable", Kind::Portable},
    {"zip", Kind::PlainZip},
    {"dmg", Kind::Dmg},
    {"appimage", Kind::AppImage},
    {"deb", Kind::Deb},
    {"rpm", Kind::Rpm},
    {"targz", Kind::TarGz},
    {"package-manager", Kind::PackageManager},
    {"source", Kind::Source},
}};

// A variable that is set but empty counts as unset.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Matches these spellings only, with the IPv6 address both bare and in the brackets it has inside
// a URL.
bool loopback(std::string_view host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

// The package that installed the file, as dpkg tells it; none when dpkg knows no such file.
std::optional<std::string> dpkg_package(const std::filesystem::path& program) {
  // The full path keeps PATH from choosing the program. Where the file does not exist, the answer
  // is simply none.
  const std::filesystem::path dpkg = "/usr/bin/dpkg-query";
  std::error_code ec;
  if (!std::filesystem::exists(dpkg, ec)) return std::nullopt;
  const auto out = run_for_output(dpkg, {"-S", program.string()}, kDpkgFor);
  if (!out) return std::nullopt;
  // "package[:arch][, other]: /path"
  const auto colon = out->find(": ");
  if (colon == std::string::npos) return std::nullopt;
  // Cuts at the first colon or comma, so "foo:amd64: /usr/bin/foo" and "foo, bar: /usr/bin/foo"
  // both give "foo".
  std::string name = out->substr(0, out->find_first_of(":,"));
  return std::string(kiln_text::trim_ascii(name));
}

// Version "2.1" with "setup" and ".exe" gives "SkerryDownloadManager-2.1-setup.exe".
std::string file_name(std::string_view version, std::string_view part, std::string_view ext) {
  std::string name(kTemplatePrefix);
  name.append(version).append("-").append(part).append(ext);
  return name;
}

}  // namespace

std::optional<Kind> kind_named(std::string_view word) {
  for (const auto& [name, kind] : kKindWords)
    if (name == word) return kind;
  return std::nullopt;
}

// Weighs the evidence in a fixed order: the test word, a running AppImage, the dpkg owner, then
// the word built in. An unknown test word is ignored and the next evidence decides.
Kind find_from(const FindInputs& inputs) {
  if (inputs.test_kind) {
    if (auto kind = kind_named(*inputs.test_kind)) return *kind;
  }
  // APPIMAGE alone proves nothing, because a program started from some other AppImage inherits it.
  // The running program must be the image itself or lie below APPDIR. The added "/" keeps
  // "/tmp/app2" from passing as below "/tmp/app".
  if (inputs.appimage && inputs.program) {
    std::error_code ec;
    const std::filesystem::path image(*inputs.appimage);
    // The AppImage's program runs from inside the mounted image, below APPDIR.
    const bool named = std::filesystem::equivalent(image, *inputs.program, ec) ||
                       (inputs.appdir && !inputs.appdir->empty() &&
                        inputs.program->string().starts_with(*inputs.appdir + "/"));
    if (named && std::filesystem::is_regular_file(image, ec)) return Kind::AppImage;
  }
  if (inputs.package) return *inputs.package == kPackage ? Kind::Deb : Kind::PackageManager;
  return inputs.built;
}

// Works the answer out once, on the first call, and returns copies of it afterwards. Later changes
// to the environment have no effect.
Install Install::find() {
  static const Install found = [] {
    FindInputs inputs;
    inputs.test_kind = hooks::install_kind();
    inputs.program = jvr_platform::current_exe();
    inputs.appimage = env_text("APPIMAGE");
    inputs.appdir = env_text("APPDIR");
    // With a test word set, dpkg is not run, even if that word turns out to be unknown.
    if (inputs.program && !inputs.test_kind) inputs.package = dpkg_package(*inputs.program);
    inputs.built = kind_named(JVR_INSTALL_KIND).value_or(Kind::Source);
    return Install{find_from(inputs)};
  }();
  return found;
}

// The switch has no default, so a compiler can warn when a new kind lacks its text. Source leaves
// the switch and gets the text after it.
std::string_view Install::description(Kind kind) {
  switch (kind) {
    case Kind::Setup:
      return "The installer (setup.exe)";
    case Kind::Portable:
      return "The portable zip";
    case Kind::PlainZip:
      return "The plain zip";
    case Kind::Dmg:
      return "The .dmg";
    case Kind::AppImage:
      return "The AppImage";
    case Kind::Deb:
      return "The .deb";
    case Kind::Rpm:
      return "The .rpm";
    case Kind::TarGz:
      return "The .tar.gz";
    case Kind::PackageManager:
      return "Another package manager";
    case Kind::Source:
      break;
  }
  return "Built from source";
}

// Gives the file names to look for, where architecture 0 is x64, 1 is arm64 and 2 is x86. Where
// there are two names, the plain one comes before the experimental one. An empty list means that
// no release file suits this copy.
std::vector<std::string> Install::assets_on(Kind kind, int architecture, std::string_view version) {
  constexpr std::array<std::string_view, 3> kZipParts = {"x64", "arm64", "x86"};
  // Only 1 and 2 add a suffix: "setup" becomes "setup-arm64" or "setup-x86". Any other number
  // keeps the plain word.
  const auto suffixed = [&](std::string_view word) -> std::string {
    if (architecture == 1) return std::string(word) + "-arm64";
    if (architecture == 2) return std::string(word) + "-x86";
    return std::string(word);
  };
  switch (kind) {
    case Kind::Setup:
      return {file_name(version, suffixed("setup"), ".exe")};
    case Kind::Portable:
      return {file_name(version, suffixed("portable"), ".zip")};
    case Kind::PlainZip:
      // Must come before the lookup, since the number indexes an array of three.
      if (architecture < 0 || architecture > 2) return {};
      return {file_name(version, kZipParts[static_cast<std::size_t>(architecture)], ".zip")};
    case Kind::Dmg: {
      if (architecture != 0 && architecture != 1) return {};
      const std::string part = architecture == 0 ? "macos-x86_64" : "macos-arm64";
      return {file_name(version, part, ".dmg"), file_name(version, part + "-experimental", ".dmg")};
    }
    case Kind::AppImage:
    case Kind::Deb:
    case Kind::Rpm:
    case Kind::TarGz: {
      const std::string_view ext = kind == Kind::AppImage ? ".AppImage"
                                   : kind == Kind::Deb    ? ".deb"
                                   : kind == Kind::Rpm    ? ".rpm"
                                                          : ".tar.gz";
      // On Linux only x86_64 has an experimental name as well; arm64 has one name and x86 has
      // none.
      if (architecture == 0)
        return {file_name(version, "linux-x86_64", ext),
                file_name(version, "linux-x86_64-experimental", ext)};
      if (architecture == 1) return {file_name(version, "linux-arm64", ext)};
      return {};
    }
    case Kind::PackageManager:
    case Kind::Source:
      break;
  }
  return {};
}

// A feed given by the test hook wins and is marked by the last field. If its address has no
// readable host, the maker's host is used. With neither a hook nor a site all fields stay at their
// defaults.
FeedSource feed_source() {
  const std::string host = jvr_platform::makers_host().value_or("");
  if (auto given = hooks::update_feed(); given && kiln_text::valid_utf8(*given)) {
    const auto parsed = jvr_engine::url::Url::parse(*given);
    const bool has_host = parsed && !parsed->host_name().empty();
    return {*given, has_host ? std::string(parsed->host_name()) : host, true};
  }
  if (const auto site = jvr_platform::makers_site()) return {*site + "/update.json", host, false};
  return {};
}

// Plain http passes only when test hooks are built in and the host is this machine, so a local
// test server works while other builds need https.
bool safe_scheme(std::string_view scheme, std::string_view host) {
  if (scheme == "https") return true;
  return scheme == "http" && test_hooks_built() && loopback(host);
}

}  // namespace jvr_tools::update
