#include <atomic>
#include <utility>
#include <vector>

#include "jvr_platform/data_dir.hpp"
#include "model/item_json.hpp"
#include "queue/queue_json.hpp"
#include "skerrydownloadmanager/secrets/prepared.hpp"
#include "skerrydownloadmanager/secrets/vault.hpp"
#include "skerrydownloadmanager/settings/for_disk.hpp"
#include "skerrydownloadmanager/store/item_cache.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"
#include "store/kept_json.hpp"
#include "store/layout_json.hpp"
#include "store/list_keys.hpp"

namespace skerrydownloadmanager::store {

namespace json = kiln_json;

namespace {

// The size of the last encoding, so the next one rarely grows its buffer.
std::atomic<std::size_t> last_size{128};

}  // namespace

std::optional<std::filesystem::path> path() {
  auto dir = jvr_platform::data_dir();
  if (!dir) return std::nullopt;
  return *dir / kListFile;
}

std::filesystem::path backup_path(const std::filesystem::path& list) {
  auto p = list;
  return p.replace_extension(".json.bak");
}

std::filesystem::path generation_path(const std::filesystem::path& list, unsigned n) {
  auto p = list;
  return p.replace_extension(".json." + std::to_string(n) + ".bak");
}

std::filesystem::path corrupt_path(const std::filesystem::path& list, std::int64_t unix_seconds) {
  auto p = list;
  return p.replace_extension(".json.corrupt-" +
                             std::to_string(unix_seconds < 0 ? 0 : unix_seconds));
}

namespace {

// With a cache, every item comes from it and `pieces` takes the bytes up to each; the rest is
// in `out`. Without one, everything is written straight into `out`.
jvr_platform::IoResult<void> encode_list(const std::filesystem::path& list, std::uint64_t next_id,
                                         std::span<const model::Item> items,
                                         const std::optional<list::Layout>& columns,
                                         const SettingsRecord& settings,
                                         std::span<const queue::Queue> queues,
                                         std::optional<std::string>* notice, ItemCache* cache,
                                         Encoded& pieces, std::string& out) {
  if (notice) notice->reset();
  if (auto reason = blocked_reason(list)) {
    return std::unexpected(jvr_platform::IoError::with(
        std::make_error_code(std::errc::operation_not_permitted), *reason));
  }
  // One sealing for the settings and the downloads' logins, so the vault learns every
  // keychain entry this file refers to.
  settings::ListSealing sealing(secrets::global());
  const auto copy = sealing.settings(settings);
  // By the item's place, in the list's order; few items have one.
  std::vector<std::pair<std::size_t, model::Login>> logins;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    if (item.request->is_private || !item.login) continue;
    auto& stored = logins.emplace_back(i, model::Login{}).second;
    stored.user = item.login->user;
    if (auto password = sealing.item_password(item.id, item.login->user, item.login->password)) {
      stored.password = std::move(*password);
    }
  }
  sealing.finish();
  if (notice) *notice = copy.notice();
  // The copy is sealed already: its secrets are written as they stand.
  const secrets::prepared::Reset prepared;
  out.reserve(cache ? 4096 : last_size.load(std::memory_order_relaxed) + 4096);
  json::Writer w(out);
  w.begin_object();
  w.key(kListKeys[ListKey::version]);
  w.u64(kVersion);
  w.key(kListKeys[ListKey::next_id]);
  w.u64(next_id);
  w.key(kListKeys[ListKey::items]);
  w.begin_array();
  auto next_login = logins.begin();
  // While items are encoded anew, the next ones are asked for ahead of their turn, so that
  // the encoder does not wait for each of their buffers; kept items are not read at all.
  bool encoding = cache == nullptr;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    if (encoding) {
      if (i + 2 < items.size()) model::read_ahead_record(items[i + 2]);
      if (i + 1 < items.size()) model::read_ahead_texts(items[i + 1]);
    }
    // Downloads from a private browser window are never written down.
    if (item.request->is_private) continue;
    const model::Login* login = nullptr;
    if (next_login != logins.end() && next_login->first == i) login = &(next_login++)->second;
    // A sign-in is sealed anew each time, so its item is never kept.
    if (cache && !login) {
      if (!out.empty()) {
        pieces.add(std::move(out));
        out.clear();
      }
      auto element = cache->element(item, w.at_first(), pieces);
      if (!element) {
        w.fail(std::move(element.error()));
        break;
      }
      encoding = *element;
      w.placed();
      continue;
    }
    model::write_item(w, item, login);
    if (!w.ok()) break;
  }
  // A pass cut short by a failure forgets nothing: the items after it were not asked for.
  if (cache && w.ok()) cache->next_pass();
  w.end_array();
  w.key(kListKeys[ListKey::columns]);
  write_layout(w, columns);
  w.key(kListKeys[ListKey::settings]);
  write_settings(w, copy.settings);
  w.key(kListKeys[ListKey::queues]);
  w.begin_array();
  for (const auto& q : queues)
    queue::write_queue(w, q);
  w.end_array();
  w.end_object();
  if (!w.ok()) {
    return std::unexpected(jvr_platform::IoError::with(
        std::make_error_code(std::errc::illegal_byte_sequence), w.error()));
  }
  if (!cache) last_size.store(out.size(), std::memory_order_relaxed);
  return {};
}

}  // namespace

