// Commands from outside the windows: the program's own command line and second starts, the
// browser host, the MCP server and the remote page, in the order that decides which field wins.
#include <algorithm>

#include "app/core/app_log.hpp"
#include "app/core/debug_text.hpp"
#include "app/outside/error_line.hpp"
#include "app/outside/outside_name.hpp"
#include "jvr_browser/capture.hpp"
#include "jvr_engine/download/request_building.hpp"
#include "jvr_engine/naming/derive.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_ipc/answer_kind.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_toolkit/context.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/source.hpp"
#include "jvr_torrent/torrents.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/place.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/dialogs/complete.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/transfer/transfer.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;
namespace api = jvr_ipc::api;
namespace naming = jvr_engine::naming;

// The page's cookies go with a link of the page's own host, never from an https page to a
// link that is not https.
std::optional<std::string> page_data_for(std::string_view link,
                                         const std::optional<std::string>& page,
                                         const std::optional<std::string>& cookies) {
  if (!page || !cookies) return std::nullopt;
  const auto to = jvr_engine::url::Url::parse(kiln_text::trim_ascii(link));
  const auto from = jvr_engine::url::Url::parse(kiln_text::trim_ascii(*page));
  // Empty hosts are refused before the comparison, since two addresses without a host would
  // otherwise count as the same host.
  if (!to || !from || to->host().empty() || from->host().empty()) return std::nullopt;
  if (kiln_text::ascii_lower(to->host()) != kiln_text::ascii_lower(from->host())) {
    return std::nullopt;
  }
  // Only the step down is refused: an http page's cookies may still go with an https link of the
  // same host.
  if (from->scheme() == "https" && to->scheme() != "https") return std::nullopt;
  return cookies;
}

// A magnet link, or the path of an existing torrent file (quotes around it allowed).
// The path of a .torrent handed over, without the quotes around it.
fs::path torrent_path_of(std::string_view text) {
  // Both loops end on an empty text too, so a text of quotes alone becomes an empty path.
  while (text.starts_with('"'))
    text.remove_prefix(1);
  while (text.ends_with('"'))
    text.remove_suffix(1);
  return fs::path(std::string(text));
}

bool magnet_or_torrent_file(const std::optional<std::string>& url) {
  if (!url) return false;
  // The magnet test comes first as it needs no disk; a path must both end in ".torrent" and name
  // an existing regular file.
  if (transfer::magnet_hash(kiln_text::trim_ascii(*url))) return true;
  if (!kiln_text::ascii_lower(*url).ends_with(".torrent")) return false;
  std::error_code ec;
  return fs::is_regular_file(torrent_path_of(*url), ec);
}

// The bytes of a .torrent handed over, uploaded or by its path.
std::expected<std::vector<std::uint8_t>, std::string> torrent_bytes_of(
    std::optional<std::vector<std::uint8_t>> uploaded, std::string_view path) {
  // Uploaded bytes win, and the path is then not read at all. On failure the caller gets the
  // reader's message as plain text.
  if (uploaded) return std::move(*uploaded);
  auto read = jvr_torrent::read_file(torrent_path_of(path));
  if (!read) return std::unexpected(read.error().message);
  return std::move(*read);
}

// Returns the same expected type as a found id, so that a success and a failure can stand in the
// two branches of one conditional.
std::expected<std::string, std::string> id_error(const jvr_torrent::TorrentError& error) {
  return std::unexpected(errors::torrent(error));
}

// A torrent file on the web: its address, the name or the type the browser saw says so.
bool torrent_on_the_web(const jvr_engine::url::Url& address, const jvr_ipc::Command& command) {
  // The scheme matters only for the test on the path. A name ending in ".torrent" or a matching
  // type is enough on its own, whatever the scheme.
  const bool web = address.scheme() == "http" || address.scheme() == "https";
  if (web && kiln_text::ascii_lower(address.path()).ends_with(".torrent")) return true;
  if (command.name && kiln_text::ascii_lower(*command.name).ends_with(".torrent")) return true;
  // Only the start is compared, so a type with parameters after it, such as
  // "application/x-bittorrent; charset=binary", matches as well.
  return command.mime && kiln_text::ascii_lower(kiln_text::trim_ascii(*command.mime))
                             .starts_with("application/x-bittorrent");
}

