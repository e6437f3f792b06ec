/*
 * Finds the manifest registered for each browser in kBrowsers, once under the user's home and once
 * machine-wide, and condenses the rows into a single Registration. holder_in separates no manifest
 * at all from one that exists, Holder::of judges the existing one, and registration only reads the
 * state it left.
 */
#include "jvr_browser/host_folders.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

namespace jvr_browser::browsers {
namespace {

namespace fs = std::filesystem;

// A registration is the manifest file itself; a dangling link still counts as one, broken.
std::optional<Holder> holder_in(const fs::path& folder) {
  const fs::path manifest = folder / (std::string(kHostName) + ".json");
  std::error_code ec;
  if (fs::symlink_status(manifest, ec).type() == fs::file_type::not_found || ec)
    return std::nullopt;
  return Holder::of(manifest);
}

}  // namespace

std::vector<HostRow> host_holders(const fs::path& home, const fs::path& machine_base) {
  std::vector<HostRow> rows;
  for (const BrowserHosts& b : kBrowsers) {
    HostRow row;
    row.user = holder_in(home / b.user_hosts);
    if (!b.machine_hosts.empty()) {
      const fs::path system(b.machine_hosts);
      // Joining an absolute path with / would discard machine_base, so the root is stripped first:
      // base /t with /etc/x gives /t/etc/x.
      row.machine =
          holder_in(machine_base.empty() ? system : machine_base / system.relative_path());
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<HostRow> host_holders() {
  const char* home = std::getenv("HOME");
  return host_holders(home ? fs::path(home) : fs::path("/"));
}

Registration registration(const std::vector<HostRow>& rows) {
  bool any = false;
  for (const HostRow& row : rows) {
    const auto& holder = row.effective();
    if (!holder) continue;
    // The first broken row in kBrowsers order decides the result, even when other rows work.
    if (const auto* gone = std::get_if<ManifestGone>(&holder->state()))
      return CopyGone{gone->manifest};
    if (const auto* gone = std::get_if<ProgramGone>(&holder->state()))
      return HostMissing{gone->program};
    any = true;
  }
  if (any) return Working{};
  return Nothing{};
}

}  // namespace jvr_browser::browsers
