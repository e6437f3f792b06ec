#pragma once
// The one record that holds the whole state of the running GUI program. It lives on the UI
// thread (the headless loop's thread without a window); other threads reach it only through
// channels and shared slots. Each group of its fields has a header of its own; the windows'
// records are named here, not included, so that a change of one window rebuilds only the
// sources that open, show or read it.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_ipc/channel.hpp"
#include "jvr_ipc/server.hpp"
#include "jvr_platform/taskbar_list.hpp"
#include "skerrydownloadmanager/app/clock.hpp"
#include "skerrydownloadmanager/app/cmd.hpp"
#include "skerrydownloadmanager/app/frames.hpp"
#include "skerrydownloadmanager/app/later.hpp"
#include "skerrydownloadmanager/app/links.hpp"
#include "skerrydownloadmanager/app/list.hpp"
#include "skerrydownloadmanager/app/live_rows.hpp"
#include "skerrydownloadmanager/app/main_window.hpp"
#include "skerrydownloadmanager/app/menus.hpp"
#include "skerrydownloadmanager/app/request_parts.hpp"
#include "skerrydownloadmanager/app/rss_event.hpp"
#include "skerrydownloadmanager/app/windows.hpp"
#include "skerrydownloadmanager/app/work.hpp"
#include "skerrydownloadmanager/chrome/menubar.hpp"
#include "skerrydownloadmanager/finish/finish.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"
#include "skerrydownloadmanager/list/row.hpp"
#include "skerrydownloadmanager/mainwindow/state.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/queue/queue.hpp"
#include "skerrydownloadmanager/rss/store.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"
#include "skerrydownloadmanager/torrents/act.hpp"
#include "skerrydownloadmanager/transfer/transfer.hpp"

namespace jvr_engine::rt {
class Runtime;
}
namespace jvr_torrent {
class Source;
struct Lookup;
}  // namespace jvr_torrent
namespace tk {
class Context;
class Ui;
}  // namespace tk
namespace jvr_ipc::api {
struct VideoLookupAnswer;
}
namespace skerrydownloadmanager::debrid {
struct Route;
}
namespace skerrydownloadmanager::dialogs {
enum class Start : std::uint8_t;
}
namespace skerrydownloadmanager::cnl {
enum class Answer : std::uint8_t;
}
namespace skerrydownloadmanager::videodlg {
struct VideoAdd;
}
namespace skerrydownloadmanager::playlistdlg {
struct PlaylistAdd;
}
namespace skerrydownloadmanager::gallerydlg {
struct GalleryAdd;
}
namespace skerrydownloadmanager::torrentdlg {
struct TorrentAdd;
}
namespace skerrydownloadmanager::rssdlg {
struct Act;
}
namespace skerrydownloadmanager::properties {
struct Changes;
}
namespace skerrydownloadmanager::scheduler {
struct Action;
}
namespace skerrydownloadmanager::grabber {
struct Picked;
}

