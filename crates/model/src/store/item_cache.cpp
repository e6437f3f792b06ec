#include "skerrydownloadmanager/store/item_cache.hpp"

#include <algorithm>
#include <tuple>

#include "kiln_json/writer.hpp"
#include "model/item_json.hpp"

namespace skerrydownloadmanager::store {

namespace json = kiln_json;

namespace {

// The top object, then its item array.
constexpr std::size_t kItemDepth = 2;
constexpr std::string_view kElementLead = ",\n    ";

// What the list file holds of an item, without the running job and the request it came with.
model::Item kept_record(const model::Item& item) {
  model::Item record = item;
  record.request = {};
  record.login.reset();
  record.torrent_check.reset();
  record.live.reset();
  record.last_snapshot.reset();
  record.notices.clear();
  record.produced.clear();
  return record;
}

bool same_text(const std::filesystem::path& a, const std::filesystem::path& b) {
  return a.native() == b.native();
}

bool same_texts(const std::vector<std::filesystem::path>& a,
                const std::vector<std::filesystem::path>& b) {
  return std::ranges::equal(a, b, same_text);
}

template <class T, class Same>
bool same_optional(const std::optional<T>& a, const std::optional<T>& b, Same same) {
  if (a.has_value() != b.has_value()) return false;
  return !a || same(*a, *b);
}

// Whether the two would be written alike. Paths are compared as the text written: equal paths
// may be spelt differently ("a//b" and "a/b"), and comparing them part by part is slow besides.
bool same_kept(const model::Item& a, const model::Item& b) {
  const auto cheap = [](const model::Item& i) {
    return std::tie(i.id, i.size, i.downloaded, i.status, i.category, i.resumable, i.own_limit,
                    i.name_from_url, i.number_at_start, i.group, i.direct, i.preexisting_folder,
                    i.moved_away);
  };
  const auto texts = [](const model::Item& i) {
    return std::tie(i.url, i.file_name, i.description, i.last_try, i.error, i.checksum, i.added,
                    i.gallery, i.package, i.server, i.rename_on_complete, i.referer, i.page,
                    i.file_url, i.log);
  };
  return cheap(a) == cheap(b) && same_text(a.dest, b.dest) && texts(a) == texts(b) &&
         same_optional(a.video, b.video,
                       [](const model::VideoSpec& x, const model::VideoSpec& y) {
                         return x == y && same_texts(x.parts, y.parts);
                       }) &&
         same_optional(a.torrent, b.torrent,
                       [](const torrents::TorrentSpec& x, const torrents::TorrentSpec& y) {
                         return x == y && same_text(x.folder, y.folder);
                       }) &&
         same_optional(a.remote, b.remote,
                       [](const model::RemoteSpec& x, const model::RemoteSpec& y) {
                         return x == y && same_text(x.folder, y.folder);
                       }) &&
         same_optional(a.written_files, b.written_files, same_texts);
}

// The item's bytes as an element of the item array.
std::expected<std::shared_ptr<const std::string>, std::string> element_bytes(
    const model::Item& item) {
  std::string bytes(kElementLead);
  json::Writer w(bytes, kItemDepth);
  model::write_item(w, item);
  if (!w.ok()) return std::unexpected(w.error());
  return std::make_shared<const std::string>(std::move(bytes));
}

}  // namespace

std::expected<std::shared_ptr<const std::string>, std::string> ItemCache::element(
    const model::Item& item) {
  ++asked_;
  auto [it, fresh] = entries_.try_emplace(item.id);
  Entry& entry = it->second;
  entry.pass = pass_;
  if (!fresh && same_kept(entry.record, item)) return entry.bytes;
  auto bytes = element_bytes(item);
  if (!bytes) {
    entries_.erase(it);
    return bytes;
  }
  entry.bytes = std::move(*bytes);
  entry.record = kept_record(item);
  return entry.bytes;
}

void ItemCache::prepare(std::span<const model::Item> items,
                        std::chrono::steady_clock::duration budget) {
  if (items.size() == prepared_for_ || items.empty()) return;
  const auto until = std::chrono::steady_clock::now() + budget;
  for (std::size_t seen = 0; seen < items.size(); ++seen) {
    if (cursor_ >= items.size()) cursor_ = 0;
    const auto& item = items[cursor_++];
    // What encode never keeps; an item that fails to encode fails the save instead.
    if (item.request.is_private || item.login || entries_.contains(item.id)) continue;
    if (auto bytes = element_bytes(item)) {
      entries_.emplace(item.id, Entry{kept_record(item), std::move(*bytes), pass_});
    }
    // Checking the time costs about what a short item does.
    if ((seen & 15) == 15 && std::chrono::steady_clock::now() >= until) return;
  }
  prepared_for_ = items.size();
}

void ItemCache::next_pass() {
  if (entries_.size() > asked_) {
    std::erase_if(entries_, [&](const auto& entry) { return entry.second.pass != pass_; });
  }
  ++pass_;
  asked_ = 0;
}

}  // namespace skerrydownloadmanager::store
