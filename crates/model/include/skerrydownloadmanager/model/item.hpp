#pragma once
// One row of the download list: what is kept between runs and what lives only while the
// program runs.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_engine/unlock/kept.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_engine/verify/hash.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_tools/preloaded.hpp"
#include "jvr_tools/subs.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/model/boxed.hpp"
#include "skerrydownloadmanager/model/item_log.hpp"
#include "skerrydownloadmanager/torrents/torrent_spec.hpp"
#include "skerrydownloadmanager/whereis/seen.hpp"

namespace jvr_engine::download {
struct Snapshot;
}

namespace skerrydownloadmanager::model {

struct Live;

enum class Status : std::uint8_t { Queued, Downloading, Stopped, Complete, Error };

std::string_view to_string(Status status);
std::optional<Status> status_named(std::string_view name);

using Subs = jvr_tools::video::Subs;

struct VideoSpec {
  std::string selector;  // the yt-dlp format selector
  Subs subs;
  std::vector<std::filesystem::path> parts;
  bool named = false;

  bool operator==(const VideoSpec&) const = default;
};

struct GallerySpec {
  std::optional<std::uint64_t> limit;  // the most files to fetch; none: all

  bool operator==(const GallerySpec&) const = default;
};

struct PackageTag {
  std::uint64_t id = 0;
  std::string name;
  bool extract = false;
  bool delete_after = false;
  // The archives' password, held in memory only: the list file never holds it.
  std::optional<std::string> password;

  bool operator==(const PackageTag&) const = default;
};

// A cloud transfer of a debrid account.
struct RemoteSpec {
  std::uint64_t account = 0;
  std::optional<std::string> transfer;
  std::filesystem::path folder;
  std::optional<std::string> renamed;

  bool operator==(const RemoteSpec&) const = default;
};

inline constexpr std::size_t kLogLines = 50;

struct Login {
  std::string user;
  std::string password;

  bool operator==(const Login&) const = default;
};

struct Item {
  // Kept in the list file, in the order written.
  std::uint64_t id = 0;
  jvr_engine::url::Url url;  // never holds a user name or password: those are in `login`
  std::string file_name;
  std::filesystem::path dest;
  std::optional<std::uint64_t> size;
  std::uint64_t downloaded = 0;
  Status status = Status::Queued;
  Category category;
  std::string description;
  std::optional<std::string> last_try;
  std::optional<std::string> error;
  std::optional<bool> resumable;
  std::optional<jvr_engine::verify::Hash> checksum;
  std::optional<std::string> added;
  std::optional<std::uint64_t> own_limit;  // bytes per second
  std::optional<VideoSpec> video;
  std::optional<torrents::TorrentSpec> torrent;
  std::optional<GallerySpec> gallery;
  ItemLog log;
  bool name_from_url = false;
  bool number_at_start = false;
  std::optional<PackageTag> package;
  std::optional<std::uint64_t> group;
  std::optional<whereis::Seen> server;
  bool direct = false;
  std::optional<RemoteSpec> remote;
  std::optional<std::string> rename_on_complete;
  bool preexisting_folder = false;
  bool moved_away = false;
  std::optional<std::string> referer;
  std::optional<std::string> page;
  // A video's stream address once known: most rows have none.
  Boxed<std::optional<jvr_engine::url::Url>> file_url;
  std::optional<std::vector<std::filesystem::path>> written_files;
  // What a debrid service made for this row's unlocks and keeps until the row's release
  // deletes it, oldest first.
  std::vector<jvr_engine::unlock::Kept> debrid_items;

  // Only while the program runs. The outside request that made the row: empty for rows read
  // from the list file, which is most of a long list.
  Boxed<jvr_ipc::Command> request;
  std::optional<Login> login;
  // The video window's look-up, kept for the video job started from it.
  std::optional<jvr_tools::video::Preloaded> preloaded;
  // (checked bytes, total bytes) while the torrent service checks a stopped torrent's pieces.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> torrent_check;
  // The running job; present exactly while the item runs. Copies share it: work on a copy
  // away from the list takes `place_copy`, which has none.
  std::shared_ptr<Live> live;
  // The last progress copy of the job, what the list and the progress window draw.
  std::shared_ptr<const jvr_engine::download::Snapshot> last_snapshot;
  // The notices of the last run and the files its job produced.
  std::vector<std::string> notices;
  std::vector<std::filesystem::path> produced;

  // A new row, "Queued", stamped as added now. A user name and password in the address move
  // into `login`.
  static Item make(std::uint64_t id, jvr_engine::url::Url url, std::filesystem::path dest,
                   Category category);

  // Appends a history line stamped now, dropping the oldest beyond 50 lines.
  void note(std::string text);
  // Stores the referer; an empty text is kept as none.
  void set_referer(std::optional<std::string> referer);
  // A row without a running job may start unless it is downloading, or complete and not a
  // gallery (a gallery fetches what is new).
  bool can_start() const;
  // The outside request as the row's downloads send it: a row read from the list file has
  // only its referer left of it.
  jvr_ipc::Command sent_request() const;

  // The persisted members only.
  bool same_record(const Item& other) const;

  // The list's texts and queries of a row (texts/item_texts.cpp).
  std::string status_text() const;
  // "{percent} at {service}" while a debrid service works on the download.
  std::optional<std::string> at_service() const;
  // "Checking {percent}" while a torrent checks its pieces.
  std::optional<std::string> torrent_checking() const;
  // Verifying or merging after the transfer; `short_form` for the status cell.
  std::optional<std::string> finishing(bool short_form) const;
  // Done so far, 0 to 1; none without a known size above 0.
  std::optional<double> fraction() const;
  // Empty when unknown.
  std::string time_left() const;
  std::optional<std::string> web_page() const;
  // The address the file itself comes from: a video's stream while it runs, else its file
  // address once known; any other download's own address.
  jvr_engine::url::Url file_address() const;
  // Whether the item still owns its destination name when names are handed out.
  bool holds_place() const;
  // The resume state file beside the destination reads and records this item's address.
  bool owns_resume_state() const;
  // The naming members of this item on a fresh one without job, snapshot or log.
  Item place_copy() const;

  // Copies the running job's progress into the item (jobs/poll.cpp); true when the job ended
  // during this call.
  bool poll();
  bool poll_at(std::chrono::steady_clock::time_point now);
};

// Appends (now, text) to a log, keeping at most 50 lines unless it already held more.
void push_log(ItemLog& log, std::string_view text);
// Appends (seconds, text), first dropping the oldest line when 50 or more are kept.
void push_log(ItemLog& log, std::int64_t seconds, std::string_view text);

// The current local time as "%b %d %H:%M:%S %Y" with English month names.
std::string now_stamp();

// Takes a user name and password out of an address into a login.
std::pair<jvr_engine::url::Url, std::optional<Login>> split_login(const jvr_engine::url::Url& url);

}  // namespace skerrydownloadmanager::model
