/*
 * Keeps each .torrent under its hash in the data folder and derives from torrents what the rest of
 * the program needs: a row's magnet address, the download's destination and the address the
 * session binds to. torrent_file is the one place that forms the kept file's path; save_torrent
 * writes there and magnet_of reads it back to make a link. It also judges whether a web address
 * leads to a .torrent.
 */
#include "skerrydownloadmanager/torrents/files.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

#include "jvr_platform/data_dir.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/source.hpp"
#include "jvr_torrent/trackers.hpp"
#include "kiln_atomic/private_write.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/torrents/torrent_spec.hpp"

namespace skerrydownloadmanager::torrents {

std::optional<std::filesystem::path> state_dir() {
  const auto data = jvr_platform::data_dir();
  if (!data) return std::nullopt;
  return *data / "torrents";
}

std::optional<std::filesystem::path> torrent_file(std::string_view hash) {
  // The hash becomes part of a path, so it is checked before it is joined to the folder.
  if (!names_files(hash)) return std::nullopt;
  const auto folder = state_dir();
  if (!folder) return std::nullopt;
  return *folder / "files" / (std::string(hash) + ".torrent");
}

std::expected<void, std::string> save_torrent(std::string_view hash,
                                              std::span<const std::uint8_t> bytes) {
  const auto path = torrent_file(hash);
  // torrent_file gives none for two reasons; asking for the folder again tells which sentence
  // fits.
  if (!path) {
    if (!state_dir()) return std::unexpected(std::string(i18n::t("no data folder")));
    return std::unexpected(std::string(i18n::t("this torrent is not in the list")));
  }
  std::error_code error;
  std::filesystem::create_directories(path->parent_path(), error);
  if (error) return std::unexpected(error.message());
  // The kept .torrent tells what the user downloads: the owner's alone.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto written = kiln_atomic::private_write(*path, text); !written) {
    return std::unexpected(written.error().message);
  }
  return {};
}

namespace {

// A query value in the form encoding: a space becomes "+".
std::string form_value(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // A char of a UTF-8 name can be negative, for which isalnum is undefined and the shift below
    // would give a wrong index.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      // The high half comes first: a slash, 0x2F, becomes %2F.
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

}  // namespace

// The name and the trackers are encoded because an "&" or "=" inside them would otherwise split
// the link into wrong pieces.
std::string row_address(const jvr_torrent::Meta& meta) {
  std::string out = "magnet:?xt=urn:btih:" + meta.hash + "&dn=" + form_value(meta.name);
  for (const auto& tracker : jvr_torrent::trackers::listed(meta.bytes))
    out += "&tr=" + form_value(tracker);
  for (const auto& peer : meta.own_peers) {
    // An IPv4 peer as such links write it; an IPv6 one in brackets, encoded.
    if (peer.address.find(':') == std::string::npos) {
      out += "&x.pe=" + peer.address + ":" + std::to_string(peer.port);
    } else {
      // The address ::1 with port 6881 becomes %5B%3A%3A1%5D%3A6881; the brackets keep the port
      // apart from the address's own colons.
      out += "&x.pe=" + form_value("[" + peer.address + "]:" + std::to_string(peer.port));
    }
  }
  return out;
}

std::optional<std::string> magnet_of(std::string_view hash) {
  const auto path = torrent_file(hash);
  if (!path) return std::nullopt;
  const auto text = kiln_os::read_own(*path, jvr_torrent::kMaxKeptTorrent);
  if (!text) return std::nullopt;
  return jvr_torrent::magnet_link(std::vector<std::uint8_t>(text->begin(), text->end()));
}

bool is_torrent_url(const jvr_engine::url::Url& address, std::optional<std::string_view> name,
                    std::optional<std::string_view> content_type) {
  if (address.scheme() != "http" && address.scheme() != "https") return false;
  // The path or the suggested name is enough by itself; the content type is asked only when
  // neither ends in .torrent.
  if (kiln_text::ascii_lower(address.path()).ends_with(".torrent")) return true;
  if (name && kiln_text::ascii_lower(*name).ends_with(".torrent")) return true;
  if (!content_type) return false;
  // Parameters are cut off before the comparison, so "application/x-bittorrent; charset=binary"
  // matches. Without a semicolon find gives npos and substr keeps the whole text.
  const auto type = kiln_text::trim_ascii(content_type->substr(0, content_type->find(';')));
  return kiln_text::ascii_lower(type) == "application/x-bittorrent";
}

// Gives a file's path only when the torrent has a single real file and that file is chosen. One
// file chosen out of three still gives the folder, and so does an empty choice.
std::filesystem::path dest_for(const jvr_torrent::Meta& meta, const std::filesystem::path& save,
                               const std::optional<std::vector<std::uint64_t>>& chosen) {
  const auto folder = meta.folder_in(save);
  std::size_t real = 0;
  std::vector<const jvr_torrent::FileEntry*> selected;
  for (std::size_t index = 0; index < meta.files.size(); ++index) {
    const auto& file = meta.files[index];
    if (file.padding) continue;
    ++real;
    // The choice holds positions in the full list, padding included, so index is compared and not
    // the count of real files.
    if (!chosen || std::ranges::find(*chosen, index) != chosen->end()) selected.push_back(&file);
  }
  if (selected.size() == 1 && real == 1) return folder / selected.front()->path;
  return folder;
}

std::expected<std::optional<jvr_torrent::Bind>, std::string> route_bind(
    const jvr_engine::net::Route& route) {
  using Route = jvr_engine::net::Route;
  const auto missing = [](std::string_view adapter) {
    return std::unexpected(kiln_i18n::fill(
        i18n::t("the network adapter {adapter} is not connected"), {{"adapter", adapter}}));
  };
  // An empty optional is a success that means no binding; only a missing adapter is an error.
  if (route.is_any()) return std::optional<jvr_torrent::Bind>();
  if (const auto* gone = route.get_if<Route::Unavailable>()) return missing(gone->text);
  // Relies on the two checks above: the route left here has to be a Bound one.
  const auto& binding = *route.get_if<Route::Bound>()->binding;
  // IPv4 is preferred when the adapter has both kinds of address. One that has neither is reported
  // as not connected.
  if (binding.ipv4) return std::optional(jvr_torrent::Bind{binding.ipv4->to_string()});
  if (binding.ipv6) return std::optional(jvr_torrent::Bind{binding.ipv6->to_string()});
  return missing(binding.name);
}

}  // namespace skerrydownloadmanager::torrents
