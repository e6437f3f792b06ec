#pragma once
// A download's progress window: its own native window with the download's figures, its
// pause, resume and cancel buttons, a speed limit, the choices for when it completes, the name
// it will take and its connections. The window never changes the list: each frame it returns
// one `Action`, which the dialog pass applies.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "jvr_tools/streams.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/progress/action.hpp"
#include "skerrydownloadmanager/progress/glide.hpp"
#include "skerrydownloadmanager/queue/queue.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace jvr_engine::download {
struct Snapshot;
}

namespace skerrydownloadmanager::torrents {
class Host;
}

namespace skerrydownloadmanager::progress {

struct TorrentView;

// A typed rate in KB per second as bytes per second, saturated rather than wrapped.
std::uint64_t kb_to_bytes(std::uint64_t kb);
// The digits of a number field: everything else removed.
std::string digits_only(std::string_view text);
// The field's value: decimal with one leading "+" allowed; empty, unreadable or too large: 0.
std::uint64_t field_value(std::string_view text);
// A byte rate as the fields show it in KB per second: rounded down, but 1 below 1024.
std::string kb_text(std::uint64_t bytes_per_second);

// The window's title: "{percent}% {name}" with the isolated name, or the name alone.
std::string window_title(const model::Item& item);
// The "Downloaded" value: the size, and with a fraction its percentage.
std::string downloaded_text(std::uint64_t bytes, std::optional<double> fraction);
// The first letter upper-cased in the interface language.
std::string sentence_start(std::string_view text);
// The status page's line for a video that yt-dlp downloads by itself.
std::string helper_line(const jvr_tools::streams::Helper& reason);

struct Progress {
  using Clock = std::chrono::steady_clock;

  std::uint64_t id = 0;
  bool details_shown = true;
  std::uint8_t current_tab = 0;  // 0 status, 1 speed limiter, 2 on completion
  std::vector<std::uint8_t> hidden_tabs;
  std::uint8_t torrent_tab = 0;
  bool hidden = false;
  bool tray_button = false;
  bool minimize_hides = false;

  bool use_limiter = false;
  bool limiter_loaded = false;
  bool remember_limit = false;
  bool limit_uploads = false;
  std::string limit_text = "10";
  std::string upload_text = "50";
  std::optional<std::pair<std::optional<std::uint64_t>, bool>> pending_limit;
  std::optional<std::optional<std::uint64_t>> pending_upload;

  bool show_complete = true;  // "Show download complete dialog"
  bool hang_up = false;
  bool exit_when_done = false;
  bool turn_off = false;
  bool force_close = false;
  int turn_off_kind = 0;  // 0 shut down, 1 sleep, 2 hibernate

  std::string rename_text;
  std::optional<std::string> pending_name;
  // Outer none: nothing to send; inner none: send "no rename".
  std::optional<std::optional<std::string>> rename_request;
  std::optional<Clock::time_point> rename_edited_at;
  bool rename_synced = false;
  bool saved = false;
  std::optional<std::string> rename_block_reason;
  // The background check of whether the download may take a new name, by guard stamp.
  launch::Asked<std::uint64_t, std::optional<std::string>> guard;

  Glide glide;
  std::vector<Piece> shown_pieces;  // the glided segments of this frame
  bool slow_pace = true;
  bool raise = false;                  // the controller asked for the window to come forward
  std::shared_ptr<tk::Images> images;  // the server line's and the tables' icons
  std::optional<Action> pending_action;
  // The torrent service, handed over by the dialog pass; none when the record is made.
  std::shared_ptr<const torrents::Host> torrent_host;
  // Sharing goes on after the download finishes (the dialog pass keeps it as set).
  bool keep_sharing = false;
  // Why yt-dlp fetches this video by itself, set by the dialog pass; none for any other row.
  std::optional<jvr_tools::streams::Helper> video_helper;

  static Progress make(std::uint64_t id, bool show_complete);

  // One frame of the window from the main window's pass; the action it asks for.
  Action show(tk::Ui& main, const model::Item& item);
  // The content below the title bar at (x, y); `fraction` is the glided bar's.
  Action body(tk::Ui& ui, float x, float y, const model::Item& item,
              const jvr_engine::download::Snapshot* snapshot, std::optional<double> fraction);
  // "status", "limit", "done", or a torrent page's name.
  void show_tab(std::string_view name);

  void commit_rename(std::optional<std::string> name);
  // How long until the autosave should run again, or none.
  std::optional<Clock::duration> poll_rename_autosave(Clock::time_point now);
  std::optional<std::optional<std::string>> take_confirmed_rename() {
    return std::exchange(rename_request, std::nullopt);
  }
  void sync_rename_from_item(const model::Item& item);
  void on_rename_text_changed(Clock::time_point now);
  // The when-done order; none while the download-complete window follows instead.
  std::optional<queue::WhenDone> when_done() const;

  // The pages (status.cpp, limiter.cpp, completion.cpp, connections.cpp).
  void status_page(tk::Ui& ui, float x, float y, const model::Item& item,
                   const jvr_engine::download::Snapshot* snapshot, std::optional<double> fraction);
  void rename_row(tk::Ui& ui, float x, float y, const model::Item& item, float column);
  void limiter_page(tk::Ui& ui, float x, float y, const model::Item& item);
  void load_limiter(const model::Item& item);
  void completion_page(tk::Ui& ui, float x, float y, const model::Item& item);
  // The limiter's decision after its widgets: what `pending_limit` becomes.
  void decide_limit(bool limiter_changed, bool remember_changed, bool committed);
  void decide_upload(bool uploads_changed, bool committed);
  // Takes what a frame without its own action returns, in order.
  Action take_pending();
  // A torrent's details area (torrent_details.cpp) from the caller's origin; the Files page
  // leaves its choice in `pending_action`.
  void torrent_details(tk::Ui& ui, winui::Painter& p, float x, float y, const model::Item& item);
  // The run's numbers for a running torrent (empty without any); else the service's for its
  // record, none when it has none.
  std::optional<TorrentView> torrent_view(const model::Item& item) const;
};

// The connection view under the buttons (connections.cpp).
// A segment's columns of the bar's 511 for a file of `size` bytes (not 0): its start marker's, and
// the last one its done part fills (none past the marker when `last` is not above `start`).
struct SegmentColumns {
  double start = 0;
  double last = 0;
};
SegmentColumns segment_columns(std::uint64_t start, double done, std::uint64_t size);
void segment_bar(tk::Ui& ui, float x, float y, std::span<const Piece> segments,
                 std::optional<std::uint64_t> size);
void connections(tk::Ui& ui, float x, float y, const jvr_engine::download::Snapshot* snapshot);

}  // namespace skerrydownloadmanager::progress
