/*
 * Takes a TorBox item from submission to download links. create posts the form and gives an id,
 * item fetches that id's entry, state judges whether it failed, is still working or is ready, and
 * link or files then ask for addresses. Kind picks the paths and member names, so the same kind
 * must go with an id through all the calls. Each reply is interpreted by a function that needs no
 * network: created_id, item_of, state and link_of.
 */
#include "jvr_debrid/torbox_items.hpp"

#include <algorithm>

#include "jvr_debrid/torbox.hpp"
#include "kiln_i18n/case.hpp"

namespace jvr_debrid::torbox {
namespace {

std::string_view list_of(Kind kind) {
  return kind == Kind::WebDownload ? "webdl" : "torrents";
}

// True for empty text as well as for whitespace, so an error member holding just spaces doesn't
// fail an item.
bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

}  // namespace

// The id is the one member marked must, because link builds its file_id from it.
answer::Read<File> File::read(const answer::Value& v) {
  return answer::record<File>(v, answer::must("id", &File::id), answer::may("name", &File::name),
                              answer::may("short_name", &File::short_name),
                              answer::may("size", &File::size));
}

answer::Read<Item> Item::read(const answer::Value& v) {
  return answer::record<Item>(v, answer::may("id", &Item::id), answer::may("name", &Item::name),
                              answer::may("original_url", &Item::original_url),
                              answer::may("download_state", &Item::download_state),
                              answer::may("progress", &Item::progress),
                              answer::may("download_finished", &Item::download_finished),
                              answer::may("download_present", &Item::download_present),
                              answer::may("error", &Item::error),
                              answer::may("files", &Item::files));
}

// The token and form are taken by value so they live in the coroutine's frame while it is
// suspended. http is a reference and has to outlive the call.
asio::awaitable<std::expected<std::uint64_t, Fault>> create(
    const Http& http, std::string token, Kind kind,
    std::vector<std::pair<std::string, std::string>> form) {
  const auto path =
      kind == Kind::WebDownload ? "webdl/createwebdownload" : "torrents/createtorrent";
  Request request = http.post_form(url(http.services(), path), form);
  Http::bearer(request, token);
  auto data = co_await call(http, std::move(request));
  if (!data) co_return std::unexpected(std::move(data.error()));
  co_return created_id(*data, kind);
}

// The member's name depends on the kind, and the id has to be an unsigned JSON number. For a
// torrent, {"torrent_id": 42} gives 42, while "42" as a string, -1 or a missing member gives
// ServiceDown.
std::expected<std::uint64_t, Fault> created_id(const answer::Value& data, Kind kind) {
  const char* member = kind == Kind::WebDownload ? "webdownload_id" : "torrent_id";
  if (data.is_object()) {
    const auto id = data.find(member);
    if (id != data.end() && id->is_number_unsigned()) return id->get<std::uint64_t>();
  }
  return std::unexpected(Fault(ServiceFault::ServiceDown{}));
}

asio::awaitable<std::expected<Item, Fault>> item(const Http& http, std::string token,
                                                 std::uint64_t id, Kind kind) {
  const auto list = url(http.services(), std::string(list_of(kind)) + "/mylist");
  Request request = http.get(list.with_query("id=" + std::to_string(id) + "&bypass_cache=true"));
  Http::bearer(request, token);
  auto data = co_await call(http, std::move(request));
  if (!data) co_return std::unexpected(std::move(data.error()));
  co_return item_of(*data);
}

// The data may be a list or a bare object. A list gives its first element and the rest is ignored;
// an empty list, null or a scalar means the item isn't there and gives FileUnavailable.
std::expected<Item, Fault> item_of(const answer::Value& data) {
  const answer::Value* element = nullptr;
  if (data.is_array() && !data.empty()) element = &data.front();
  if (data.is_object()) element = &data;
  if (element == nullptr) return std::unexpected(Fault(ServiceFault::FileUnavailable{}));
  // Qualified because the parameter named data hides the function of that name.
  return torbox::data<Item>(*element);
}

// An empty result means the item is ready for link. The order of the checks matters: an item with
// an error text is failed even when its finished flags are set.
std::optional<torrents::Status> state(const Item& item) {
  const std::string lower = kiln_i18n::unicode_lower(item.download_state);
  if (item.error && !blank(*item.error)) {
    return torrents::Status::Failed{ServiceFault::Other{*item.error}};
  }
  // Any state containing "fail" counts, in any letter case, but "error" has to be the whole word.
  // The fault keeps the service's own spelling, not the lowered one.
  if (lower.find("fail") != std::string::npos || lower == "error") {
    return torrents::Status::Failed{ServiceFault::Other{item.download_state}};
  }
  // Both flags are needed: an item that is finished but not present still reports as working.
  if (item.download_finished && item.download_present) return std::nullopt;
  // Progress is taken as a fraction here, not a percentage, and held to the range: 1.2 becomes
  // 1.0.
  const double fraction = std::clamp(item.progress, 0.0, 1.0);
  return torrents::Status::Working{lower.empty() ? "queued" : lower, static_cast<float>(fraction)};
}

// The token travels in the query here, not as a bearer header, so it is percent-encoded to keep a
// character such as & from splitting the query. The id's member is web_id for web downloads,
// unlike the webdownload_id that created_id reads.
asio::awaitable<std::expected<jvr_engine::url::Url, Fault>> link(const Http& http,
                                                                 std::string token,
                                                                 std::uint64_t id,
                                                                 std::uint64_t file_id, Kind kind) {
  const auto at = url(http.services(), std::string(list_of(kind)) + "/requestdl");
  const std::string member = kind == Kind::WebDownload ? "web_id" : "torrent_id";
  const std::string query = "token=" + jvr_engine::url::percent_encode(token) + "&" + member + "=" +
                            std::to_string(id) + "&file_id=" + std::to_string(file_id) +
                            "&redirect=false";
  auto data = co_await call(http, http.get(at.with_query(query)));
  if (!data) co_return std::unexpected(std::move(data.error()));
  co_return link_of(*data);
}

// The data has to be a string holding an address that parses and isn't opaque; anything else gives
// the same fault.
std::expected<jvr_engine::url::Url, Fault> link_of(const answer::Value& data) {
  if (data.is_string()) {
    auto parsed = jvr_engine::url::Url::parse(data.get_ref<const std::string&>());
    if (parsed && !parsed->opaque()) return std::move(*parsed);
  }
  return std::unexpected(Fault(ServiceFault::Other{"the service gave a link JVR can't read"}));
}

// Asks for one link per file, one after another, and keeps the files' order. The first failure
// ends the call and drops the links already gathered; an empty list gives an empty result without
// a request.
asio::awaitable<std::expected<std::vector<torrents::RemoteFile>, Fault>> files(
    const Http& http, std::string token, std::uint64_t id, std::vector<File> files, Kind kind) {
  std::vector<torrents::RemoteFile> out;
  for (const File& f : files) {
    auto got = co_await link(http, token, id, f.id, kind);
    if (!got) co_return std::unexpected(std::move(got.error()));
    out.push_back(torrents::RemoteFile{f.name, f.size, got->str()});
  }
  co_return out;
}

}  // namespace jvr_debrid::torbox