// No key and an unknown key both give nullopt. add_outside falls back to the category of the name
// in either case; remote_add looks at command.category first, so it can refuse an unknown key.
std::optional<model::Category> category_named(const std::optional<std::string>& key) {
  if (!key) return std::nullopt;
  for (const auto& c : model::Category::all()) {
    if (c.key() == *key) return c;
  }
  return std::nullopt;
}

// Whether an outside command may ask for windows: test hooks only in the off-screen test mode
// or when a test asks for them.
bool show_hooks_on() {
  if (offscreen()) return true;
  // getenv returns null for an unset variable, hence the test before the comparison; any value
  // other than exactly "1" leaves the hooks off.
  const char* asked = std::getenv("JVR_TEST_SHOW");
  return asked && std::string_view(asked) == "1";
}

// Who handed the command over, as its log lines name it: the remote control, the browser
// host, or else a second start or another program on the command channel.
std::string_view outside_source(const jvr_ipc::Command& command) {
  // The remote flag is tested first, so a remote command that also carries a referer is still
  // named as remote. The rest is inferred from the fields that are filled in, and the result is a
  // label; decisions about what a remote caller may do read from_remote itself.
  if (command.from_remote) return "remote control";
  if (command.referer || command.cookies || command.page_url || command.origin) {
    return "browser integration";
  }
  return "command line";
}

}  // namespace

// A name in the command wins over everything; otherwise one is derived from the address, with the
// type and the video title as hints. Both ways end in sanitize, because the result becomes a file
// name inside a download folder. add_outside also picks the category from it.
std::string outside_name(const jvr_engine::url::Url& address, const jvr_ipc::Command& command) {
  if (command.name) return naming::sanitize(*command.name);
  naming::NameHints hints;
  if (command.mime) hints.content_type = *command.mime;
  if (command.video_title) hints.title = *command.video_title;
  return naming::sanitize(naming::answer_name(address, hints));
}

void App::show_for_dialog(tk::Context& ctx) {
  // A minimized window stays so, and one in the notification area stays there.
  if (ctx.viewport(tk::Context::root_id()).info().minimized || main_window.window_hidden) return;
  show_window(ctx);
}