namespace skerrydownloadmanager::app {

struct Pending;

// Deletes a destination's resume state and part file and, with `with_file`, puts the file
// itself in the trash; the outcome of the file's removal.
std::error_code remove_files_of(const std::filesystem::path& dest, bool with_file);

// The progress windows of downloads completed this frame close at once, or after a short pause
// when they are visible; the ids whose windows are due now, in order.
std::vector<std::uint64_t> finished_windows(
    std::span<const std::uint64_t> completed, std::span<const progress::Progress> progress_windows,
    std::vector<std::pair<std::uint64_t, Clock::time_point>>& closing_windows,
    Clock::time_point now, const std::function<bool(std::uint64_t)>& is_complete);

// The notice for a row that cannot be moved now.
Notice cant_move_notice();

// What became of a video handed to the list: added, put in place of a row with the same address
// and format (whose file was still there or not), the existing row opened, or the user asked.
struct AddedVideo {
  enum class Kind : std::uint8_t { Added, Replaced, Opened, Asked };
  Kind kind = Kind::Added;
  std::optional<std::uint64_t> existing;
  bool file_there = false;
  bool operator==(const AddedVideo&) const = default;
};

// The Drive file behind a video the browser saw playing: the page itself when it is a Drive
// file's address, or the page that played it when the stream came from Google's servers.
std::optional<std::string> drive_file_behind_player(const jvr_ipc::Command& command);

// Why the row's file or folder must keep its name, as the untranslated sentence; none when it
// may be renamed. `folder` tells whether the rename acts on a folder.
std::optional<std::string_view> deferred_rename_disabled_reason_with(
    const model::Item& row, bool folder, const std::filesystem::path& download_dir,
    const settings::Settings& settings, std::span<const model::Item> rows, const rss::Store& feeds);

class App {
 public:
  // Builds the state from what the start-up prepared; never fails. `sink` feeds the
  // remote-control server. `start_mode` 1: the window starts hidden in the tray; kNoWindow:
  // there is no window at all (headless mode).
  static constexpr int kNoWindow = 2;
  static std::unique_ptr<App> make(std::shared_ptr<tk::Context> context,
                                   std::shared_ptr<jvr_engine::rt::Runtime> runtime,
                                   jvr_ipc::Receiver<jvr_ipc::Incoming> incoming,
                                   jvr_ipc::Sink sink, store::Loaded loaded, int start_mode);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Winds the work down and writes the list once more; runs once (the destructor runs it
  // when nobody did). Gives the final write's failure, if any.
  std::optional<std::string> shut_down();

  // The once-per-frame logic pass.
  void tick(tk::Context& ctx);
  // The answer line of a request that waits for one.
  std::string answer(const jvr_ipc::Command& command);
  // The browser's in-page quality menu: a look-up, a poll or a pick.
  jvr_ipc::api::VideoLookupAnswer quality_menu(const jvr_ipc::Command& command);
  // Offers a new pairing code of the service and answers it with the addresses and a QR code;
  // the "remote-off" error while it listens nowhere.
  static std::string pair_answer(const std::optional<jvr_remote::Remote>& service);
  // An outside command that needs no answer record; used up. Gives what the channel answers
  // its sender: "ok", or the error record of a refusal known at once.
  std::string handle_command(jvr_ipc::Command command);
  // Takes in what running work reports and hands the changed list to the saver.
  void poll();
  // Shows a failed list write once per distinct sentence; none: the write went through.
  void report_save(const std::optional<std::string>& error);
  // Hands the list to the saver now, outside the spacing; the write's number, none when the
  // list could not be encoded (reported) or there is no list file.
  std::optional<std::uint64_t> save_list_now();
  // Removes the state files that saves up to `saved` made needless.
  void drop_ended_states(std::uint64_t saved);
  // Takes rows whose add was answered with a failed save off the list, with the files they
  // made; a running one is stopped first and goes when its run has ended.
  void take_back(const std::vector<std::uint64_t>& ids);
  // Tells the sentence of sign-ins a save could not seal, once for each new sentence.
  void report_unsealed(std::optional<std::string> sentence);

  // The row with the id; none when it is gone. The writable form marks the row changed for the
  // next save: every change of a row goes through it, `mark_changed` or `set_status`.
  model::Item* item(std::uint64_t id);
  const model::Item* item(std::uint64_t id) const;
  // Each row's position in `list.items` by id, made in one pass: what an operation on many ids
  // looks them up in (the first row of an id that appears twice).
  std::unordered_map<std::uint64_t, std::size_t> positions() const;
  // Marks a row reached otherwise (a pass over the list) changed for the next save.
  void mark_changed(const model::Item& row) {
    links.list_pieces.changed(row.id);
    list.kept_rows.changed(row.id);
  }
  void set_status(model::Item& row, model::Status status);
  // The positions in `list.items` of the rows that run, are marked downloading or are
  // torrents, in list order: what a frame's passes walk instead of the whole list.
  std::span<const std::size_t> live_rows() { return live_rows_.rows(list.items); }
  // Tells those passes of a row that came to run or became a torrent outside `start`,
  // `set_status` and the torrent addition.
  void note_live(const model::Item& row) { live_rows_.note(row, list.items); }

  // Starts or resumes the row; every start goes through here. `show` asks for its progress
  // window.
  void start(std::uint64_t id, bool show);
  // Rows that waited for open files start, in order, as far as the budget holds them.
  void start_rows_given_room();
  // A row waiting for open files waits no more; false when it was not waiting.
  bool stop_waiting_for_room(std::uint64_t id);
  // Debrid accounts (debrid_cloud.cpp). Hands the registry the enabled accounts and a new
  // client whenever they or the network settings change, then refreshes the host lists.
  void debrid_tick();
  // A cloud-torrent row for the first account that takes torrents; none when debrid torrents
  // are off or no account takes them.
  std::optional<std::uint64_t> add_remote_torrent(jvr_engine::url::Url address,
                                                  std::filesystem::path folder,
                                                  model::Category category, bool now,
                                                  std::optional<std::string> name);
  // A magnet link sent straight to the account's cloud, into the Torrents folder, started.
  std::optional<std::uint64_t> debrid_shortcut(std::string_view source);
  // A cloud-torrent row's start: its job at the service.
  void start_remote(std::uint64_t id, bool show);
  // Deletes what the account keeps for an ended or removed download's unlocked address.
  void release_link(std::uint64_t id);
  void release_link(model::Item& row);

  // Torrents (torrent_*.cpp). A torrent row's start: its run put in the session.
  void start_torrent(std::uint64_t id, bool show);
  // Hands a user action to the torrent host unless one runs for that torrent.
  void torrent_act(std::uint64_t id, torrents::Act act);
  // `in_order` flips the row's in-order flag, else its ends-first flag.
  void toggle_torrent_order(std::uint64_t id, bool in_order);
  // A new torrent row from a decided add, started or queued; false when it was not added.
  std::pair<bool, std::uint64_t> add_torrent(torrentdlg::TorrentAdd add);
  // Lists the source's metadata on a task; the slot fills once.
  std::shared_ptr<torrents::LookupSlot> look_up_torrent(
      const jvr_torrent::Source& source, std::shared_ptr<jvr_torrent::Lookup> lookup = nullptr);
  // The add-torrent window for the source (empty: none yet), or the source kept until the
  // open one closes (torrent_window.cpp).
  void open_torrent_dialog_with(std::string source, std::optional<RequestParts> request);
  // "Open torrent file...": the system's file picker, whose answer opens the window.
  void pick_torrent_file();
  // Row 0, step 4: the existing-files question shown by name.
  void existing_files_row(tk::Ui& ui);
  // Row 19: the handler of magnet links and .torrent files settled once a run, and sharing
  // kept as asked (torrent_settings_rows.cpp).
  void torrent_handler_row();
  // Row 20: Torrent settings, its choice written and applied.
  void torrent_settings_row(tk::Ui& ui);
  // The notice that the desktop still opens torrents with other programs.
  void tell_torrent_defaults();
  // Row 24: the add-torrent window, and the sources handed over that wait for it.
  void torrent_dialog_row(tk::Ui& ui);
  // Row 22: Add trackers, the typed trackers handed to the torrent.
  void add_trackers_row(tk::Ui& ui);
  // Row 23: a torrent download's file list; its choice applied as it changes.
  void torrent_files_row(tk::Ui& ui);
  // The per-pass torrent work: session options, limits, outcomes, numbers, blocklist, idle stop.
  // Then the feed work.
  void torrent_tick();
  void torrent_session_tick();
  void torrent_outcomes();
  void torrent_accounts();
  // Adds the waiting remote torrents whose metadata has come.
  void remote_torrents_tick();
  // Starts the look-up of a torrent a caller is told to wait for; a magnet's is kept in the
  // torrents folder until it has an outcome (torrent_add.cpp).
  void wait_for_torrent(RemoteTorrent waiting, jvr_torrent::Source source);
  // The waiting records of an earlier run, looked up again.
  void take_up_waiting();
  // The records of torrents that became rows, once the list save `saved` holds them.
  void drop_settled_waiting(std::uint64_t saved);
  // The files of the program's own that were refused since the last pass: logged and, with a
  // window, shown in its message row (the headless program prints them itself).
  void tell_refused_files();
  // The torrents the session may keep.
  torrents::Keep session_hashes() const;
  // The complete torrents still below their share limits, in list order.
  std::vector<std::string> complete_torrents() const;
  static std::set<std::string> torrent_hashes(std::span<const model::Item> rows);

  // Feeds (rss_*.cpp): the per-pass feed work at the end of the torrent tick.
  void rss_tick();
  // Starts fetching the feed unless a fetch of it is in flight.
  void rss_fetch(std::uint64_t feed);
  // Starts looking up the torrent of an entry the rule took.
  void rss_look_up(std::uint64_t rule, std::uint64_t feed, const rss::Article& article);
  // Turns a looked-up torrent into a download, or notes why not.
  void rss_add(RssEvent::LookedUp event);
  // Hands the store to the "rss saver".
  void save_rss();

  // Gives the row a numbered name when another row already owns its file.
  void claim_place(std::uint64_t id);
  // The engine options and extra headers of a request for `address`.
  RequestParts request_parts(const jvr_engine::url::Url& address,
                             const std::optional<model::Login>& login,
                             const jvr_ipc::Command& request, bool direct) const;
  // The routing through the debrid accounts for the current settings.
  debrid::Route debrid_route() const;

  // A new row at the end of the list, not started; its id.
  std::uint64_t push_item(jvr_engine::url::Url url, std::filesystem::path dest,
                          model::Category category, std::string description,
                          std::optional<std::uint64_t> size, std::optional<model::Login> login,
                          jvr_ipc::Command request, std::string_view source);
  void start_queue(std::size_t index);
  void stop_queue(std::size_t index);
  // Puts the ids at the end of the first queue; with `ask`, asks which queue unless that
  // question is open already.
  void queue_later(const std::vector<std::uint64_t>& ids, bool ask);
  // Adds the rows of `ids` that exist to the queue's members, once each; `leave_others` takes
  // them out of every other queue and leaves finished rows out of a queue that does not keep
  // files in step.
  void join_queue(std::size_t index, std::span<const std::uint64_t> ids, bool leave_others);
  // Takes the ids out of every queue.
  void leave_queues(std::span<const std::uint64_t> ids);
  // Cancels every running job and keeps those rows from the queue runner.
  void stop_all();
  // The queue runner's tick: start and stop times, the queues' downloads within their limits
  // and retries, their ends; then the wake timer and the keep-awake request.
  void tick_queues();
  // The same at a given local time (none: not known yet) and monotonic time.
  void tick_queues_at(const std::optional<clock::LocalTime>& local, Clock::time_point now);
  // The end of a queue's run: its sound, its file to open and its when-done actions.
  void queue_done(std::size_t index);
  // The events of the settings' sounds, in their order.
  enum class Sound : std::uint8_t { Complete, Failed, QueueStarted, QueueEnded };
  // Plays the event's sound when it is on and a file is chosen.
  void play_event_sound(Sound which);

  // Removes a row that does not run; `files_too` also takes its files away.
  void remove_download(std::uint64_t id, bool files_too);
  void remove_downloads(const std::vector<std::uint64_t>& ids, bool files_too);
  // Both of them: the rows of `ids` that exist and do not run leave in one pass over the list,
  // whatever the number of ids; the ids taken off, in the order given.
  std::vector<std::uint64_t> take_off(std::span<const std::uint64_t> ids, bool files_too);
  // Once the files of removed rows are all gone (trashed.cpp): tells the user which went for
  // good rather than to a trash, and which could not be deleted.
  void take_trashed();
  // Tells the user which files went for good rather than to a trash.
  void tell_kept_out_of_trash(const std::vector<std::string>& names);

  // The link grabber (grabbing.cpp): links shown in it, opening it when it is closed; the
  // checks and page reads due now; its per-frame step before its window shows; its outcome
  // (none: cancelled or closed; else whether the picked downloads start); the picked packages
  // as downloads.
  void show_import(const std::vector<transfer::Imported>& rows, std::string_view source);
  void grabber_checks();
  void grabber_reads();
  void grabber_step();
  void grabber_row(tk::Ui& ui);
  // The RSS window (rss_window.cpp) and what it asks.
  void rss_row(tk::Ui& ui);
  void rss_act(rssdlg::Act act);
  void grabber_done(std::optional<bool> start);
  void add_grabbed(const std::vector<grabber::Picked>& picked, bool start);

  // Click'n'Load (cnl_steps.cpp): the receiver switched on or off, a failure to start becoming
  // the "Click'n'Load" notice; the frame's intake of posts; the user's answer to the question.
  void cnl_listen(bool on);
  void cnl_posts(tk::Context& ctx);
  void cnl_answered(cnl::Answer answer);

  // Reads a list file of addresses on a worker thread.
  void import_file(const std::filesystem::path& path);
  // Takes in the list reads that finished.
  void poll_imports();
  void imported(const std::filesystem::path& path, const transfer::ListRead& read);
  // Texts dropped together: addresses, list files, torrent files and magnet links.
  void dropped(const std::vector<std::string>& dropped_items);
  // Import and Export through the system file dialogs (pickers.cpp); `ef2`: an EF2 export
  // file, else a text list. A dialog already asked for under the same key is not asked again.
  void import_list(bool ef2);
  void export_list(bool ef2);
  // Writes every row to the file at once; a failure becomes the "Export" notice.
  void export_to(const std::filesystem::path& path, bool ef2);
  // The frame's part: the dialogs asked for go to the picker plug-in, and the answers that
  // came go to their operations, in a fixed order of keys.
  void start_picks(tk::Ui& ui);
  void poll_picks(tk::Ui& ui);
  // Theme files (theme_files.cpp): the theme menu's list, and a file copied in and chosen.
  void list_theme_files();
  void pick_theme_file();
  void add_theme_file(tk::Context& context, const std::filesystem::path& path);

  void quit() { frames.quitting = true; }
  // The settings as the list file gets them: the run's own changes left out.
  settings::Settings settings_on_disk() const;
  // How long the controller may sleep before it wants the next frame.
  Clock::duration next_frame_in() const { return next_frame_; }

  // Speed limits (limits.cpp). The per-download limit on every running job, then the helper
  // programs whose limits changed are restarted.
  void apply_speed_limit();
  // The (per-job, global) limits a helper program for the id would get now.
  std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>> limits_for(
      std::uint64_t id) const;
  // The rate on a helper program's command line: its limit, within its share of the limiter.
  std::optional<std::uint64_t> helper_rate(std::uint64_t id) const;
  // Books a helper program's start for the id; the rate it gets.
  std::optional<std::uint64_t> helper_starts(std::uint64_t id);
  void reapply_helper_limits();
  // Stops the downloads and starts them again once their jobs have ended.
  void restart_helpers(const std::vector<std::uint64_t>& ids);
  void limit_restart_tick();
  // Splits the global limit between the torrent session and the transfers.
  void apply_global_limit(Clock::time_point now);

  // The network settings watch (net_watch.cpp): publishes the proxy and DNS choices and
  // restarts the running downloads they change.
  void share_network_settings();
  // Follows the route through the chosen network adapter.
  void network_adapter_tick();
  void route_changed(const jvr_engine::net::Route& fresh);

  // When-done actions (when_done.cpp): the quick ones at once; a turn-off is only armed.
  void when_done(const queue::WhenDone& request);
  // Without a window the controller runs the armed turn-off's countdown itself: the action
  // is carried out once its deadline has passed.
  void turn_off_tick();
  // Carries the armed turn-off out now and disarms it.
  void turn_off_now();
  // Disarms a pending turn-off; false when none was armed.
  bool cancel_turn_off();

  // A copied download address goes on as a command of its own (desktop_steps.cpp).
  void watch_clipboard();
  // Looks for a newer version shortly after the start and then once a day, and opens the
  // Updates window on one it finds (update_check.cpp).
  void auto_update_check();
  // The taskbar button shows the running downloads' progress; only changes are sent.
  void taskbar_progress();
  // The list answer's free space (answer.cpp).
  std::optional<std::uint64_t> measure_free_space() const;

  // Group A: links to the rest of the system. The groups are declared in release order,
  // and so are the fields inside each.
  Links links;

  // Group B: the list and its organisation.
  List list;

  // Group C: running work that reports back.
  Work work;

  // Group D: main-window state that is not a dialog.
  MainWindow main_window;
  // The desktop's services the tick drives, given by the window's start (tests leave them
  // out). The link watcher, switched on or off, gives the text copied since the last call.
  std::function<std::optional<std::string>(bool watching)> copied_text;
  std::unique_ptr<jvr_platform::TaskbarList> taskbar;
  std::optional<jvr_platform::TaskbarProgress> taskbar_shown;

  // Group E: state that frame steps keep between frames.
  Frames frames;

  // Open windows and dialogs: a window is open exactly while its field holds a record.
  Windows windows;

  // Last: closed at release so that every sender sees a closed channel.
  jvr_ipc::Receiver<jvr_ipc::Incoming> incoming;

 private:
  App(jvr_ipc::Receiver<jvr_ipc::Incoming> incoming);
  static void assemble(App& app, store::Loaded loaded, int start_mode);
  void keep_unseen();
  // Cancels the running downloads and takes in their ends, waiting a bounded time.
  void stop_runs();
  // A new download of the main queue, not started, for an address that came from outside.
  void keep_address(const NewUrl& address, const jvr_ipc::Command& command);
  // A new row for an outside address, in `folder` or its category's folder; its id.
  std::uint64_t add_address(const NewUrl& address, const jvr_ipc::Command& command,
                            const std::optional<std::filesystem::path>& folder,
                            std::string_view source);
  // The command's address, trimmed, when it parses and the engine can fetch it.
  static std::optional<NewUrl> address_of(const jvr_ipc::Command& command);
  std::string list_answer() const;
  std::string add_answer(const jvr_ipc::Command& command);
  std::string act_answer(const std::string& action, const std::vector<std::uint64_t>& ids);
  // Counts the bytes the running downloads `gained` this frame for the download limit, and stops
  // or restarts downloads at its edges.
  void check_limits(Clock::time_point now, std::uint64_t gained);

 public:
  // What the main window shows and what its commands act on (view.cpp, rows.cpp,
  // targets.cpp, find.cpp, open.cpp).
  // The rows the list draws, after the column filters, beside their ids.
  // The ids and texts of the rows shown, in display order; the texts are the kept ones of
  // `list.kept_rows`, valid until the list changes.
  using ShownRows = std::pair<std::vector<std::uint64_t>, std::vector<const list::Row*>>;
  ShownRows list_rows() const;
  // Whether the row's texts move without a change of its record: it runs, is a torrent, its
  // pieces are checked or its archive extracted.
  bool row_busy(const model::Item& item) const;
  list::Row row(const model::Item& item, const std::set<std::uint64_t>& queued) const;
  std::vector<std::uint64_t> shown_ids() const;
  std::vector<const model::Item*> chosen(std::optional<std::uint64_t> clicked) const;
  // "{count}, {speed}" over the running downloads; none when nothing runs.
  static std::optional<std::string> activity(std::span<const model::Item> downloads);
  // The same over the rows a frame looks at (`live_rows`): a long list is not walked for it.
  std::optional<std::string> live_activity();
  std::map<std::uint64_t, queue::Member> members(Clock::time_point now) const;
  void find_next(const find::Query& query);
  void select_download_of(std::string_view address);
  void open_item(std::uint64_t id);
  // Ties the downloads to the first id's group.
  void group(std::span<const std::uint64_t> ids);
  // A torrent's new choice of files (`all`: every file) and the size they add up to.
  void choose_files(std::uint64_t id, std::vector<std::uint64_t> chosen, bool all,
                    std::optional<std::uint64_t> size);

  // Closes the due progress windows and runs their when-done choices or opens the
  // download-complete windows.
  void close_finished(std::span<const std::uint64_t> due);
  // Opens the download-complete window of the row unless the windows are snoozed.
  void complete_window(std::uint64_t id);
  // Reports the groups in `groups` whose members have all ended.
  void settle_groups();
  // Ends a snooze whose moment has come.
  void end_snooze();
  // Ends the snooze by hand, whatever its moment.
  void resume_snooze();
  // The poll's step for completions: windows, groups and the snooze.
  void take_completions(std::span<const std::uint64_t> completed,
                        std::span<const std::uint64_t> failed, Clock::time_point now);

  // Move/Rename of one row through a save dialog, of several through a folder dialog.
  void move_rename(std::uint64_t id);
  void move_many(const std::vector<std::uint64_t>& ids);
  // The dialogs' answers; none: cancelled.
  void move_picked(const std::optional<std::filesystem::path>& target);
  void move_many_picked(const std::optional<std::filesystem::path>& folder);
  // Re-aims a row with nothing on disk, or moves a finished row's file on a worker thread.
  // `replace` only when the user confirmed replacing a file at the target.
  void start_move(std::uint64_t id, const std::filesystem::path& target, bool replace = false);
  // Takes in the moves that ended.
  void poll_moves();

  // Applies the row's wanted name; true when a rename started or waits (what follows the
  // rename then waits for its end).
  bool apply_deferred_rename(std::uint64_t id);
  // Hands a finished torrent's rename to the torrent host.
  bool rename_torrent(std::uint64_t id, bool folder);
  // Takes in one ended rename; `in_flow` inside the poll, false at shut-down.
  void apply_finished_rename(std::uint64_t id, const RenameResult& result, bool in_flow);
  // Retries the waiting renames and takes in the ended ones.
  void poll_deferred_renames();

 public:
  // The main window (mainwindow/): the per-frame UI hook, and the window it draws.
  void paint_frame(tk::Ui& ui);
  void paint(tk::Ui& ui);
  mainwindow::State main_state;

  // The notification area (tray.cpp, tray_pass.cpp). The tick's step, in its order: the icon
  // made once, the hot key, the menu kept in step, the start with the session, the rescue, the
  // focus stamp, the icon's commands, minimizing to the tray and trimming.
  void tray(tk::Context& ctx);
  // The main window's pass of it: a close or minimize to the tray, the icon's menu and tooltip.
  void tray_pass(tk::Ui& ui);
  // What the shell shows of the icon now; There without an icon.
  jvr_platform::tray::Icon tray_icon_now();
  // Shows, restores and focuses the main window; ends the session-start wait and the trims.
  void show_window(tk::Context& ctx);
  // Hides the main window in the notification area and starts the trims.
  void hide_to_tray(tk::Context& ctx);
  // The main window back in the taskbar, minimized.
  void show_minimized(tk::Context& ctx);
  // The hot key's show or hide.
  void toggle_window(tk::Context& ctx);
  void start_trimming();
  void make_tray_icon(tk::Context& ctx);
  void tray_hotkey(tk::Context& ctx);
  void tray_menu_state(Clock::time_point now);
  void settle_at_login(tk::Context& ctx, Clock::time_point now);
  void tray_rescue(tk::Context& ctx, Clock::time_point now);
  void tray_commands(tk::Context& ctx, Clock::time_point now);

  // UI commands and outside commands (run_cmd.cpp, outside.cpp, show_named.cpp).
  void run(const Cmd& command, std::optional<std::uint64_t> row, tk::Context& context);
  // The row menu's torrent commands that need no window.
  void torrent_command(Cmd::Kind kind, std::uint64_t id, tk::Context& context);
  // A test or screenshot window by name, "name:argument".
  void show_named(std::string_view name);
  // Additions from a paired device or in headless mode: the answer line. Only a magnet link
  // waits for its metadata, among the pending remote torrents.
  std::string remote_add(const jvr_ipc::Command& request);
  // A magnet link, an uploaded .torrent or a .torrent's path from outside, decided before
  // anything waits: its answer line, or none when the command holds no torrent.
  std::optional<std::string> outside_torrent(jvr_ipc::Command& command,
                                             const std::optional<model::Category>& category,
                                             std::size_t queue);
  // A torrent whose metadata is at hand, from outside: added, or refused when it is listed
  // already or its files are there. The answer line.
  std::string settle_torrent(jvr_torrent::Meta meta, const RemoteTorrent& asked);
  void stop_by_hand(std::uint64_t id);
  bool can_redownload(std::uint64_t id) const;
  // The file information window for a new address, or a place in the line behind it.
  void open_file_info(NewUrl address, jvr_ipc::Command command);
  // Selects the row; a complete one gets its completion window, any other is resumed.
  void open_or_resume(std::uint64_t id);

  // The main window's menus (menus.cpp, row_menu.cpp, popups.cpp). `which`: 0 Tasks, 1 File,
  // 2 Downloads, 3 View, else Help; `row` is the row under the pointer, if any.
  Entries menu_entries(std::size_t which, std::optional<std::uint64_t> row) const;
  // A row's menu over the downloads a command from it applies to; without `any_chosen` every
  // condition is false.
  Entries item_entries(bool any_chosen, std::optional<std::uint64_t> row) const;
  // One entry per queue: "Start {queue}" or "Stop {queue}".
  Entries queue_drop(bool start) const;
  // `direction` 0 ascending, 1 descending, 2 unsorted.
  MenuEntry arrange_menu(std::optional<std::size_t> column, int direction) const;
  // The entries of the pending popup's kind.
  Entries popup_entries(const PendingPopup& request) const;
  // Keeps a popup request with the next serial number; it replaces the pending one.
  void open_popup(PendingPopup request);
  // The drop-target window's menu at its pointer position in screen points.
  void drop_target_menu(float x, float y);
  std::optional<PendingPopup> popup;
  std::uint64_t popup_serial = 0;
  // Whether a desktop portal offers "Open with...": asked off the UI thread while a menu shows.
  launch::Asked<int, bool> open_with_reach;
  chrome::MenuBarState menu_bar;
  // Rows 13, 14 and 17 (notice_rows.cpp): the download-limit notice, the turn-off countdown,
  // and the Find window, whose done keeps the query and finds the next download it matches.
  void limit_notice_row(tk::Ui& ui);
  void turn_off_row(tk::Ui& ui);
  void find_row(tk::Ui& ui);
  // Row 31 and the Scheduler's actions (scheduler_results.cpp).
  void speed_settings_row(tk::Ui& ui);
  // Row 29 (options_row.cpp): the options window, its child windows and its outcome.
  void options_row(tk::Ui& ui);
  // Row 30: the Scheduler window.
  void scheduler_row(tk::Ui& ui);
  // The Scheduler window opened (or kept) for the queue commands.
  scheduler::Scheduler& scheduler_open();
  // Gives every queue without a run-time key one.
  void key_queues();
  void scheduler_action(const scheduler::Action& action);

  // The dialog pass (dialog_pass.cpp): every open dialog once a frame, in a fixed order, and
  // what each result does.
  void dialogs(tk::Ui& ui);
  // Row 0 (help_row.cpp): the language window, then the first run's offers and the extension
  // window.
  void help_dialogs(tk::Ui& ui);
  void language_row(tk::Ui& ui);
  void helpers_row(tk::Ui& ui);
  void extension_row(tk::Ui& ui);
  // The Help menu's windows (help_windows_row.cpp): About, Check for updates, Keyboard
  // shortcuts and Tell a friend.
  void help_windows_row(tk::Ui& ui);
  void updates_row(tk::Ui& ui);
  // A new update check; without a runtime its answer is the internal error at once.
  std::shared_ptr<help::Slot> start_update_check();
  // Row 16 (checksum_row.cpp): the Verify checksum windows and the checksums they keep.
  void open_checksum(std::uint64_t id);
  void checksum_row(tk::Ui& ui);
  // Rows 27 and 28 (batch_row.cpp): the batch from the clipboard, then the batch window.
  void batch_clipboard_row(tk::Ui& ui);
  void batch_from_clipboard(std::optional<std::string> text, tk::Ui& ui);
  void batch_row(tk::Ui& ui);
  // One download per address, grouped and put off into a queue, never started.
  void add_batch(const std::vector<jvr_engine::url::Url>& addresses,
                 const std::optional<model::Login>& login);
  // Brings the main window forward for a dialog an outside command opens, unless it is
  // minimized or hidden in the notification area.
  void show_for_dialog(tk::Context& ctx);
  // The download the named context menu opens on: the last complete archive that is not a
  // later volume, else the last row; none for an empty list.
  std::optional<std::uint64_t> context_row() const;
  void queue_choice_row(tk::Ui& ui);
  void cnl_row(tk::Ui& ui);
  void needs_7zip_row(tk::Ui& ui);
  void archive_password_row(tk::Ui& ui);
  void notice_row(tk::Ui& ui);
  // Rows 34 and 35 (finished_rows.cpp): the notices of finished downloads and groups.
  void complete_row(tk::Ui& ui);
  void group_done_row(tk::Ui& ui);
  void footer_choices(bool dont_show, std::optional<finish::SnoozeFor> snooze);
  // Holds back download-complete windows for the chosen time; saved unless until a restart.
  void start_snooze(finish::SnoozeFor choice);
  // Brings the main window back and selects those of the downloads still listed.
  void show_in_list(const std::vector<std::uint64_t>& ids, tk::Ui& ui);
  // Applies what drags out of the download-complete windows learnt (the poll's step).
  void take_drag_reports();
  // The duplicate question (duplicates.cpp).
  void duplicate_row(tk::Ui& ui);
  // The questions before something leaves the list (delete_rows.cpp).
  void category_dialog_row(tk::Ui& ui);
  void delete_category_row(tk::Ui& ui);
  void redownload_row(tk::Ui& ui);
  void delete_queue_row(tk::Ui& ui);
  void confirm_delete_row(tk::Ui& ui);
  // How far the files of removed rows are, while they go.
  void trashing_row(tk::Ui& ui);
  // Starts the download again from its first byte, dropping its part and state files.
  void redownload(std::uint64_t id);
  // Deletes a queue other than the first two; its downloads stay in the list.
  void delete_queue(std::size_t index);
  // Deletes a category after its question: its stopped downloads leave the list when
  // `remove`, the rest move to General.
  void delete_category_answered(const model::Category& category, bool remove);
  // Add URL (add_url_row.cpp): the window, and where a confirmed address goes.
  void add_url_row(tk::Ui& ui);
  void route_new_url(NewUrl address);
  // Opens the video window, with a page and the request that brought it or empty; an open
  // window is kept.
  void video_window(std::optional<std::string> page, jvr_ipc::Command request);
  // Row 26: the video window, and the video it hands back.
  void video_row(tk::Ui& ui);
  // A video from the video window as a new row, started now or queued.
  // A video for the list after the duplicate check (video_add.cpp), and the row it becomes
  // (video_window.cpp): started at once when its add says so, else queued, with a queue asked
  // for when `start_it` is off and the setting says so.
  AddedVideo add_video_checked(videodlg::VideoAdd add, bool start_it);
  void add_video(videodlg::VideoAdd add, bool start_it);
  // One row per video of a playlist, in one group, each with a name of its own in the folder.
  void add_playlist(playlistdlg::PlaylistAdd add);
  // Row 25: the gallery window, and the gallery it hands back.
  void gallery_row(tk::Ui& ui);
  void add_gallery(gallerydlg::GalleryAdd add);
  // Asks before removing the downloads, or removes them, as the settings say (remove.cpp).
  void ask_delete(const std::vector<std::uint64_t>& ids, bool files_too);
  void delete_completed();
  // File Properties (properties_row.cpp): a download's window, opened or brought forward; the
  // windows of row 15; a done window's edits.
  void properties(std::uint64_t id);
  void properties_row(tk::Ui& ui);
  void apply_properties(properties::Changes changes);
  // Progress windows (progress_row.cpp): each shown with what the controller tells it, then
  // their actions applied in the order shown.
  void progress_row(tk::Ui& ui);
  void rename_guard(progress::Progress& window, const model::Item& row, std::uint64_t stamp,
                    tk::Ui& ui);
  // A new progress window for the download, unless the setting says no or one is open.
  void show_progress_window(std::uint64_t id);
  // Changes whenever a download's place, or a setting that decides places, changes.
  std::uint64_t progress_rename_guard_stamp() const;
  // File information (file_info_results.cpp): the window, its early start and its answer.
  void file_info_row(tk::Ui& ui);
  void start_early(dialogs::FileInfo& dialog);
  // Whether the open file information window started this download itself.
  bool started_by_file_info(std::uint64_t id) const;
  void add(dialogs::FileInfo& dialog, dialogs::Start answer);
  void adopt_early(std::uint64_t id, dialogs::FileInfo& dialog, dialogs::Start answer);
  // Finishes the downloads of `stops_to_finish` whose jobs have ended.
  void finish_stopped();
  // Cancels the row's job, if it has one.
  void stop(std::uint64_t id);

  // Addresses already in the list (duplicates.cpp). True: the caller goes on adding.
  bool duplicate_gate(std::string_view address, const jvr_ipc::Command& command);
  bool duplicate_gate(std::string_view address, Pending pending);
  void ask_duplicate(std::uint64_t id, Pending pending);
  // The dialog dispatch's part: the next question on screen, then the answer acted on.
  void bring_next_duplicate();
  void resolve_duplicate();
  void duplicate_again(Pending pending);
  // The same rules where nobody can be asked (headless): none lets the addition go on, else
  // the existing download that stands for it.
  std::optional<std::uint64_t> duplicate_without_window(std::string_view address);

  // Clears the way for a new download of a row's address (replace.cpp).
  void replace(std::uint64_t id, bool overwrite);
  // New rows that take an old row's place once they succeed, beside what they replace.
  std::map<std::uint64_t, Replacing> overwrites;
  // Each finished new row takes its old row's place, and its file goes over the old file.
  void finish_overwrites(const std::vector<std::uint64_t>& completed);

 private:
  // Where each row asked for was last found in `items`: checked at each look-up, so a list
  // changed in any way costs only a search for the rows that moved.
  mutable std::unordered_map<std::uint64_t, std::size_t> item_at_;
  const model::Item* find_item(std::uint64_t id) const;
  LiveRows live_rows_;
  // The row the next added row replaces on success (replace sets it).
  std::optional<Replacing> overwrite_next_;
  // Adds the row directly and starts or queues it; false when the folder is not allowed.
  void add_outside(const NewUrl& address, const jvr_ipc::Command& command);
  void take_overwrite(std::uint64_t id);
  std::uint64_t push_file_info(const dialogs::FileInfo& dialog);
  // The remember box's folder for its category.
  void keep_remembered(const dialogs::FileInfo& dialog);

  bool shut_down_done_ = false;
  Clock::duration next_frame_ = std::chrono::seconds(2);
};

// The member stored for the id, else Done.
queue::Member member_in(const std::map<std::uint64_t, queue::Member>& members, std::uint64_t id);

}  // namespace skerrydownloadmanager::app