jvr_platform::IoResult<std::string> encode(const std::filesystem::path& list, std::uint64_t next_id,
                                           std::span<const model::Item> items,
                                           const std::optional<list::Layout>& columns,
                                           const SettingsRecord& settings,
                                           std::span<const queue::Queue> queues,
                                           std::optional<std::string>* notice) {
  Encoded unused;
  std::string out;
  auto done =
      encode_list(list, next_id, items, columns, settings, queues, notice, nullptr, unused, out);
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

jvr_platform::IoResult<Encoded> encode(ItemCache& cache, const std::filesystem::path& list,
                                       std::uint64_t next_id, std::span<const model::Item> items,
                                       const std::optional<list::Layout>& columns,
                                       const SettingsRecord& settings,
                                       std::span<const queue::Queue> queues,
                                       std::optional<std::string>* notice) {
  Encoded pieces;
  std::string out;
  auto done =
      encode_list(list, next_id, items, columns, settings, queues, notice, &cache, pieces, out);
  if (!done) return std::unexpected(std::move(done.error()));
  pieces.add(std::move(out));
  return pieces;
}

jvr_platform::IoResult<std::uint64_t> encode_to(
    Saver& saver, ItemCache& cache, const std::filesystem::path& list, std::uint64_t next_id,
    std::span<const model::Item> items, const std::optional<list::Layout>& columns,
    const SettingsRecord& settings, std::span<const queue::Queue> queues,
    std::optional<std::string>* notice) {
  // A refused list never reaches the saver.
  if (auto reason = blocked_reason(list)) {
    if (notice) notice->reset();
    return std::unexpected(jvr_platform::IoError::with(
        std::make_error_code(std::errc::operation_not_permitted), *reason));
  }
  Encoded pieces;
  const std::uint64_t sequence = saver.queue(list, pieces.handed_on());
  std::string out;
  // On failure the pieces go unended, and the saver drops the write.
  auto done =
      encode_list(list, next_id, items, columns, settings, queues, notice, &cache, pieces, out);
  if (!done) return std::unexpected(std::move(done.error()));
  pieces.add(std::move(out));
  pieces.end();
  return sequence;
}

jvr_platform::IoResult<void> save(std::uint64_t next_id, std::span<const model::Item> items,
                                  const std::optional<list::Layout>& columns,
                                  const SettingsRecord& settings,
                                  std::span<const queue::Queue> queues,
                                  std::optional<std::string>* notice) {
  auto list = path();
  if (!list) return {};
  auto bytes = encode(*list, next_id, items, columns, settings, queues, notice);
  if (!bytes) return std::unexpected(bytes.error());
  return write(*list, *bytes);
}

}  // namespace skerrydownloadmanager::store