// Runs one command and returns the line that answers its sender. Most branches deal with one kind
// of request and return, so their order decides when several fields are set: a command with both
// exclude_site and an address stores the site and downloads nothing. The steps that rewrite the
// command or start the queue fall through to the later ones. The command is taken by value because
// branches change it and move it on.
std::string App::handle_command(jvr_ipc::Command command) {
  const std::string taken(jvr_ipc::word::kOk);
  if (command.exit) {
    run(Cmd(Cmd::Kind::Exit), std::nullopt, *links.ctx);
    return taken;
  }
  if (frames.headless) {
    // Without windows only the queue and addresses mean anything.
    if (command.start_queue) start_queue(0);
    // A page's links go to the link grabber for the user to choose: there is none here.
    if (!command.links.empty() || command.links_part)
      return error_line("a page's links are chosen in the link grabber, which only the window has",
                        "no-window");
    if (!command.url) return taken;
    std::string added = remote_add(command);
    log().info("headless: added: {}", added);
    return added;
  }
  // Answered before any branch that could raise a window or add a download.
  if (command.startup) return taken;
  if (command.show) {
    if (show_hooks_on()) {
      windows.pending_windows.main = true;
      show_for_dialog(*links.ctx);
      show_named(*command.show);
      return taken;
    }
    log().info("outside command: the show hooks are for tests only");
    // Only the hook is dropped; whatever else the command asks for is still carried out below.
    command.show.reset();
  }

  if (auto file = drive_file_behind_player(command)) {
    command.url = std::move(file);
    // With the page cleared, the video branches below pass this command by and it goes on as an
    // ordinary address. Clearing the title keeps it from being used as a hint for the file's name.
    command.video_page.reset();
    command.video_title.reset();
  }
  if (command.video_direct) {
    if (command.video_page) {
      // The page's address becomes the download itself, and exchange leaves video_page empty.
      // Being silent, it skips the torrent window and the file information window further down.
      // Without a page the command keeps the address it came with.
      command.url = std::exchange(command.video_page, std::nullopt);
      command.silent = true;
    }
  } else if (command.video_page) {
    // Taken into a local first: the command is moved in the same call, and the order in which
    // arguments are evaluated is not fixed.
    std::optional<std::string> page = std::exchange(command.video_page, std::nullopt);
    video_window(std::move(page), std::move(command));
    return taken;
  }

  if (command.panel_hide_site) {
    list.settings.video_panel_sites =
        jvr_browser::capture::add_site(list.settings.video_panel_sites, *command.panel_hide_site);
    links.list_dirty = true;
    return taken;
  }
  if (command.panel_show_site) {
    list.settings.video_panel_sites = jvr_browser::capture::remove_site(
        list.settings.video_panel_sites, *command.panel_show_site);
    links.list_dirty = true;
    return taken;
  }
  if (command.show_download) {
    windows.pending_windows.main = true;
    select_download_of(*command.show_download);
    return taken;
  }
  if (command.links_part) {
    // The command is moved into the collection here, so it must not be read again until a joined
    // one replaces it.
    auto joined = windows.link_parts.add(std::move(command), Clock::now());
    if (const auto* waiting = std::get_if<linkparts::Waiting>(&joined)) {
      log().debug("browser integration: {} of {} parts of a page's links", waiting->got,
                  waiting->of);
      return taken;
    }
    auto* whole = std::get_if<linkparts::Joined>(&joined);
    // A result that is neither waiting nor joined, or a joined one without links, is answered as
    // taken and opens nothing. Otherwise the joined command takes the place of this last part and
    // runs on into the links branch below.
    if (!whole || whole->command.links.empty()) return taken;
    command = std::move(whole->command);
  }
  if (!command.links.empty()) {
    windows.pending_windows.main = true;
    std::vector<transfer::Imported> rows;
    rows.reserve(command.links.size());
    for (auto& link : command.links) {
      transfer::Imported row;
      // The cookies are decided per link, and before the next line moves the link's text away.
      row.cookie = page_data_for(link, command.referer, command.cookies);
      row.url = std::move(link);
      row.referer = command.referer;
      row.user_agent = command.user_agent;
      row.private_window = command.is_private;
      rows.push_back(std::move(row));
    }
    show_import(rows, i18n::t("Links from the browser"));
    return taken;
  }
  if (command.exclude_site) {
    list.settings.excluded_sites =
        jvr_browser::capture::add_site(list.settings.excluded_sites, *command.exclude_site);
    links.list_dirty = true;
    return taken;
  }
  if (command.include_site) {
    list.settings.excluded_sites =
        jvr_browser::capture::unlist_site(list.settings.excluded_sites, *command.include_site);
    links.list_dirty = true;
    return taken;
  }
  // Does not return, since the same command may also carry an address. If it carries none, the
  // address test below sees start_queue and leaves the window as it is.
  if (command.start_queue) start_queue(0);
  if (magnet_or_torrent_file(command.url)) {
    windows.pending_windows.main = true;
    // A magnet for the account's cloud needs no window.
    if (debrid_shortcut(*command.url)) return taken;
    // The address is certainly set here, as the test above is false without one. The new string is
    // built before the assignment, so the view into the old text is still valid while it is
    // copied.
    command.url = std::string(kiln_text::trim_ascii(*command.url));
    // The window tells the user why it takes no torrent; the sender hears it too.
    std::string answer = taken;
    // Starts as a failure, and each of the three branches below replaces it. A magnet's id comes
    // from the link itself, a file's from its parsed contents, and both are compared with the same
    // set of hashes.
    std::expected<std::string, std::string> id = std::unexpected(std::string());
    if (transfer::magnet_hash(*command.url)) {
      auto named = jvr_torrent::magnet_id(*command.url);
      id = named ? std::move(*named) : id_error(named.error());
    } else if (auto bytes = torrent_bytes_of(std::nullopt, *command.url); !bytes) {
      id = std::unexpected(bytes.error());
    } else {
      auto meta = jvr_torrent::meta_of(*bytes);
      id = meta ? std::move(meta->hash) : id_error(meta.error());
    }
    if (!id) {
      log().warn("{}: {}", outside_source(command), id.error());
      answer = error_line(id.error(), "not-a-torrent");
    } else if (torrent_hashes(list.items).contains(*id)) {
      answer = error_line("This torrent is already in the download list", "already-listed");
    }
    // Comes last because it moves the command, which the log line above still reads. It happens
    // whatever the answer says.
    windows.pending_windows.torrents.push_back(std::move(command));
    return answer;
  }
  auto address = address_of(command);
  if (!address) {
    // A start with nothing to hand over asks for the window, from the tray too.
    if (!command.start_queue) {
      windows.pending_windows.main = true;
      if (links.ctx) show_window(*links.ctx);
    }
    return taken;
  }
  std::optional<jvr_engine::url::Url> final_address;
  if (command.final_url) {
    // A final address that does not parse is ignored, leaving the original one to decide. With
    // both tested, an address like "/get?id=5" is still seen as a torrent when its final address
    // ends in ".torrent".
    if (auto parsed = jvr_engine::url::Url::parse(*command.final_url)) final_address = *parsed;
  }
  if (!command.silent && (torrent_on_the_web(address->url, command) ||
                          (final_address && torrent_on_the_web(*final_address, command)))) {
    windows.pending_windows.main = true;
    windows.pending_windows.torrents.push_back(std::move(command));
    return taken;
  }
  // Both ways of adding lie behind this gate: when it says no, neither a window opens nor a
  // download is added, and the sender still hears that the command was taken.
  if (!duplicate_gate(address->url.str(), command)) return taken;
  // The window is asked for only when the setting is on and the command is neither for later nor
  // silent; in all other cases the download is added without a question.
  if (!command.later && list.settings.show_start_dialog && !command.silent) {
    open_file_info(std::move(*address), std::move(command));
    return taken;
  }
  add_outside(*address, command);
  return taken;
}

