/*
 * Writes, removes and repairs the manifest files through which browsers find this program. Places
 * maps a table entry to a folder, either under the user's home or under the machine base, and
 * gives no manifest path for a browser whose root folder is absent. Registration writes a manifest
 * for each browser found, and repair works only on browsers found for the user. Removal builds its
 * paths itself, so it also reaches manifests of browsers that are gone.
 */
#include "skerrydownloadmanager_nmhost/registration.hpp"

#include <system_error>

#include <nlohmann/json.hpp>

#include "jvr_browser/browser_holder.hpp"
#include "jvr_browser/browsers.hpp"
#include "jvr_browser/extension.hpp"
#include "jvr_platform/data_dir.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_os/regular_file.hpp"
#include "skerrydownloadmanager_nmhost/services.hpp"

namespace skerrydownloadmanager_nmhost {
namespace {

namespace fs = std::filesystem;
using jvr_browser::browsers::Holder;

constexpr std::string_view kPackagedFile = "skerrydownloadmanager-extension.crx";

fs::path file_name() {
  return std::string(kHostName) + ".json";
}

bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Looks at the entry itself without following a link, so a dangling link counts as present. An
// entry that cannot be examined counts as absent.
bool present(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// The two families name their permitted callers differently: Firefox lists extension ids, Chromium
// browsers list origins that end in a slash. The origins are built from the same ids and in the
// same form that the host compares with its first argument.
nlohmann::json manifest_object(const fs::path& program, bool firefox) {
  nlohmann::json o = nlohmann::json::object();
  if (firefox) {
    o["allowed_extensions"] =
        nlohmann::json::array({std::string(jvr_browser::extension::kFirefoxId)});
  } else {
    nlohmann::json origins = nlohmann::json::array();
    for (const std::string& id : jvr_browser::extension::chromium_ids())
      origins.push_back("chrome-extension://" + id + "/");
    o["allowed_origins"] = origins;
  }
  o["description"] = "Skerry Download Manager";
  o["name"] = std::string(kHostName);
  o[jvr_browser::browsers::kManifestProgram] = program.string();
  o["type"] = "stdio";
  return o;
}

std::optional<std::string> read_text(const fs::path& p) {
  // A manifest is a few lines; a FIFO or a device in its place is refused, not waited on.
  auto text = kiln_os::read_regular(p, kiln_os::bound::kRecord);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// The registration the file holds, none when there is no file.
std::optional<Holder> check(const std::optional<fs::path>& file) {
  if (!file || !present(*file)) return std::nullopt;
  // Examined only when something is there, so none means no registration, while a broken one still
  // yields a Holder that is not alive.
  return Holder::of(*file);
}

// Puts a backslash before quotes and backslashes, so the end of the path stays clear: a"b becomes
// "a\"b".
std::string quoted(const fs::path& p) {
  std::string out = "\"";
  for (char c : p.string()) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string joined(const std::vector<std::string>& paths) {
  // The text fills the brackets of the register_hosts summary when one of the two families has no
  // browser.
  if (paths.empty()) return "no such browser installed";
  std::string out;
  for (const std::string& p : paths) {
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

}  // namespace

std::optional<fs::path> Places::installed_root(const BrowserHosts& b) const {
  fs::path root;
  if (machine) {
    if (b.machine_root.empty()) return std::nullopt;
    // relative_path drops the leading slash. Joining an absolute path would discard the base: with
    // base /tmp/t, /etc/a must become /tmp/t/etc/a, not /etc/a.
    root = machine_base / fs::path(b.machine_root).relative_path();
  } else {
    root = home / b.user_root;
  }
  // The root folder is the sign that the browser is installed; without it no manifest is wanted.
  if (!is_folder(root)) return std::nullopt;
  return root;
}

std::optional<fs::path> Places::manifest_of(const BrowserHosts& b) const {
  if (!installed_root(b)) return std::nullopt;
  // The hosts folder itself need not exist yet, as own_manifest creates it.
  fs::path hosts =
      machine ? machine_base / fs::path(b.machine_hosts).relative_path() : home / b.user_hosts;
  return hosts / file_name();
}

std::string manifest_text(const fs::path& program, bool firefox) {
  return manifest_object(program, firefox).dump(2);
}

std::expected<void, std::string> own_manifest(const fs::path& file, const fs::path& program,
                                              bool firefox) {
  nlohmann::json wanted = manifest_object(program, firefox);
  if (auto text = read_text(file)) {
    auto held = kiln_json::parse(*text);
    // Compared as parsed values, so different spacing or key order does not cause a rewrite. A
    // file that is unreadable, not JSON or different in any value falls through and is replaced.
    if (held && held->is_object() && *held == wanted) return {};
  }
  std::error_code ec;
  // The result is not looked at here: without the folder the write below fails, and that error
  // names the file.
  fs::create_directories(file.parent_path(), ec);
  if (auto w = kiln_atomic::atomic_write(file, wanted.dump(2)); !w) {
    return std::unexpected(file.string() + ": " + w.error().message);
  }
  return {};
}

std::optional<std::string> portable_refused() {
  if (!jvr_platform::portable_dir()) return std::nullopt;
  return "portable mode: browser integration is not registered (nothing is written outside its "
         "folder); install Skerry Download Manager to use it";
}

std::optional<std::string> temporary_refused(const fs::path& program) {
  if (!jvr_browser::browsers::in_temporary_folder(program)) return std::nullopt;
  // Falls back to the program path itself, so the message still names something when there is no
  // parent folder.
  fs::path folder = program.has_parent_path() ? program.parent_path() : program;
  return folder.string() +
         " is a temporary folder, deleted once it quits (an archive run without extracting it "
         "first): browser integration is not registered. Extract Skerry Download Manager to a "
         "folder of its own and run it from there";
}

std::expected<Lines, std::string> register_hosts(const Places& places, const fs::path& program) {
  std::vector<std::string> chromium;
  std::vector<std::string> firefox;
  for (const BrowserHosts& b : kBrowsers) {
    auto file = places.manifest_of(b);
    if (!file) continue;
    // The first failure ends the run; manifests already written for earlier browsers stay.
    if (auto r = own_manifest(*file, program, b.firefox); !r) return std::unexpected(r.error());
    (b.firefox ? firefox : chromium).push_back(file->string());
  }
  // One family alone is enough. Only when neither has a browser is this an error, as nothing was
  // registered.
  if (chromium.empty() && firefox.empty()) {
    return std::unexpected(
        "found no browser to register with (no profile folder of " +
        std::string(kBrowsers[0].name) +
        ", Chromium, Edge, Brave, Vivaldi "
        "or Firefox under " +
        (places.machine ? std::string("/etc and /usr/lib") : places.home.string()) + ")");
  }
  Lines lines;
  // A packaged extension beside the program is not announced to the browsers here: Linux
  // browsers take external extensions only from folders of the system.
  std::error_code ec;
  // Only the presence of the file matters here: it decides whether the hint is added, and the
  // registration stands either way.
  if (!fs::is_regular_file(program.parent_path() / kPackagedFile, ec)) {
    lines.push_back("no " + std::string(kPackagedFile) +
                    " beside the program: the browser extension has to be loaded by hand");
  }
  lines.push_back("registered " + std::string(kHostName) +
                  " for Chrome, Edge, Brave, Helium and the other Chromium browsers (" +
                  joined(chromium) + "), and for Firefox, Zen and its other forks (" +
                  joined(firefox) + ")");
  return lines;
}

std::expected<Lines, std::string> unregister_hosts(const Places& places) {
  for (const BrowserHosts& b : kBrowsers) {
    fs::path hosts = places.machine
                         ? places.machine_base / fs::path(b.machine_hosts).relative_path()
                         : places.home / b.user_hosts;
    // A browser with no machine-wide folder is skipped, or the path would be the file name
    // directly under the base.
    if (places.machine && b.machine_hosts.empty()) continue;
    std::error_code ec;
    fs::remove(hosts / file_name(), ec);
  }
  return Lines{"unregistered " + std::string(kHostName)};
}

// Decides per browser from two states. A live user manifest is left alone. A broken one is removed
// if the computer's works, otherwise rewritten. With no user manifest, one is written only if the
// computer's is broken; if neither exists, nothing happens, so repair never registers a browser
// anew.
std::expected<Lines, std::string> repair_hosts(const Places& user, const Places& machine,
                                               const fs::path& program) {
  Lines lines;
  for (const BrowserHosts& b : kBrowsers) {
    auto file = user.manifest_of(b);
    if (!file) continue;  // not installed for this user
    auto mine = check(file);
    auto computer = check(machine.manifest_of(b));
    bool broken = mine && !mine->alive();
    bool computer_broken = computer && !computer->alive();
    if (mine && mine->alive()) continue;
    if (broken && computer && computer->alive()) {
      std::error_code ec;
      // remove also returns false when the file is already gone, which is fine; only a set error
      // code is a failure.
      if (!fs::remove(*file, ec) && ec)
        return std::unexpected(file->string() + ": " + ec.message());
      lines.push_back(file->string() + ": " + debug_form(mine) +
                      ", removed (the computer's works)");
      continue;
    }
    if (broken || (!mine && computer_broken)) {
      if (auto r = own_manifest(*file, program, b.firefox); !r) return std::unexpected(r.error());
      // The state in this line was read before the write, so it shows what was wrong, or None when
      // only the computer's manifest was broken.
      lines.push_back(file->string() + ": " + debug_form(mine) + ", now " + file->string());
    }
  }
  if (lines.empty()) lines.push_back(std::string(kHostName) + ": nothing to repair");
  return lines;
}

// Gives None, or the variant around the quoted path, such as Some(ProgramGone("/opt/x")).
std::string debug_form(const std::optional<Holder>& state) {
  if (!state) return "None";
  std::string variant = std::visit(
      [](const auto& s) -> std::string {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, jvr_browser::browsers::Alive>) return "Alive";
        if constexpr (std::is_same_v<T, jvr_browser::browsers::ManifestGone>) return "ManifestGone";
        return "ProgramGone";
      },
      state->state());
  return "Some(" + variant + "(" + quoted(state->path()) + "))";
}

}  // namespace skerrydownloadmanager_nmhost
