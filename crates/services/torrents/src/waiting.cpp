/*
 * Keeps waiting magnet links on disk, one JSON file per info hash in the "waiting" folder under
 * the state folder. keep_waiting writes a record, kept_waiting reads the folder back into a list
 * and drop_waiting deletes one record. Nothing is cached in memory, so the folder is the only
 * state that calls share. Keeping and dropping get their path from record_path, which checks the
 * hash; kept_waiting puts the file names it finds through the same check.
 */
#include "skerrydownloadmanager/torrents/waiting.hpp"

#include <algorithm>
#include <system_error>

#include "kiln_atomic/atomic_write.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_os/regular_file.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/torrents/files.hpp"

namespace skerrydownloadmanager::torrents {

namespace {

namespace fs = std::filesystem;

constexpr int kVersion = 1;
constexpr std::string_view kSuffix = ".json";

// A hex or base32 info hash: nothing else names a file here.
bool hash_name(std::string_view hash) {
  return (hash.size() == 40 || hash.size() == 32) && std::ranges::all_of(hash, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
         });
}

std::optional<fs::path> record_path(std::string_view hash) {
  const auto folder = waiting_dir();
  // The hash becomes part of a path, so a name with a slash or a dot, such as "../x", yields no
  // path at all.
  if (!folder || !hash_name(hash)) return std::nullopt;
  return *folder / (std::string(hash) + std::string(kSuffix));
}

std::optional<std::string> text_or_none(const kiln_json::Value& doc, const char* key) {
  const auto it = doc.find(key);
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<Waiting> read_record(const fs::path& path, const std::string& hash) {
  const auto text = kiln_os::read_own(path, kiln_os::bound::kRecord);
  if (!text) return std::nullopt;
  const auto doc = kiln_json::parse(*text);
  // Unparsable text, a document that is no object and a missing or non-string magnet all end as an
  // empty optional, so the one check below refuses them alike.
  const auto magnet = doc && doc->is_object() ? text_or_none(*doc, "magnet") : std::nullopt;
  if (!magnet || !magnet->starts_with("magnet:")) {
    kiln_os::tell_refused(path, "damaged (not a waiting magnet link)");
    return std::nullopt;
  }
  Waiting out;
  out.hash = hash;
  out.magnet = *magnet;
  out.source = text_or_none(*doc, "source").value_or("command line");
  out.category = text_or_none(*doc, "category");
  out.queue = text_or_none(*doc, "queue");
  // Only a JSON true counts: a missing key, a number or the string "true" leaves the flag false
  // and the record still loads.
  const auto later = doc->find("later");
  out.later = later != doc->end() && later->is_boolean() && later->get<bool>();
  return out;
}

}  // namespace

std::optional<fs::path> waiting_dir() {
  const auto folder = state_dir();
  if (!folder) return std::nullopt;
  return *folder / "waiting";
}

std::expected<void, std::string> keep_waiting(const Waiting& waiting) {
  const auto path = record_path(waiting.hash);
  if (!path) return std::unexpected(std::string(i18n::t("no data folder")));
  std::error_code error;
  fs::create_directories(path->parent_path(), error);
  if (error) return std::unexpected(error.message());
  kiln_json::Value doc = {{"version", kVersion},
                          {"magnet", waiting.magnet},
                          {"source", waiting.source},
                          {"later", waiting.later}};
  if (waiting.category) doc["category"] = *waiting.category;
  if (waiting.queue) doc["queue"] = *waiting.queue;
  // With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
  // default handler would throw here.
  const auto text = doc.dump(-1, ' ', false, kiln_json::Value::error_handler_t::replace);
  // A magnet link tells what the user downloads: the owner's alone.
  if (auto written = kiln_atomic::atomic_write(*path, text, kiln_atomic::Privacy::Private);
      !written) {
    return std::unexpected(written.error().message);
  }
  return {};
}

void drop_waiting(std::string_view hash) {
  const auto path = record_path(hash);
  if (!path) return;
  std::error_code ignored;
  fs::remove(*path, ignored);
}

std::vector<Waiting> kept_waiting() {
  std::vector<Waiting> out;
  const auto folder = waiting_dir();
  if (!folder) return out;
  std::error_code error;
  std::vector<fs::path> names;
  // A folder that does not exist yet sets the error and ends the loop with no names. Paths are
  // collected before anything is removed, so the removals below cannot disturb the iteration.
  for (fs::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path());
  std::ranges::sort(names);
  for (const auto& path : names) {
    const std::string name = path.filename().string();
    if (kiln_atomic::abandoned_temp(name)) {
      // A write cut by a kill: the record it would have replaced is still there.
      std::error_code ignored;
      fs::remove(path, ignored);
      continue;
    }
    if (!name.ends_with(kSuffix)) continue;
    // The hash comes from the file name, not from the JSON: "abc….json" without its suffix must
    // itself pass as a hash.
    const std::string hash = name.substr(0, name.size() - kSuffix.size());
    if (!hash_name(hash)) continue;
    if (auto waiting = read_record(path, hash)) out.push_back(std::move(*waiting));
  }
  return out;
}

}  // namespace skerrydownloadmanager::torrents