// Adds the address to the list and then queues or starts it. When the command names a folder that
// is not allowed, nothing is added and the file information window opens instead, so a caller that
// reads the last row afterwards must have checked the folder first, as remote_add does.
void App::add_outside(const NewUrl& address, const jvr_ipc::Command& command) {
  std::optional<fs::path> folder;
  if (command.dir) {
    folder = list.inside_download_folders(*command.dir);
    if (!folder) {
      // A folder from outside is the user's to confirm: the file information window asks.
      log().info("outside command: the folder {} is not one of the download folders",
                 debug_quoted(*command.dir));
      // A copy, as the command is const here. Only the folder is removed; the name, category and
      // other fields reach the window unchanged.
      jvr_ipc::Command asked = command;
      asked.dir.reset();
      open_file_info(address, std::move(asked));
      return;
    }
  }
  // Noted before the name is made, because outside_name gives a name either way and the difference
  // could not be told afterwards.
  const bool guessed = !command.name;
  const std::string name = outside_name(address.url, command);
  const model::Category category =
      category_named(command.category).value_or(model::Category::of(name));
  // Index 0 serves both for no queue and for a name that is not found. With the queues "Main" and
  // "Night", the name "Night" gives 1. remote_add differs: it refuses an unknown name.
  std::size_t queue = 0;
  if (command.queue) {
    const auto it = std::ranges::find(list.queues, *command.queue, &queue::Queue::name);
    if (it != list.queues.end()) queue = static_cast<std::size_t>(it - list.queues.begin());
  }
  const fs::path into = folder.value_or(
      model::category_folder(category, list.download_dir.path, list.settings.category_dirs));
  fs::path dest = new_place(list.items, into, name);
  // The condition covers the whole "or": with the start dialog on or later set, later alone
  // decides; otherwise only_add_to_queue does. So a silent command with the dialog on and later
  // unset starts at once even when only_add_to_queue is set.
  const bool queued = list.settings.show_start_dialog || command.later
                          ? command.later
                          : list.settings.only_add_to_queue;
  const std::string_view source =
      !command.referer && !command.cookies ? "from the command line" : "from the browser";
  const std::uint64_t id = push_item(address.url, std::move(dest), category, {}, command.size,
                                     address.login, command, source);
  if (guessed) {
    list.items.back().name_from_url = true;
    mark_changed(list.items.back());
  }
  // Needs the new row's id, so it follows push_item, and it runs before the download is queued or
  // started.
  take_overwrite(id);
  if (queued) {
    list.queues[queue].items.push_back(id);
    links.list_dirty = true;
  } else {
    start(id, true);
  }
}

