/*
 * Decides where torrent state lives on disk, stores .torrent files there by hash, and turns a
 * network route into the address a torrent session binds to. Saving goes through the same path
 * function as looking a file up, so both agree on the name. Failures come back as sentences for
 * the user or system messages.
 */
#include "skerrydownloadmanager/torrents/files.hpp"

#include <fstream>
#include <system_error>

#include "jvr_platform/data_dir.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/torrents/torrent_spec.hpp"

namespace skerrydownloadmanager::torrents {

std::optional<std::filesystem::path> state_dir() {
  const auto data = jvr_platform::data_dir();
  if (!data) return std::nullopt;
  return *data / "torrents";
}

std::optional<std::filesystem::path> torrent_file(std::string_view hash) {
  // The hash becomes part of a file name, so it is checked before any path is built from it.
  if (!names_files(hash)) return std::nullopt;
  const auto folder = state_dir();
  if (!folder) return std::nullopt;
  return *folder / "files" / (std::string(hash) + ".torrent");
}

std::expected<void, std::string> save_torrent(std::string_view hash,
                                              std::span<const std::uint8_t> bytes) {
  const auto path = torrent_file(hash);
  if (!path) {
    // An empty path has two causes; asking for the folder again tells which one to report.
    if (!state_dir()) return std::unexpected(std::string(i18n::t("no data folder")));
    return std::unexpected(std::string(i18n::t("this torrent is not in the list")));
  }
  std::error_code error;
  std::filesystem::create_directories(path->parent_path(), error);
  if (error) return std::unexpected(error.message());
  auto temp = *path;
  // Only the last extension is replaced, so "<hash>.torrent" becomes "<hash>.torrent.tmp" in the
  // same folder.
  temp.replace_extension("torrent.tmp");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show only here; the stream is therefore
    // tested afterwards. It keeps no cause, hence the general I/O message.
    out.close();
    if (!out) return std::unexpected(std::generic_category().message(EIO));
  }
  // The finished file takes the final name in one step, so a failed write leaves an earlier copy
  // untouched.
  std::filesystem::rename(temp, *path, error);
  if (error) return std::unexpected(error.message());
  return {};
}

std::expected<std::optional<jvr_torrent::Bind>, std::string> route_bind(
    const jvr_engine::net::Route& route) {
  using Route = jvr_engine::net::Route;
  const auto missing = [](std::string_view adapter) {
    return std::unexpected(kiln_i18n::fill(
        i18n::t("the network adapter {adapter} is not connected"), {{"adapter", adapter}}));
  };
  if (route.is_any()) return std::optional<jvr_torrent::Bind>();
  if (const auto* gone = route.get_if<Route::Unavailable>()) return missing(gone->text);
  // The two returns above leave only a bound route, which this dereference relies on.
  const auto& binding = *route.get_if<Route::Bound>()->binding;
  // IPv4 wins when the adapter has both; with neither address it counts as not connected.
  if (binding.ipv4) return std::optional(jvr_torrent::Bind{binding.ipv4->to_string()});
  if (binding.ipv6) return std::optional(jvr_torrent::Bind{binding.ipv6->to_string()});
  return missing(binding.name);
}

}  // namespace skerrydownloadmanager::torrents
