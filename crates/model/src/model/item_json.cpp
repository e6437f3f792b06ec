/*
 * Writes a download record to the list file as a JSON object and reads it back. Each object has a
 * key table and an enum in the same order: the writer picks a key by its enum value, and the
 * reader turns the key's position back into that value. write_item and read_item call one helper
 * per nested record, and a false return travels up while the Reader holds the error. Many unset
 * values are left out when writing, and reading leaves the fields of missing keys alone, so
 * read_item expects a newly made Item.
 */
#include "model/item_json.hpp"

#include <spdlog/spdlog.h>

#include <array>

#include "kiln_json/fields.hpp"
#include "kiln_text/hex.hpp"

namespace skerrydownloadmanager::model {

namespace json = kiln_json;

namespace {

using json::Members;
using json::Reader;
using json::Writer;

// The order must be the same as in kItem, since read_item casts a key's position to K: "size" is
// at position 4, as is K::size. A new field needs an entry in both, a larger count in Keys and
// Members, a case in read_member and a line in write_item.
enum class K : std::uint8_t {
  id,
  url,
  file_name,
  dest,
  size,
  downloaded,
  status,
  category,
  description,
  last_try,
  error,
  resumable,
  checksum,
  added,
  own_limit,
  video,
  torrent,
  gallery,
  log,
  name_from_url,
  number_at_start,
  package,
  group,
  server,
  direct,
  remote,
  rename_on_complete,
  preexisting_folder,
  moved_away,
  referer,
  page,
  file_url,
  written_files,
  login,
  debrid_items,
};

// These texts are the file format. Renaming one makes the value in older lists unreadable under
// its new name.
constexpr json::Keys<35> kItem{{"id",
                                "url",
                                "file_name",
                                "dest",
                                "size",
                                "downloaded",
                                "status",
                                "category",
                                "description",
                                "last_try",
                                "error",
                                "resumable",
                                "checksum",
                                "added",
                                "own_limit",
                                "video",
                                "torrent",
                                "gallery",
                                "log",
                                "name_from_url",
                                "number_at_start",
                                "package",
                                "group",
                                "server",
                                "direct",
                                "remote",
                                "rename_on_complete",
                                "preexisting_folder",
                                "moved_away",
                                "referer",
                                "page",
                                "file_url",
                                "written_files",
                                "login",
                                "debrid_items"}};

// Only these eight must be present. The others can be missing, which lets a list without the newer
// or unset keys still load.
constexpr std::array kItemRequired{K::id,         K::url,    K::file_name, K::dest,
                                   K::downloaded, K::status, K::category,  K::description};

// This enum and those after it pair with the table that follows each, under the same rule of equal
// order as K and kItem.
enum class VideoK : std::uint8_t { selector, subs, parts, named };
constexpr json::Keys<4> kVideo{{"selector", "subs", "parts", "named"}};
enum class SubsK : std::uint8_t { langs, automatic, embed };
constexpr json::Keys<3> kSubs{{"langs", "automatic", "embed"}};
enum class LoginK : std::uint8_t { user, password };
constexpr json::Keys<2> kLogin{{"user", "password"}};
enum class GalleryK : std::uint8_t { limit };
constexpr json::Keys<1> kGallery{{"limit"}};
enum class PackageK : std::uint8_t { id, name, extract, delete_after };
constexpr json::Keys<4> kPackage{{"id", "name", "extract", "delete_after"}};
enum class RemoteK : std::uint8_t { account, transfer, folder, renamed };
constexpr json::Keys<4> kRemote{{"account", "transfer", "folder", "renamed"}};
enum class KeptK : std::uint8_t { account, id };
constexpr json::Keys<2> kKept{{"account", "id"}};
enum class HashK : std::uint8_t { algo, value };
constexpr json::Keys<2> kHash{{"algo", "value"}};
enum class TorrentK : std::uint8_t {
  hash,
  files,
  folder,
  uploaded,
  seeded_secs,
  upload_limit,
  in_order,
  ends_first
};
constexpr json::Keys<8> kTorrent{{"hash", "files", "folder", "uploaded", "seeded_secs",
                                  "upload_limit", "in_order", "ends_first"}};
enum class SeenK : std::uint8_t { ip, rtt_ms, proxied, cdn };
constexpr json::Keys<4> kSeen{{"ip", "rtt_ms", "proxied", "cdn"}};

// Indexed by the number of the Algo when writing, and searched for that number when reading, so
// the order must follow the enum.
constexpr std::array<std::string_view, 5> kAlgoNames{"Crc32", "Md5", "Sha1", "Sha256", "Sha512"};

// ---- writing

void write_paths(Writer& w, const std::vector<std::filesystem::path>& paths) {
  w.begin_array();
  for (const auto& p : paths)
    json::write_path(w, p);
  w.end_array();
}

void write_url(Writer& w, const jvr_engine::url::Url& url) {
  w.string(url.str());
}

// The bytes are stored as hex text, two digits each; read_hash checks the length against the
// algorithm.
void write_hash(Writer& w, const jvr_engine::verify::Hash& h) {
  w.begin_object();
  w.key(kHash[HashK::algo]);
  w.string(kAlgoNames[static_cast<std::size_t>(h.algo)]);
  w.key(kHash[HashK::value]);
  w.string(kiln_text::hex_from_bytes(h.value));
  w.end_object();
}

// The selector and the whole subs object are always written, while parts and named appear only
// when they say something. Their absence reads back as an empty list and false in a new VideoSpec.
void write_video(Writer& w, const VideoSpec& v) {
  w.begin_object();
  w.key(kVideo[VideoK::selector]);
  w.string(v.selector);
  w.key(kVideo[VideoK::subs]);
  w.begin_object();
  w.key(kSubs[SubsK::langs]);
  w.begin_array();
  for (const auto& l : v.subs.langs)
    w.string(l);
  w.end_array();
  w.key(kSubs[SubsK::automatic]);
  w.boolean(v.subs.automatic);
  w.key(kSubs[SubsK::embed]);
  w.boolean(v.subs.embed);
  w.end_object();
  if (!v.parts.empty()) {
    w.key(kVideo[VideoK::parts]);
    write_paths(w, v.parts);
  }
  if (v.named) {
    w.key(kVideo[VideoK::named]);
    w.boolean(true);
  }
  w.end_object();
}

// Writes all eight keys each time, though read_torrent insists on hash and folder alone.
void write_torrent(Writer& w, const torrents::TorrentSpec& t) {
  w.begin_object();
  w.key(kTorrent[TorrentK::hash]);
  w.string(t.hash);
  w.key(kTorrent[TorrentK::files]);
  // The file numbers go out in their stored order, as a plain array that read_torrent reads back
  // the same way.
  json::write_optional(w, t.files, [](Writer& w, const std::vector<std::uint64_t>& files) {
    w.begin_array();
    for (auto f : files)
      w.u64(f);
    w.end_array();
  });
  w.key(kTorrent[TorrentK::folder]);
  json::write_path(w, t.folder);
  w.key(kTorrent[TorrentK::uploaded]);
  w.u64(t.uploaded);
  w.key(kTorrent[TorrentK::seeded_secs]);
  w.u64(t.seeded_secs);
  w.key(kTorrent[TorrentK::upload_limit]);
  json::write_optional(w, t.upload_limit, json::write_u64);
  w.key(kTorrent[TorrentK::in_order]);
  w.boolean(t.in_order);
  w.key(kTorrent[TorrentK::ends_first]);
  w.boolean(t.ends_first);
  w.end_object();
}

// All four keys are written, also for values that are not known, so the optional ones go through
// write_optional.
void write_seen(Writer& w, const whereis::Seen& s) {
  w.begin_object();
  w.key(kSeen[SeenK::ip]);
  json::write_optional(w, s.ip, json::write_text);
  w.key(kSeen[SeenK::rtt_ms]);
  // The number is widened for the writer; read_seen reads it back with the 32-bit reader, which
  // fits because it came from 32 bits.
  json::write_optional(w, s.rtt_ms, [](Writer& w, std::uint32_t n) { w.u64(n); });
  w.key(kSeen[SeenK::proxied]);
  w.boolean(s.proxied);
  w.key(kSeen[SeenK::cdn]);
  json::write_optional(w, s.cdn, json::write_text);
  w.end_object();
}

void write_remote(Writer& w, const RemoteSpec& r) {
  w.begin_object();
  w.key(kRemote[RemoteK::account]);
  w.u64(r.account);
  w.key(kRemote[RemoteK::transfer]);
  json::write_optional(w, r.transfer, json::write_text);
  w.key(kRemote[RemoteK::folder]);
  json::write_path(w, r.folder);
  // Left out when unset, unlike transfer above, whose key is written in both cases.
  if (r.renamed) {
    w.key(kRemote[RemoteK::renamed]);
    w.string(*r.renamed);
  }
  w.end_object();
}

// One object with account and id for each entry; read_kept requires both.
void write_kept(Writer& w, const std::vector<jvr_engine::unlock::Kept>& kept) {
  w.begin_array();
  for (const auto& k : kept) {
    w.begin_object();
    w.key(kKept[KeptK::account]);
    w.u64(k.account);
    w.key(kKept[KeptK::id]);
    w.u64(k.id);
    w.end_object();
  }
  w.end_array();
}

// All four keys are written even when a flag is false, because read_package requires all of them.
void write_package(Writer& w, const PackageTag& p) {
  w.begin_object();
  w.key(kPackage[PackageK::id]);
  w.u64(p.id);
  w.key(kPackage[PackageK::name]);
  w.string(p.name);
  w.key(kPackage[PackageK::extract]);
  w.boolean(p.extract);
  w.key(kPackage[PackageK::delete_after]);
  w.boolean(p.delete_after);
  w.end_object();
}

// ---- reading

// A log line's usual length ("Connection 3: received 4.2 MB in 1.9 s" and the like): the room
// a read log takes at once.
constexpr std::size_t kLogLineBytes = 48;

bool read_url(Reader& r, jvr_engine::url::Url& out) {
  std::string text;
  if (!r.string(text)) return false;
  auto url = jvr_engine::url::Url::parse(text);
  // The failing text is added to the message, so the error shows which address did not parse. out
  // is untouched in that case.
  if (!url) return r.fail(jvr_engine::url::message(url.error()) + ": " + text);
  out = std::move(*url);
  return true;
}

bool read_paths(Reader& r, std::vector<std::filesystem::path>& out) {
  // Emptied first, so the result holds only what this array contains, even if the vector was used
  // before.
  out.clear();
  if (!r.begin_array()) return false;
  while (r.next_element()) {
    std::filesystem::path p;
    if (!json::read_path(r, p)) return false;
    out.push_back(std::move(p));
  }
  // next_element also ends the loop when the reader fails, so ok() tells a complete array from a
  // broken one.
  return r.ok();
}

bool read_texts(Reader& r, std::vector<std::string>& out) {
  out.clear();
  if (!r.begin_array()) return false;
  while (r.next_element()) {
    std::string s;
    if (!r.string(s)) return false;
    out.push_back(std::move(s));
  }
  // As in read_paths, the end of the loop alone does not prove that the array was complete.
  return r.ok();
}

// Read into `room`, which one list's logs share, and then kept at their exact size: a log
// grown line by line took twice its bytes, in fresh pages that cost more than the reading.
bool read_log(Reader& r, ItemLog& out, ItemLog& room) {
  out.clear();
  // Empties the shared buffer of the previous item's lines, which would otherwise turn up in this
  // log.
  room.clear();
  if (!r.begin_array()) return false;
  // One text read into, kept for the whole log.
  std::string scratch;
  while (r.next_element()) {
    // A log keeps up to 50 lines: room for them at once instead of one growth per doubling.
    if (room.empty()) room.reserve(kLogLines, kLogLines * kLogLineBytes);
    std::int64_t at = 0;
    if (!r.begin_array()) return false;
    // A log line is an array of exactly a time and a text. When the reader has already failed,
    // ok() is false and its first error is kept instead of this message.
    if (!r.next_element()) return r.ok() && r.fail("invalid length 0, expected a log line");
    if (!r.i64(at)) return false;
    if (!r.next_element()) return r.ok() && r.fail("invalid length 1, expected a log line");
    if (!r.string(scratch)) return false;
    // A third element is refused, so an unknown form of line is reported and not cut down
    // silently.
    if (r.next_element()) return r.fail("trailing element in a log line");
    if (!r.ok()) return false;
    room.push_back(at, scratch);
  }
  if (!r.ok()) return false;
  // Copied and not moved: the copy takes the size it needs, and room keeps its memory for the next
  // log. out is filled only once the whole array has been read.
  out = room;
  return true;
}

bool read_hash(Reader& r, jvr_engine::verify::Hash& out) {
  if (!r.begin_object()) return false;
  Members<2> m(kHash);
  std::size_t k = 0;
  std::string algo;
  std::string hex;
  while (m.next(r, k)) {
    // Position 0 is algo, as in HashK; the only other position is value. The two may come in
    // either order, since both are collected before they are checked.
    const bool read = k == 0 ? r.string(algo) : r.string(hex);
    if (!read) return false;
  }
  // Checked before the search below, so a missing name is reported as a missing key and not as an
  // unknown algorithm.
  if (!m.require(r, std::array{HashK::algo, HashK::value})) return false;
  // The position found is the number of the Algo, the reverse of the lookup in write_hash.
  // Reaching the end of the table means the name is unknown.
  std::size_t a = 0;
  while (a < kAlgoNames.size() && kAlgoNames[a] != algo)
    ++a;
  if (a == kAlgoNames.size()) return r.fail("unknown variant `" + algo + "`");
  out.algo = static_cast<jvr_engine::verify::Algo>(a);
  // Two hex digits stand for one byte: Md5 has 16 bytes, so its text must have 32 digits, and
  // Sha256 with 32 bytes needs 64. A digest of the wrong length could never match a file.
  if (hex.size() != jvr_engine::verify::digest_len(out.algo) * 2) {
    return r.fail("invalid checksum value `" + hex + "`");
  }
  auto bytes = kiln_text::bytes_from_hex(hex);
  if (!bytes) return r.fail("invalid checksum value `" + hex + "`");
  out.value = std::move(*bytes);
  return true;
}

// Requires no key: what is missing keeps the value that out already has.
bool read_subs(Reader& r, Subs& out) {
  if (!r.begin_object()) return false;
  Members<3> m(kSubs);
  std::size_t k = 0;
  while (m.next(r, k)) {
    // Starts as false, so a position without a case ends the reading as a failure instead of
    // passing over an unread value.
    bool read = false;
    switch (static_cast<SubsK>(k)) {
      case SubsK::langs:
        read = read_texts(r, out.langs);
        break;
      case SubsK::automatic:
        read = r.boolean(out.automatic);
        break;
      case SubsK::embed:
        read = r.boolean(out.embed);
        break;
    }
    if (!read) return false;
  }
  return r.ok();
}

// Only the selector is required. A missing subs object leaves the subtitle settings as they were
// in out.
bool read_video(Reader& r, VideoSpec& out) {
  if (!r.begin_object()) return false;
  Members<4> m(kVideo);
  std::size_t k = 0;
  while (m.next(r, k)) {
    bool read = false;
    switch (static_cast<VideoK>(k)) {
      case VideoK::selector:
        read = r.string(out.selector);
        break;
      case VideoK::subs:
        read = read_subs(r, out.subs);
        break;
      case VideoK::parts:
        read = read_paths(r, out.parts);
        break;
      case VideoK::named:
        read = r.boolean(out.named);
        break;
    }
    if (!read) return false;
  }
  return m.require(r, std::array{VideoK::selector});
}

bool read_gallery(Reader& r, GallerySpec& out) {
  if (!r.begin_object()) return false;
  Members<1> m(kGallery);
  std::size_t k = 0;
  while (m.next(r, k)) {
    // The table has a single key, so the position needs no test.
    if (!json::read_optional(r, out.limit, json::read_u64)) return false;
  }
  return r.ok();
}

// The password stays in its stored text; the list file's reader opens it.
bool read_login(Reader& r, Login& out) {
  if (!r.begin_object()) return false;
  Members<2> m(kLogin);
  std::size_t k = 0;
  while (m.next(r, k)) {
    const bool read =
        static_cast<LoginK>(k) == LoginK::user ? r.string(out.user) : r.string(out.password);
    if (!read) return false;
  }
  // The password may be missing, because write_item leaves an empty one out; it then stays empty
  // in a new Login.
  return m.require(r, std::array{LoginK::user});
}

// Requires all four keys, so a package tag is either complete or an error; write_package always
// writes them.
bool read_package(Reader& r, PackageTag& out) {
  if (!r.begin_object()) return false;
  Members<4> m(kPackage);
  std::size_t k = 0;
  while (m.next(r, k)) {
    bool read = false;
    switch (static_cast<PackageK>(k)) {
      case PackageK::id:
        read = r.u64(out.id);
        break;
      case PackageK::name:
        read = r.string(out.name);
        break;
      case PackageK::extract:
        read = r.boolean(out.extract);
        break;
      case PackageK::delete_after:
        read = r.boolean(out.delete_after);
        break;
    }
    if (!read) return false;
  }
  return m.require(
      r, std::array{PackageK::id, PackageK::name, PackageK::extract, PackageK::delete_after});
}

// The account and the folder must be there. A missing transfer or renamed leaves the optional in
// out as it was.
bool read_remote(Reader& r, RemoteSpec& out) {
  if (!r.begin_object()) return false;
  Members<4> m(kRemote);
  std::size_t k = 0;
  while (m.next(r, k)) {
    bool read = false;
    switch (static_cast<RemoteK>(k)) {
      case RemoteK::account:
        read = r.u64(out.account);
        break;
      case RemoteK::transfer:
        read = json::read_optional(r, out.transfer, json::read_text);
        break;
      case RemoteK::folder:
        read = json::read_path(r, out.folder);
        break;
      case RemoteK::renamed:
        read = json::read_optional(r, out.renamed, json::read_text);
        break;
    }
    if (!read) return false;
  }
  return m.require(r, std::array{RemoteK::account, RemoteK::folder});
}

bool read_kept(Reader& r, std::vector<jvr_engine::unlock::Kept>& out) {
  out.clear();
  if (!r.begin_array()) return false;
  while (r.next_element()) {
    if (!r.begin_object()) return false;
    Members<2> m(kKept);
    std::size_t k = 0;
    // Created anew for each element, so no value carries over from the entry before.
    jvr_engine::unlock::Kept kept;
    while (m.next(r, k)) {
      const bool read =
          static_cast<KeptK>(k) == KeptK::account ? r.u64(kept.account) : r.u64(kept.id);
      if (!read) return false;
    }
    // Checked for each entry, since an account or an id alone does not name a kept item.
    if (!m.require(r, std::array{KeptK::account, KeptK::id})) return false;
    out.push_back(kept);
  }
  return r.ok();
}

// Only hash and folder are required; counters, limit and flags that are missing keep what out
// holds.
bool read_torrent(Reader& r, torrents::TorrentSpec& out) {
  if (!r.begin_object()) return false;
  Members<8> m(kTorrent);
  std::size_t k = 0;
  while (m.next(r, k)) {
    bool read = false;
    switch (static_cast<TorrentK>(k)) {
      case TorrentK::hash:
        read = r.string(out.hash);
        break;
      case TorrentK::files:
        // Reads the array number by number. The ok() at its end tells a finished array from one
        // that broke off.
        read = json::read_optional(r, out.files, [](Reader& r, std::vector<std::uint64_t>& v) {
          if (!r.begin_array()) return false;
          while (r.next_element()) {
            std::uint64_t n = 0;
            if (!r.u64(n)) return false;
            v.push_back(n);
          }
          return r.ok();
        });
        break;
      case TorrentK::folder:
        read = json::read_path(r, out.folder);
        break;
      case TorrentK::uploaded:
        read = r.u64(out.uploaded);
        break;
      case TorrentK::seeded_secs:
        read = r.u64(out.seeded_secs);
        break;
      case TorrentK::upload_limit:
        read = json::read_optional(r, out.upload_limit, json::read_u64);
        break;
      case TorrentK::in_order:
        read = r.boolean(out.in_order);
        break;
      case TorrentK::ends_first:
        read = r.boolean(out.ends_first);
        break;
    }
    if (!read) return false;
  }
  return m.require(r, std::array{TorrentK::hash, TorrentK::folder});
}

// No key is required here, but a value that is present must be valid. A failure costs the item
// just this record, because read_member reads it on trial.
bool read_seen(Reader& r, whereis::Seen& out) {
  if (!r.begin_object()) return false;
  Members<4> m(kSeen);
  std::size_t k = 0;
  while (m.next(r, k)) {
    bool read = false;
    switch (static_cast<SeenK>(k)) {
      case SeenK::ip:
        // The address is brought to the spelling of normal_ip, so two spellings of one IPv6
        // address compare equal in same_record. Text that is no IP address fails the record.
        read = json::read_optional(r, out.ip, [](Reader& r, std::string& ip) {
          std::string text;
          if (!r.string(text)) return false;
          auto normal = whereis::normal_ip(text);
          if (!normal) return r.fail("invalid IP address syntax");
          ip = std::move(*normal);
          return true;
        });
        break;
      case SeenK::rtt_ms:
        read = json::read_optional(r, out.rtt_ms, json::read_u32);
        break;
      case SeenK::proxied:
        read = r.boolean(out.proxied);
        break;
      case SeenK::cdn:
        read = json::read_optional(r, out.cdn, json::read_text);
        break;
    }
    if (!read) return false;
  }
  return r.ok();
}

// Accepts just the exact words that to_string writes, with their capitals. An unknown word is an
// error, so an item does not load with a guessed status.
bool read_status(Reader& r, Status& out) {
  std::string name;
  if (!r.string(name)) return false;
  auto s = status_named(name);
  if (!s) {
    return r.fail("unknown variant `" + name +
                  "`, expected one of `Queued`, `Downloading`, `Stopped`, `Complete`, `Error`");
  }
  out = *s;
  return true;
}

// Reads the value of one key into its field. The switch has no default, so a compiler that warns
// about unhandled enum values points out a new K without a case. log_room is only passed on to
// read_log.
bool read_member(Reader& r, K key, Item& it, ItemLog& log_room) {
  using json::read_optional;
  switch (key) {
    case K::id:
      return r.u64(it.id);
    case K::url:
      return read_url(r, it.url);
    case K::file_name:
      return r.string(it.file_name);
    case K::dest:
      return json::read_path(r, it.dest);
    case K::size:
      return read_optional(r, it.size, json::read_u64);
    case K::downloaded:
      return r.u64(it.downloaded);
    case K::status:
      return read_status(r, it.status);
    case K::category:
      return read_category(r, it.category);
    case K::description:
      return r.string(it.description);
    case K::last_try:
      return read_optional(r, it.last_try, json::read_text);
    case K::error:
      return read_optional(r, it.error, json::read_text);
    case K::resumable:
      return read_optional(r, it.resumable, json::read_bool);
    case K::checksum:
      return read_optional(r, it.checksum, read_hash);
    case K::added:
      return read_optional(r, it.added, json::read_text);
    case K::own_limit:
      return read_optional(r, it.own_limit, json::read_u64);
    case K::video:
      return read_optional(r, it.video, read_video);
    case K::torrent:
      return read_optional(r, it.torrent, read_torrent);
    case K::gallery:
      return read_optional(r, it.gallery, read_gallery);
    case K::log:
      return read_log(r, it.log, log_room);
    case K::name_from_url:
      return r.boolean(it.name_from_url);
    case K::number_at_start:
      return r.boolean(it.number_at_start);
    case K::package:
      return read_optional(r, it.package, read_package);
    case K::group:
      return read_optional(r, it.group, json::read_u64);
    case K::server: {
      // A server record that does not read costs only itself, not its download.
      Reader trial = r;
      if (read_optional(trial, it.server, read_seen)) {
        r = std::move(trial);
        return true;
      }
      // The reason is taken from the copy, which holds the error; r itself has not failed and can
      // go on.
      const std::string why = trial.error() + " at " + trial.where();
      // Removes what a half-read record may have left in the item.
      it.server.reset();
      // Steps over the whole value so that the next key can be read. If even that fails, the JSON
      // itself is broken and the item fails with it.
      if (!r.skip()) return false;
      // The id is known at this point if its key came earlier, as it does in what write_item
      // writes.
      spdlog::warn("list file: download {}: server: {}; the record is dropped", it.id, why);
      return true;
    }
    case K::direct:
      return r.boolean(it.direct);
    case K::remote:
      return read_optional(r, it.remote, read_remote);
    case K::rename_on_complete:
      return read_optional(r, it.rename_on_complete, json::read_text);
    case K::preexisting_folder:
      return r.boolean(it.preexisting_folder);
    case K::moved_away:
      return r.boolean(it.moved_away);
    case K::referer:
      return read_optional(r, it.referer, json::read_text);
    case K::page:
      return read_optional(r, it.page, json::read_text);
    case K::file_url: {
      // Read into a local first, so the item's field changes only after the value has been read
      // without an error.
      std::optional<jvr_engine::url::Url> file_url;
      if (!read_optional(r, file_url, read_url)) return false;
      it.file_url = std::move(file_url);
      return true;
    }
    case K::written_files:
      return read_optional(r, it.written_files, read_paths);
    case K::login:
      return read_optional(r, it.login, read_login);
    case K::debrid_items:
      return read_kept(r, it.debrid_items);
  }
  // Reached only with a number outside the enum.
  return false;
}

}  // namespace

// A built-in category is written as its name, such as "Music", and a custom one as an object with
// its number: id 7 gives the key Custom with the value 7. read_category tells the two forms apart
// by their JSON type.
void write_category(Writer& w, Category c) {
  if (!c.is_custom()) {
    w.string(variant_name(c.tag()));
    return;
  }
  w.begin_object();
  w.key("Custom");
  w.u64(c.id());
  w.end_object();
}

// Accepts the two forms of write_category, a built-in name or an object with the single key
// Custom. out is set only when the whole value is right.
bool read_category(Reader& r, Category& out) {
  if (r.peek() == json::Kind::String) {
    std::string name;
    if (!r.string(name)) return false;
    auto tag = builtin_named(name);
    if (!tag) {
      return r.fail("unknown variant `" + name +
                    "`, expected one of `General`, `Compressed`, `Documents`, `Music`, "
                    "`Programs`, `Video`, `Torrents`, `Custom`");
    }
    out = Category(*tag);
    return true;
  }
  // A reader that has already failed returns here, so that its own error is not replaced by the
  // one about the type.
  if (!r.ok()) return false;
  if (r.peek() != json::Kind::Object) return r.wrong_type("a category");
  r.begin_object();
  std::string_view key;
  // next_key returns false both for an empty object and for a failure; the message about an empty
  // map belongs to the first case only.
  if (!r.next_key(key)) return r.ok() && r.fail("invalid type: empty map, expected a category");
  if (key != "Custom") {
    const std::string name(key);
    // A built-in name used as a key has a message of its own, because the name is known and just
    // the form is wrong.
    if (builtin_named(name))
      return r.fail("invalid type: map, expected a unit variant `" + name + "`");
    return r.fail("unknown variant `" + name + "`, expected `Custom`");
  }
  std::uint32_t id = 0;
  if (!json::read_u32(r, id)) return false;
  // Looks for a second key, which is refused. This call also moves the reader past the end of the
  // object, so it is needed in the good case too.
  if (r.next_key(key)) return r.fail("invalid length, expected a map with a single key");
  if (!r.ok()) return false;
  out = Category::custom(id);
  return true;
}

// The login is written from stored_login, in the form the caller gives it, and it.login is not
// used here. With a null pointer no login key is written. The eight keys that read_item requires
// are written in each case.
void write_item(Writer& w, const Item& it, const Login* stored_login) {
  w.begin_object();
  w.key(kItem[K::id]);
  w.u64(it.id);
  w.key(kItem[K::url]);
  // A login never reaches the file, whoever set the address.
  if (!it.url.username().empty() || it.url.password()) {
    write_url(w, it.url.without_credentials());
  } else {
    write_url(w, it.url);
  }
  w.key(kItem[K::file_name]);
  w.string(it.file_name);
  w.key(kItem[K::dest]);
  json::write_path(w, it.dest);
  w.key(kItem[K::size]);
  json::write_optional(w, it.size, json::write_u64);
  w.key(kItem[K::downloaded]);
  w.u64(it.downloaded);
  w.key(kItem[K::status]);
  w.string(to_string(it.status));
  w.key(kItem[K::category]);
  write_category(w, it.category);
  w.key(kItem[K::description]);
  w.string(it.description);
  w.key(kItem[K::last_try]);
  json::write_optional(w, it.last_try, json::write_text);
  w.key(kItem[K::error]);
  json::write_optional(w, it.error, json::write_text);
  w.key(kItem[K::resumable]);
  json::write_optional(w, it.resumable, [](Writer& w, bool b) { w.boolean(b); });
  w.key(kItem[K::checksum]);
  json::write_optional(w, it.checksum, write_hash);
  w.key(kItem[K::added]);
  json::write_optional(w, it.added, json::write_text);
  w.key(kItem[K::own_limit]);
  json::write_optional(w, it.own_limit, json::write_u64);
  w.key(kItem[K::video]);
  json::write_optional(w, it.video, write_video);
  w.key(kItem[K::torrent]);
  json::write_optional(w, it.torrent, write_torrent);
  // Gallery and many of the keys further down are left out when unset, while video and torrent
  // above write their key in both cases. Reading accepts either form, since none of these keys is
  // required.
  if (it.gallery) {
    w.key(kItem[K::gallery]);
    w.begin_object();
    w.key(kGallery[GalleryK::limit]);
    json::write_optional(w, it.gallery->limit, json::write_u64);
    w.end_object();
  }
  w.key(kItem[K::log]);
  // Each line becomes a pair of time and text, the form that read_log expects.
  w.begin_array();
  for (const auto& line : it.log)
    w.number_and_text(line.at, line.text);
  w.end_array();
  // Writes a flag only when it is true. A missing flag leaves the field alone on reading, which is
  // one reason why read_item needs a new Item.
  auto flag = [&](K key, bool value) {
    if (value) {
      w.key(kItem[key]);
      w.boolean(true);
    }
  };
  flag(K::name_from_url, it.name_from_url);
  flag(K::number_at_start, it.number_at_start);
  if (it.package) {
    w.key(kItem[K::package]);
    write_package(w, *it.package);
  }
  if (it.group) {
    w.key(kItem[K::group]);
    w.u64(*it.group);
  }
  if (it.server) {
    w.key(kItem[K::server]);
    write_seen(w, *it.server);
  }
  flag(K::direct, it.direct);
  if (it.remote) {
    w.key(kItem[K::remote]);
    write_remote(w, *it.remote);
  }
  if (it.rename_on_complete) {
    w.key(kItem[K::rename_on_complete]);
    w.string(*it.rename_on_complete);
  }
  flag(K::preexisting_folder, it.preexisting_folder);
  flag(K::moved_away, it.moved_away);
  if (it.referer) {
    w.key(kItem[K::referer]);
    w.string(*it.referer);
  }
  if (it.page) {
    w.key(kItem[K::page]);
    w.string(*it.page);
  }
  if (const auto& file_url = *it.file_url) {
    w.key(kItem[K::file_url]);
    write_url(w, *file_url);
  }
  // The test is for the optional, not for its content: an empty list is still written, so it stays
  // different from no record at all.
  if (it.written_files) {
    w.key(kItem[K::written_files]);
    write_paths(w, *it.written_files);
  }
  if (stored_login) {
    w.key(kItem[K::login]);
    w.begin_object();
    w.key(kLogin[LoginK::user]);
    w.string(stored_login->user);
    // An empty password is left out; read_login accepts that and leaves the password empty.
    if (!stored_login->password.empty()) {
      w.key(kLogin[LoginK::password]);
      w.string(stored_login->password);
    }
    w.end_object();
  }
  if (!it.debrid_items.empty()) {
    w.key(kItem[K::debrid_items]);
    write_kept(w, it.debrid_items);
  }
  w.end_object();
}

// Asks the processor to load the item's own bytes in steps of 64, which changes no data. A record
// of 1000 bytes would take 16 requests, at 0 to 960.
void read_ahead_record(const Item& item) {
  const auto* bytes = reinterpret_cast<const char*>(&item);
  for (std::size_t at = 0; at < sizeof(Item); at += 64)
    __builtin_prefetch(bytes + at);
}

// Asks for the texts that the record points to. It must read the record to find them, so it gains
// most when read_ahead_record has been called for the same item a little earlier.
void read_ahead_texts(const Item& item) {
  __builtin_prefetch(item.url.str().data());
  __builtin_prefetch(item.file_name.data());
  __builtin_prefetch(item.dest.native().data());
  __builtin_prefetch(item.description.data());
  // The list holds pointers to the optionals, so no text is copied. Those without a value are
  // passed over, since they have no text to load.
  for (const auto* text : {&item.last_try, &item.error, &item.added, &item.referer}) {
    if (*text) __builtin_prefetch((*text)->data());
  }
  item.log.read_ahead();
}

// For reading a single item, with a buffer of its own. A caller that reads many items should use
// the overload below and pass the same log_room each time.
bool read_item(Reader& r, Item& out) {
  ItemLog log_room;
  return read_item(r, out, log_room);
}

// Reads the keys in whatever order they come and then checks the required ones. On failure out may
// be partly filled, so the caller should not use it.
bool read_item(Reader& r, Item& out, ItemLog& log_room) {
  if (!r.begin_object()) return false;
  Members<35> m(kItem);
  std::size_t k = 0;
  while (m.next(r, k)) {
    if (!read_member(r, static_cast<K>(k), out, log_room)) return false;
  }
  if (!m.require(r, kItemRequired)) return false;
  // An address saved with a login by an older program: the login stays in memory only.
  if (!out.url.username().empty() || out.url.password()) {
    auto [bare, login] = split_login(out.url);
    out.url = std::move(bare);
    // A login stored under its own key wins over the one in the address. The loop above has
    // finished by now, so it does not matter which of the two keys came first.
    if (!out.login) out.login = std::move(login);
  }
  return true;
}

}  // namespace skerrydownloadmanager::model