// Adds a download without asking anyone and answers with its id or with an error and its code.
// Unknown categories and queues are refused before anything is added; then torrents are tried,
// then plain addresses. It works on a copy of the request, since outside_torrent takes data out of
// it and the end moves it away.
std::string App::remote_add(const jvr_ipc::Command& request) {
  jvr_ipc::Command command = request;
  std::optional<model::Category> category;
  if (command.category) {
    category = category_named(command.category);
    if (!category) return error_line("no such category", "unknown-category");
  }
  std::size_t queue = 0;
  if (command.queue) {
    const auto it = std::ranges::find(list.queues, *command.queue, &queue::Queue::name);
    if (it == list.queues.end()) return error_line("no such queue", "unknown-queue");
    queue = static_cast<std::size_t>(it - list.queues.begin());
  }
  // A value is the finished answer, whether added or refused. An empty result means the command
  // names no torrent and goes on as an address.
  if (auto torrent = outside_torrent(command, category, queue)) return std::move(*torrent);
  auto address = address_of(command);
  if (!address) return error_line("not an address JVR downloads", "unsupported");
  // A folder from outside is used only when the user's own folders hold it.
  if (command.dir && !list.inside_download_folders(*command.dir)) {
    return error_line(
        "the folder " + debug_quoted(*command.dir) + " is not inside the download folders",
        "bad-folder");
  }
  // Rows count as the same when the text of the two parsed addresses is equal.
  const auto same = std::ranges::find_if(
      list.items, [&](const model::Item& row) { return row.url.str() == address->url.str(); });
  if (same != list.items.end()) {
    // Nobody can be asked: 3 keeps the download there, 2 replaces it, anything else adds one.
    if (list.settings.duplicate_action == 3) return api::line(api::AddAnswer::added(same->id));
    // The iterator is not used after this call, which is free to change the list.
    if (list.settings.duplicate_action == 2) replace(same->id, true);
  }
  if (!command.from_remote) {
    add_outside(*address, command);
    // The folder test above rules out the one path on which add_outside adds nothing, so the last
    // row is the new download.
    return api::line(api::AddAnswer::added(list.items.back().id));
  }
  // From here on the caller is remote: the name comes from the address alone and the folder from
  // the category, so the name or folder in the command decides neither.
  const std::string name = naming::sanitize(naming::answer_name(address->url, {}));
  const model::Category kind = category.value_or(model::Category::of(name));
  const fs::path folder =
      model::category_folder(kind, list.download_dir.path, list.settings.category_dirs);
  fs::path dest = new_place(list.items, folder, name);
  command.from_remote = false;
  // Copied out now because push_item below takes the command by move.
  const bool later = command.later;
  const std::uint64_t id = push_item(address->url, std::move(dest), kind, {}, std::nullopt,
                                     address->login, std::move(command), "from a paired device");
  list.items.back().name_from_url = true;
  mark_changed(list.items.back());
  take_overwrite(id);
  if (later) {
    list.queues[queue].items.push_back(id);
  } else {
    start(id, false);
  }
  links.list_dirty = true;
  return api::line(api::AddAnswer::added(id));
}

