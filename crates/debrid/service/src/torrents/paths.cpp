/*
 * Turns the file paths a service reports for a torrent into relative local paths and builds the
 * download request for one. relative_of first cuts the reported path down to the part worth
 * keeping, and safe_path then cleans it piece by piece or refuses it whole. request takes the path
 * that results, or an empty one when the name is not known yet. Nothing here touches the disk or
 * keeps state.
 */
#include "jvr_debrid/torrent_answers.hpp"
#include "jvr_engine/naming/sanitize.hpp"

namespace jvr_debrid::torrents {
namespace {

constexpr std::string_view kSpace = " \t\r\n\f\v";
constexpr std::string_view kSeparators = "/\\";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// One cleaned piece that reads as a plain name and nothing else.
bool plain_name(const std::string& piece) {
  if (piece.empty() || piece == "." || piece == "..") return false;
  if (piece.find_first_of(kSeparators) != std::string::npos) return false;
  // Catches what the separator check can't see, such as a Windows drive prefix like "C:".
  const std::filesystem::path p(piece);
  return !p.has_root_path() && p.filename() == p;
}

}  // namespace

// Both slash kinds split the text on every platform. Empty and "." pieces are dropped, so
// "/a//./b" gives a/b, while ".." refuses the whole text instead of being resolved.
std::optional<std::filesystem::path> safe_path(std::string_view text) {
  std::filesystem::path out;
  std::size_t start = 0;
  // Start may equal the size after a trailing separator: "a/" makes one more pass with an empty
  // piece, and end + 1 then ends the loop.
  while (start <= text.size()) {
    const auto end = std::min(text.find_first_of(kSeparators, start), text.size());
    const std::string_view piece = trim(text.substr(start, end - start));
    start = end + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") return std::nullopt;
    const std::string clean = jvr_engine::naming::sanitize(piece);
    // Checked after sanitizing, because the cleaned name is what reaches the disk.
    if (!plain_name(clean)) return std::nullopt;
    out /= clean;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::string relative_of(std::string_view path, std::string_view torrent_name, bool single) {
  const auto first = path.find_first_not_of(kSeparators);
  path = first == std::string_view::npos ? std::string_view() : path.substr(first);
  const auto sep = path.find_first_of(kSeparators);
  if (single) {
    const auto last = path.find_last_of(kSeparators);
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
  }
  // Only a whole first folder is dropped: with torrent "Show", "Show/S1/a.mkv" becomes "S1/a.mkv",
  // but a lone "Show" stays.
  if (sep != std::string_view::npos && trim(path.substr(0, sep)) == trim(torrent_name)) {
    return std::string(path.substr(sep + 1));
  }
  return std::string(path);
}

jvr_engine::download::Request request(jvr_engine::url::Url url, const std::filesystem::path& file,
                                      const std::filesystem::path& folder) {
  jvr_engine::download::Request out;
  out.url = std::move(url);
  if (file.empty()) {
    out.dest = folder;
  } else {
    out.dest = file;
    out.names_file = true;
  }
  return out;
}

}  // namespace jvr_debrid::torrents
