/*
 * Turns the bytes of a .torrent or the text of a magnet link into ids, file lists, whole records
 * and magnet links. Bytes go through `parse_torrent`, which decodes and validates them. Where file
 * names matter, `check_bytes` runs first: it decodes the same bytes again and hands the names as
 * written to the names check. The raw readers at the top serve that check, while `entries_of`
 * forms the paths that callers see. Nothing is kept between calls.
 */
#include "jvr_torrent/metainfo.hpp"

#include <optional>

#include <libtorrent/bdecode.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/magnet_uri.hpp>

#include "jvr_torrent/names.hpp"
#include "jvr_torrent/renames.hpp"
#include "jvr_torrent/trackers.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/hex.hpp"
#include "metainfo/parsed.hpp"

namespace jvr_torrent {

namespace {

// Only a view: the bytes must outlive it, and also any `bdecode_node` decoded from it, since such
// nodes point into the buffer.
lt::span<const char> char_span(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), static_cast<std::ptrdiff_t>(bytes.size())};
}

// The UTF-8 form first, as libtorrent prefers it too.
std::string raw_text(const lt::bdecode_node& dict, const char* key) {
  // A present but empty UTF-8 form still wins; only a missing one, or one that is no string, falls
  // back to the plain key. With neither, the text is empty.
  const auto utf8 = dict.dict_find_string(std::string(key) + ".utf-8");
  if (utf8) return std::string(utf8.string_value());
  return std::string(dict.dict_find_string_value(key));
}

std::vector<std::string> raw_path(const lt::bdecode_node& file) {
  auto list = file.dict_find_list("path.utf-8");
  if (!list) list = file.dict_find_list("path");
  std::vector<std::string> parts;
  if (!list) return parts;
  for (int i = 0; i < list.list_size(); ++i) {
    // libtorrent reads a string's value only; a part of another kind names nothing.
    const auto part = list.list_at(i);
    if (part.type() != lt::bdecode_node::string_t) continue;
    parts.emplace_back(part.string_value());
  }
  return parts;
}

// In a v2 tree each key is one path part, and a file is a dictionary with an empty key in it. For
// a folder "a" holding "b.txt", the prefix grows to [a], then [a, b.txt], and the empty key below
// lists those two parts. `bdecode` limits the nesting, and so the depth of this recursion.
void walk_file_tree(const lt::bdecode_node& tree, std::vector<std::string>& prefix,
                    std::vector<names::Listed>& out) {
  for (int i = 0; i < tree.dict_size(); ++i) {
    const auto [name, child] = tree.dict_at(i);
    if (name.empty()) {
      out.push_back({prefix, false});
      continue;
    }
    if (child.type() != lt::bdecode_node::dict_t) continue;
    prefix.emplace_back(name);
    walk_file_tree(child, prefix, out);
    // Takes the part off again, so that the next sibling starts from the parent's prefix.
    prefix.pop_back();
  }
}

// The v1 list of files as the torrent writes their name parts; none without a list.
std::optional<std::vector<names::Listed>> raw_list(const lt::bdecode_node& info) {
  const auto files = info.dict_find_list("files");
  if (!files) return std::nullopt;
  std::vector<names::Listed> out;
  for (int i = 0; i < files.list_size(); ++i) {
    const auto file = files.list_at(i);
    if (file.type() != lt::bdecode_node::dict_t) continue;
    const auto attr = file.dict_find_string_value("attr");
    // A "p" anywhere among the attribute letters marks a pad file, so "hp" counts as well. A file
    // without a usable path is still listed, with no parts.
    out.push_back({raw_path(file), attr.find('p') != std::string_view::npos});
  }
  return out;
}

// The v2 tree of files; none without a tree.
std::optional<std::vector<names::Listed>> raw_tree(const lt::bdecode_node& info) {
  const auto tree = info.dict_find_dict("file tree");
  if (!tree) return std::nullopt;
  std::vector<names::Listed> out;
  // One file at the root is a single-file torrent: its name is the torrent's.
  if (tree.dict_size() == 1 && tree.dict_at(0).second.type() == lt::bdecode_node::dict_t &&
      tree.dict_at(0).second.dict_find_dict("")) {
    out.push_back({{raw_text(info, "name")}, false});
    return out;
  }
  std::vector<std::string> prefix;
  walk_file_tree(tree, prefix, out);
  return out;
}

// Every file list the torrent holds: a hybrid torrent names its files twice, and libtorrent
// could read either.
std::vector<std::vector<names::Listed>> raw_files(const lt::bdecode_node& info) {
  std::vector<std::vector<names::Listed>> lists;
  if (auto list = raw_list(info)) lists.push_back(std::move(*list));
  if (auto tree = raw_tree(info)) lists.push_back(std::move(*tree));
  // With neither a list nor a tree, the torrent is a single v1 file, whose one path part is the
  // torrent's name.
  if (lists.empty()) lists.push_back({{{raw_text(info, "name")}, false}});
  return lists;
}

// Form encoding, byte by byte: a space becomes "+", and a byte outside the plain set becomes "%"
// and its hexadecimal digits. "é b" in UTF-8 gives "%C3%A9+b".
void append_form(std::string& out, std::string_view text) {
  for (const char c : text) {
    // `char` may be signed; without the cast, bytes from 0x80 up could reach the hex step as
    // negative numbers.
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
        c == '-' || c == '.' || c == '_') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      kiln_text::append_hex(out, byte, kiln_text::HexCase::upper);
    }
  }
}

}  // namespace

std::string id_of(const lt::info_hash_t& hashes) {
  const lt::sha1_hash best = hashes.get_best();
  // The span looks into `best`, so the hash has to stay a named local until its 20 bytes have
  // become text.
  return kiln_text::hex_from_bytes(
      std::span(reinterpret_cast<const std::uint8_t*>(best.data()), best.size()));
}

