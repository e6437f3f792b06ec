/*
 * Holds the basic rules of a download record: how it is made, when it may start, how its log grows
 * and when two records count as equal. Logins are split off the address at creation, so the
 * address kept in the item is bare. The status names and normal_ip also serve the list file's
 * reader and writer. Seen::from turns what the engine learned about a server into the small record
 * an item keeps.
 */
#include "skerrydownloadmanager/model/item.hpp"
#include "jvr_engine/server/seen.hpp"
#include "kiln_text/utf8.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <tuple>

namespace skerrydownloadmanager::model {

namespace {

// Indexed by the number of a Status and searched by status_named for the way back, so the order
// must match the enum. The list file stores these words, so changing one makes saved lists
// unreadable.
constexpr std::array<std::string_view, 5> kStatusNames{"Queued", "Downloading", "Stopped",
                                                       "Complete", "Error"};

// The fields that same_record compares. A field left out, such as login, live or notices, can
// change without making the record differ.
auto persisted(const Item& i) {
  return std::tie(i.id, i.url, i.file_name, i.dest, i.size, i.downloaded, i.status, i.category,
                  i.description, i.last_try, i.error, i.resumable, i.checksum, i.added, i.own_limit,
                  i.video, i.torrent, i.gallery, i.log, i.name_from_url, i.number_at_start,
                  i.package, i.group, i.server, i.direct, i.remote, i.rename_on_complete,
                  i.preexisting_folder, i.moved_away, i.referer, i.page, i.file_url,
                  i.written_files, i.debrid_items);
}

}  // namespace

std::string_view to_string(Status status) {
  return kStatusNames[static_cast<std::size_t>(status)];
}

std::optional<Status> status_named(std::string_view name) {
  for (std::size_t i = 0; i < kStatusNames.size(); ++i) {
    if (kStatusNames[i] == name) return static_cast<Status>(i);
  }
  return std::nullopt;
}

std::pair<jvr_engine::url::Url, std::optional<Login>> split_login(const jvr_engine::url::Url& url) {
  // A password without a user name still counts as a login.
  if (url.username().empty() && !url.password()) return {url, std::nullopt};
  // The parts are decoded, so "p%40ss" in the address becomes "p@ss" in the login. A missing
  // password becomes an empty one.
  Login login{jvr_engine::url::percent_decode(url.username()),
              jvr_engine::url::percent_decode(url.password().value_or(""))};
  return {url.without_credentials(), std::move(login)};
}

Item Item::make(std::uint64_t id, jvr_engine::url::Url url, std::filesystem::path dest,
                Category category) {
  Item item;
  item.id = id;
  auto [bare, login] = split_login(url);
  item.url = std::move(bare);
  item.login = std::move(login);
  // Lossy on purpose: a name that is not UTF-8 is still shown.
  item.file_name = kiln_text::lossy_utf8(dest.filename().native());
  item.dest = std::move(dest);
  item.category = category;
  item.added = now_stamp();
  return item;
}

void push_log(ItemLog& log, std::string_view text) {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before 1970 would give a negative time; it is logged as 0.
  push_log(log, secs < 0 ? 0 : secs, text);
}

void push_log(ItemLog& log, std::int64_t seconds, std::string_view text) {
  // Drops the oldest line before adding, so a full log stays at kLogLines.
  if (log.size() >= kLogLines) log.pop_front();
  log.push_back(seconds, text);
}

void Item::note(std::string text) {
  push_log(log, text);
}

void Item::set_referer(std::optional<std::string> value) {
  // An empty text is stored as no referer, so sent_request and the list file see a single form of
  // "none".
  if (value && value->empty()) value.reset();
  referer = std::move(value);
}

bool Item::can_start() const {
  if (status == Status::Downloading) return false;
  // A completed gallery may run again; other completed items may not.
  if (status == Status::Complete) return gallery.has_value();
  return true;
}

jvr_ipc::Command Item::sent_request() const {
  // request must hold a value here. The copy is filled in and returned, and the item's own request
  // stays unchanged. A referer in the request wins over the item's.
  jvr_ipc::Command sent = *request;
  if (!sent.referer) sent.referer = referer;
  return sent;
}

bool Item::same_record(const Item& other) const {
  return persisted(*this) == persisted(other);
}

}  // namespace skerrydownloadmanager::model

namespace skerrydownloadmanager::whereis {

Seen Seen::from(const jvr_engine::server::Server& server) {
  Seen seen;
  if (server.address) seen.ip = server.address->to_string();
  if (server.rtt) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*server.rtt).count();
    // Parts of a millisecond are cut off, so 12.9 ms becomes 12, and a negative time becomes 0.
    seen.rtt_ms = static_cast<std::uint32_t>(std::clamp<long long>(ms, 0, UINT32_MAX));
  }
  seen.proxied = server.proxied;
  seen.cdn = server.cdn;
  return seen;
}

// Brings an IP address into one spelling, or returns nothing for other text. IPv6 passes through
// its bytes, so upper case and written-out zeros come back in the lower-case, shortened form.
std::optional<std::string> normal_ip(std::string_view text) {
  std::string s(text);
  char out[INET6_ADDRSTRLEN] = {};
  unsigned char bytes[16];
  // Dotted IPv4 reads only in its standard form (four numbers, none with a leading zero): the
  // text is already what writing the address back would give.
  if (inet_pton(AF_INET, s.c_str(), bytes) == 1) return s;
  if (inet_pton(AF_INET6, s.c_str(), bytes) == 1) {
    if (inet_ntop(AF_INET6, bytes, out, sizeof out) == nullptr) return std::nullopt;
    return std::string(out);
  }
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::whereis