// Tries an uploaded file, then a magnet, then a local path, and returns nullopt when the command
// holds none of them. A file is settled at once from its bytes; a magnet usually has to wait for
// its file list, and the answer then says so.
std::optional<std::string> App::outside_torrent(jvr_ipc::Command& command,
                                                const std::optional<model::Category>& category,
                                                std::size_t queue) {
  // Takes the bytes out of the command, so it does not carry them any further. With an upload
  // present the address is not even tried as a magnet.
  auto uploaded = std::exchange(command.torrent_file, std::nullopt);
  const std::string trimmed(kiln_text::trim_ascii(command.url.value_or("")));
  auto magnet = uploaded ? std::nullopt : jvr_torrent::Source::magnet(trimmed);
  // A path names a file of this computer: only a local caller may hand one over.
  const bool torrent_path =
      !command.from_remote && !magnet && !uploaded && magnet_or_torrent_file(command.url);
  if (!uploaded && !magnet && !torrent_path) return std::nullopt;
  RemoteTorrent asked{.category = category,
                      .later = command.later,
                      .queue = queue,
                      .from_magnet = magnet.has_value(),
                      .source = outside_source(command),
                      .asked = uploaded ? std::string("an uploaded .torrent") : trimmed};
  // Logs a refusal with its source and what was asked for, then builds the sender's answer from
  // the same reason, so the two agree.
  const auto refused = [&](const std::string& why, std::string_view code) {
    log().warn("{}: {}: {}", asked.source, asked.asked, why);
    return error_line(why, std::string(code));
  };
  if (!magnet) {
    auto bytes = torrent_bytes_of(std::move(uploaded), trimmed);
    if (!bytes) return refused(bytes.error(), "not-a-torrent");
    auto meta = jvr_torrent::meta_of(*bytes);
    if (!meta) return refused(errors::torrent(meta.error()), "not-a-torrent");
    return settle_torrent(std::move(*meta), asked);
  }
  // A link that names no torrent is told now, not after a look-up that cannot start.
  const auto id = jvr_torrent::magnet_id(trimmed);
  if (!id) return refused(errors::torrent(id.error()), "not-a-torrent");
  // The account's service reads the magnet itself: no metadata to wait for here.
  if (const auto row = debrid_shortcut(trimmed)) return api::line(api::AddAnswer::added(*row));
  if (torrent_hashes(list.items).contains(*id))
    return refused("This torrent is already in the download list", "already-listed");
  // Sent again while its file list is being fetched: the one look-up answers both.
  if (std::ranges::any_of(work.remote_lookups,
                          [&](const RemoteTorrent& waiting) { return waiting.hash == *id; }))
    return api::line(api::AddAnswer::waiting_for_files());
  // The test for a repeated magnet compares this hash, so it must be set before the request is
  // moved into the wait.
  asked.hash = *id;
  asked.lookup = std::make_shared<jvr_torrent::Lookup>();
  // The magnet is certainly set here, because the branch for files above returns on every path.
  wait_for_torrent(std::move(asked), std::move(*magnet));
  return api::line(api::AddAnswer::waiting_for_files());
}

void App::open_file_info(NewUrl address, jvr_ipc::Command command) {
  // The row a duplicate's overwrite replaces goes with the address to its window.
  if (auto next = std::exchange(overwrite_next_, std::nullopt)) address.replaces = std::move(next);
  windows.pending_windows.main = true;
  // One such window is open at a time. A further address waits in new_urls together with its
  // command, and already carries the row it replaces.
  if (windows.file_info) {
    list.new_urls.emplace_back(std::move(address), std::move(command));
    return;
  }
  tk::RepaintHandle repaint;
  if (links.ctx) repaint = links.ctx->repaint_handle();
  // The request_for callback keeps a pointer to this App, so the App must outlive the window that
  // calls it. The folders and settings are handed over as they stand when the window opens.
  windows.file_info = dialogs::FileInfo::open(dialogs::FileInfoStart{
      .request_for = [this](const jvr_engine::url::Url& url,
                            const std::optional<model::Login>& login,
                            const jvr_ipc::Command& request,
                            bool direct) { return request_parts(url, login, request, direct); },
      .runtime = links.runtime,
      .repaint = repaint,
      .url = std::move(address.url),
      .command = std::move(command),
      .login = std::move(address.login),
      .download_root = list.download_dir.path,
      .category_dirs = list.settings.category_dirs,
      .folder_history = list.settings.folder_history,
      .remember = list.settings.change_folder_on_last,
      .replaces = std::move(address.replaces),
      .route = debrid_route(),
  });
}

// Selects the row, then acts on its state: a complete download gets its completion window, one
// that is not live is started, and a live one shows its progress. An unknown id does nothing and
// leaves the selection alone.
void App::open_or_resume(std::uint64_t id) {
  auto* it = item(id);
  if (!it) return;
  list.selection.set(id);
  if (it->status == model::Status::Complete) {
    windows.pending_windows.main = true;
    // Looked up by id first, so asking again for the same finished download does not add a second
    // window.
    if (std::ranges::find(windows.complete_windows, id, &dialogs::Complete::id) ==
        windows.complete_windows.end())
      windows.complete_windows.push_back(dialogs::Complete::of(*it, list.category_folders()));
    return;
  }
  if (!it->live) {
    start(id, true);
    return;
  }
  show_progress_window(id);
}

}  // namespace skerrydownloadmanager::app
