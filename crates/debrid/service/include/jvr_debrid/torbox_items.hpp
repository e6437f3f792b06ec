#pragma once
// TorBox's items (web downloads and torrents): creating one, reading one, judging its state and
// the download links of its files. Include only in asynchronous code: it brings Asio with it.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_debrid/answer.hpp"
#include "jvr_debrid/fault.hpp"
#include "jvr_debrid/http.hpp"
#include "jvr_debrid/session.hpp"
#include "jvr_debrid/torrents.hpp"

namespace jvr_debrid::torbox {

enum class Kind : std::uint8_t { WebDownload, Torrent };

struct File {
  std::uint64_t id = 0;
  std::string name;  // the path inside the item
  std::string short_name;
  std::uint64_t size = 0;
  static answer::Read<File> read(const answer::Value& v);
};

struct Item {
  std::uint64_t id = 0;
  std::string name;
  std::string original_url;
  std::string download_state;
  double progress = 0;
  bool download_finished = false;
  bool download_present = false;
  std::optional<std::string> error;
  std::vector<File> files;
  static answer::Read<Item> read(const answer::Value& v);
};

// The new item's id.
asio::awaitable<std::expected<std::uint64_t, Fault>> create(
    const Http& http, std::string token, Kind kind,
    std::vector<std::pair<std::string, std::string>> form);
asio::awaitable<std::expected<Item, Fault>> item(const Http& http, std::string token,
                                                 std::uint64_t id, Kind kind);
// The id in a creation's data; none is ServiceDown.
std::expected<std::uint64_t, Fault> created_id(const answer::Value& data, Kind kind);
// The item in a list's data: its first element, or the data itself when it is one object.
std::expected<Item, Fault> item_of(const answer::Value& data);
// The address in a download link's data.
std::expected<jvr_engine::url::Url, Fault> link_of(const answer::Value& data);
// Working or Failed, or none once the item is finished and its files can be linked.
std::optional<torrents::Status> state(const Item& item);
// The download address of one file; the token travels in the query.
asio::awaitable<std::expected<jvr_engine::url::Url, Fault>> link(const Http& http,
                                                                 std::string token,
                                                                 std::uint64_t id,
                                                                 std::uint64_t file_id, Kind kind);
// The links of all files, one after another.
asio::awaitable<std::expected<std::vector<torrents::RemoteFile>, Fault>> files(
    const Http& http, std::string token, std::uint64_t id, std::vector<File> files, Kind kind);

// The number of a TorBox id text: digits, one leading "+" allowed, 64 bits at most.
std::expected<std::uint64_t, Fault> torrent_id(std::string_view text);
// Deletes one item.
asio::awaitable<std::expected<void, Fault>> remove(const Http& http, std::string token, Kind kind,
                                                   std::uint64_t id);
// Deletes the web downloads of these ids, in turn; one the account no longer holds counts as
// deleted, and the first other failure stops.
asio::awaitable<std::expected<void, Fault>> release(Session& session,
                                                    std::vector<std::uint64_t> ids);

}  // namespace jvr_debrid::torbox
