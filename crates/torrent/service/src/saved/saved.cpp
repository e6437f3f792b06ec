/*
 * Goes through session.json and drops the torrents whose hash or kept .torrent does not hold up,
 * then strips refused trackers from the rest. The hash is tested first, because it then names
 * files in the folder. The .torrent files are deleted or rewritten on the way, while session.json
 * is replaced once at the end, and only if its content changed. Failures are not reported to the
 * caller.
 */
#include "jvr_torrent/saved.hpp"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "files/whole_file.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/trackers.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/hex.hpp"

namespace jvr_torrent {

namespace {

constexpr const char* kSessionFile = "session.json";
constexpr const char* kSessionTemp = "session.json.jvr-tmp";

// A v1 or a v2 hash: only such a text may name files in the folder.
bool hash_text(std::string_view text) {
  if (text.size() != 40 && text.size() != 64) return false;
  // Hexadecimal digits include no "/" or ".", so the text joined with ".torrent" stays a plain
  // name inside the folder.
  return std::ranges::all_of(text, [](char c) { return kiln_text::hex_value(c) >= 0; });
}

std::span<const std::uint8_t> byte_span(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Whether the saved torrent stays; its .torrent is rewritten without refused trackers.
bool keep_torrent(const std::filesystem::path& folder, const std::string& hash, bool no_udp) {
  const auto torrent_path = folder / (hash + ".torrent");
  const auto bytes = files::whole_file(torrent_path, files::kTorrentBound);
  // Without a usable .torrent, its resume record goes as well. Errors are ignored, as either file
  // may already be missing.
  if (!bytes || !check_bytes(byte_span(*bytes))) {
    std::error_code ignored;
    std::filesystem::remove(torrent_path, ignored);
    std::filesystem::remove(folder / (hash + ".bitv"), ignored);
    return false;
  }
  if (const auto filtered = trackers::filter_torrent(byte_span(*bytes), no_udp)) {
    const std::string_view rewritten(reinterpret_cast<const char*>(filtered->data()),
                                     filtered->size());
    // Written only when the filter changed something. The torrent stays even if this write fails.
    if (rewritten != *bytes) files::write_whole(torrent_path, rewritten);
  }
  return true;
}

// Removes the refused trackers of a saved torrent; whether any went.
bool clean_trackers(kiln_json::Value& torrent, bool no_udp) {
  const auto it = torrent.find("trackers");
  if (it == torrent.end() || !it->is_array()) return false;
  kiln_json::Value kept = kiln_json::Value::array();
  for (const auto& tracker : *it) {
    // Entries that are no strings go the same way as refused trackers.
    if (tracker.is_string() && trackers::allowed(tracker.get<std::string>(), no_udp)) {
      kept.push_back(tracker);
    }
  }
  // Must be compared before the move below puts the kept list in place of the old one. Three
  // trackers with one refused give 2 against 3: true.
  const bool removed = kept.size() != it->size();
  *it = std::move(kept);
  return removed;
}

}  // namespace

void prepare_saved(const std::filesystem::path& folder, bool no_udp) {
  const auto text = files::whole_file(folder / kSessionFile, files::kSessionBound);
  if (!text) return;
  auto doc = kiln_json::parse(*text);
  // A document that cannot be read, or has another shape, is left on disk untouched.
  if (!doc || !doc->is_object()) return;
  const auto torrents = doc->find("torrents");
  if (torrents == doc->end() || !torrents->is_object()) return;

  bool changed = false;
  std::vector<std::string> dropped;
  // The members come in ascending order of their names.
  for (auto& [name, torrent] : torrents->items()) {
    const auto hash_member = torrent.is_object() ? torrent.find("info_hash") : torrent.end();
    if (!torrent.is_object() || hash_member == torrent.end() || !hash_member->is_string() ||
        !hash_text(hash_member->get<std::string>())) {
      // Only noted here: erasing a member now would invalidate the iterator the loop runs on.
      dropped.push_back(name);
      continue;
    }
    // The files are looked up by the lower-case hash, whatever case session.json has.
    const std::string hash = kiln_text::ascii_lower(hash_member->get<std::string>());
    if (!keep_torrent(folder, hash, no_udp)) {
      dropped.push_back(name);
      continue;
    }
    if (clean_trackers(torrent, no_udp)) changed = true;
  }
  for (const auto& name : dropped)
    torrents->erase(name);
  if (!changed && dropped.empty()) return;

  const std::string written = doc->dump(-1, ' ', false, kiln_json::Value::error_handler_t::replace);
  const auto temp = folder / kSessionTemp;
  std::error_code ignored;
  // Reads the copy back under the same bound before it may replace session.json. A short write, or
  // a text longer than `kSessionBound`, thus leaves the former file in place.
  if (!files::write_whole(temp, written) ||
      files::whole_file(temp, files::kSessionBound) != written) {
    std::filesystem::remove(temp, ignored);
    return;
  }
  std::filesystem::rename(temp, folder / kSessionFile, ignored);
}

}  // namespace jvr_torrent
