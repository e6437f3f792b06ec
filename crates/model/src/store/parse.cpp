#include "store/parse.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "model/item_json.hpp"
#include "queue/queue_json.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"
#include "store/files.hpp"
#include "store/kept_json.hpp"
#include "store/layout_json.hpp"
#include "store/list_keys.hpp"

namespace skerrydownloadmanager::store {

namespace json = kiln_json;

namespace {

// A layout that does not read costs the user the column layout, never the downloads: only
// broken JSON fails the whole file.
bool read_columns(json::Reader& r, std::optional<list::Layout>& out) {
  json::Reader trial = r;
  if (read_layout(trial, out)) {
    r = std::move(trial);
    return true;
  }
  const std::string why = trial.error() + " at " + trial.where();
  out.reset();
  if (!r.skip()) return false;
  spdlog::warn("list file: columns: {}; the default columns instead", why);
  return true;
}

// Items read one by one grow their vector by doubling, each time moving every 3.4 KB record read
// so far: once a few are read, room for the rest is taken at once from the bytes they took.
constexpr std::size_t kSampledItems = 16;

bool read_items(json::Reader& r, std::vector<model::Item>& items) {
  if (!r.begin_array()) return false;
  const std::size_t start = r.offset();
  model::ItemLog log_room;
  while (r.next_element()) {
    if (items.size() == kSampledItems) {
      const std::size_t per_item = std::max<std::size_t>((r.offset() - start) / kSampledItems, 1);
      items.reserve(kSampledItems + (r.size() - r.offset()) / per_item + 1);
      advise_huge(items.data() + items.size(),
                  (items.capacity() - items.size()) * sizeof(model::Item));
    }
    if (!model::read_item(r, items.emplace_back(), log_room)) return false;
  }
  // Sampled items much larger than the rest: the room left over is given back.
  if (items.capacity() > 2 * items.size() + kSampledItems) items.shrink_to_fit();
  return r.ok();
}

bool read_member(json::Reader& r, ListKey key, ListFile& out) {
  switch (key) {
    case ListKey::version:
      return json::read_u32(r, out.version);
    case ListKey::next_id:
      return r.u64(out.next_id);
    case ListKey::items:
      return read_items(r, out.items);
    case ListKey::columns:
      return read_columns(r, out.columns);
    case ListKey::settings:
      return read_settings(r, out.settings);
    case ListKey::queues:
      if (!r.begin_array()) return false;
      while (r.next_element()) {
        queue::Queue q;
        if (!queue::read_queue(r, q)) return false;
        out.queues.push_back(std::move(q));
      }
      return r.ok();
  }
  return false;
}

}  // namespace

std::string_view without_bom(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return bytes;
}

std::expected<ListFile, std::string> parse_bytes(std::string_view bytes) {
  json::Reader r(without_bom(bytes));
  ListFile out;
  if (r.begin_object()) {
    json::Members<6> m(kListKeys);
    std::size_t k = 0;
    while (m.next(r, k)) {
      if (!read_member(r, static_cast<ListKey>(k), out)) break;
    }
    if (m.require(r, std::array{ListKey::next_id, ListKey::items}) && !r.at_end()) {
      r.fail("trailing characters");
    }
  }
  if (!r.ok()) return std::unexpected(r.error() + " at " + r.where());
  return out;
}

std::optional<std::uint64_t> peek_version(std::string_view bytes) {
  json::Reader r(without_bom(bytes));
  if (!r.begin_object()) return std::nullopt;
  std::string_view key;
  while (r.next_key(key)) {
    if (key == "version" && r.peek() == json::Kind::Number) {
      std::uint64_t v = 0;
      if (r.u64(v)) return v;
      return std::nullopt;
    }
    if (!r.skip()) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::store