std::expected<std::shared_ptr<const lt::torrent_info>, TorrentError> parse_torrent(
    std::span<const std::uint8_t> bytes) {
  lt::error_code error;
  const lt::bdecode_node root = lt::bdecode(char_span(bytes), error);
  // Bencoded text may be valid and still no dictionary, such as "i5e", so the root's type is
  // tested too.
  if (error || root.type() != lt::bdecode_node::dict_t) {
    return std::unexpected(TorrentError::NotATorrent{});
  }
  // This constructor reports through `error` instead of throwing. The result keeps its own copy of
  // the info section, so it may outlive `bytes`.
  auto info = std::make_shared<lt::torrent_info>(root, error);
  if (error) return std::unexpected(engine(error.message()));
  return info;
}

std::vector<FileEntry> entries_of(const lt::torrent_info& info) {
  // As the torrent names them: a session's torrent renames its folder and files on disk.
  const lt::file_storage& files = info.orig_files();
  // Torrents of several files have their name as first folder: with the name "Album",
  // "Album/cd1/a.flac" becomes "cd1/a.flac". A single file's path has no such start and stays
  // whole.
  const std::string folder = files.name() + "/";
  std::vector<FileEntry> out;
  for (const auto index : files.file_range()) {
    std::string path = files.file_path(index);
    if (path.empty()) break;
    if (path.starts_with(folder)) path.erase(0, folder.size());
    out.push_back({std::move(path), static_cast<std::uint64_t>(files.file_size(index)),
                   files.pad_file_at(index)});
  }
  return out;
}

std::expected<void, TorrentError> check_bytes(std::span<const std::uint8_t> bytes) {
  // Goes first, so that the raw walk below can count on a root dictionary with an info dictionary
  // in it.
  const auto parsed = parse_torrent(bytes);
  if (!parsed) return std::unexpected(parsed.error());
  lt::error_code error;
  // libtorrent cleans up the names it parses, so the names as written can only be had from the raw
  // dictionary. `error` needs no look here: the same bytes have just been decoded.
  const lt::bdecode_node root = lt::bdecode(char_span(bytes), error);
  for (const auto& files : raw_files(root.dict_find_dict("info"))) {
    // One refused list refuses the torrent: both lists of a hybrid must pass.
    if (auto checked = names::check_for(files); !checked) return checked;
  }
  return {};
}

std::expected<std::vector<FileEntry>, TorrentError> files_from_bytes(
    std::span<const std::uint8_t> bytes, const rename_plugin::RenameMap& renames) {
  if (auto checked = check_bytes(bytes); !checked) return std::unexpected(checked.error());
  const auto parsed = parse_torrent(bytes);
  if (!parsed) return std::unexpected(parsed.error());
  auto files = entries_of(**parsed);
  // Uses the remembered renames in memory only; no file is read for it.
  renames.apply_from_memory(id_of((*parsed)->info_hashes()), files);
  return files;
}

std::optional<std::string> magnet_link(std::span<const std::uint8_t> bytes) {
  const auto parsed = parse_torrent(bytes);
  if (!parsed) return std::nullopt;
  std::string link = "magnet:?xt=urn:btih:" + id_of((*parsed)->info_hashes());
  if (const std::string& name = (*parsed)->name(); !name.empty()) {
    link += "&dn=";
    append_form(link, name);
  }
  for (const auto& tracker : trackers::listed(bytes)) {
    link += "&tr=";
    append_form(link, tracker);
  }
  return link;
}

// Only parses; names that `check_bytes` would refuse do not keep a torrent from having a hash.
std::optional<std::string> hash_of(std::span<const std::uint8_t> bytes) {
  const auto parsed = parse_torrent(bytes);
  if (!parsed) return std::nullopt;
  return id_of((*parsed)->info_hashes());
}

std::expected<Meta, TorrentError> meta_of(std::span<const std::uint8_t> bytes) {
  if (auto checked = check_bytes(bytes); !checked) return std::unexpected(checked.error());
  auto parsed = parse_torrent(bytes);
  if (!parsed) return std::unexpected(parsed.error());
  const auto& info = **parsed;
  Meta meta;
  meta.hash = id_of(info.info_hashes());
  // A torrent without a name goes by its hash, so `name` is not left empty.
  meta.name = info.name().empty() ? meta.hash : info.name();
  meta.files = entries_of(info);
  meta.bytes.assign(bytes.begin(), bytes.end());
  meta.piece_length = static_cast<std::uint32_t>(info.piece_length());
  return meta;
}

lt::add_torrent_params parse_magnet(std::string_view link, lt::error_code& error) {
  // libtorrent knows the scheme in small letters only.
  constexpr std::string_view kScheme = "magnet:";
  std::string text(link);
  // Only the scheme is rewritten: "MAGNET:?xt=" becomes "magnet:?xt=". The rest keeps its letter
  // case, which can matter in names and tracker paths.
  if (text.size() >= kScheme.size() &&
      kiln_text::same_ascii(text.substr(0, kScheme.size()), kScheme))
    text.replace(0, kScheme.size(), kScheme);
  return lt::parse_magnet_uri(lt::string_view(text.data(), text.size()), error);
}

std::expected<std::string, TorrentError> magnet_id(std::string_view link) {
  lt::error_code error;
  const auto params = parse_magnet(link, error);
  // Must come before the id is formed: after an error the parameters hold no hash to rely on.
  // Whatever libtorrent's reason was, the caller gets `NotATorrent`.
  if (error) return std::unexpected(TorrentError(TorrentError::NotATorrent{}));
  return id_of(params.info_hashes);
}

}  // namespace jvr_torrent
