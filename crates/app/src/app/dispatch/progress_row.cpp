// The dialog pass's progress windows: what the controller tells each window, whether its
// download may take a new name, the window itself, and what its action does.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>

#include "skerry_rename/rename.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/apply_progress.hpp"
#include "skerrydownloadmanager/app/video_work.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

// The bytes the stamp is taken over: texts end in 0xFF, which UTF-8 never holds.
struct Feed {
  std::string bytes;
  // The end mark keeps neighbouring texts apart: "ab" then "c" and "a" then "bc" would otherwise
  // feed the same bytes.
  void text(std::string_view s) {
    bytes += s;
    bytes += '\xff';
  }
  // Writes eight bytes, lowest first, on any machine: 258 becomes 02 01 and six zero bytes. The
  // fixed width means a number needs no end mark.
  void number(std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
      bytes += static_cast<char>((v >> (8 * i)) & 0xff);
  }
  void flag(bool b) { bytes += b ? '\1' : '\0'; }
  void path(const fs::path& p) { text(p.string()); }
};

// Hashes the bytes with OpenSSL's SipHash, set to one compression round, three finalization rounds
// and an 8-byte result. A failure at any step gives 0.
std::uint64_t siphash13(std::string_view bytes) {
  std::array<unsigned char, 16> key{};
  unsigned int c_rounds = 1, d_rounds = 3;
  std::size_t out_size = 8;
  std::array<unsigned char, 8> out{};
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
  if (!mac) return 0;
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
  // The parameters hold pointers to the three variables above, which therefore have to outlive the
  // EVP_MAC_init call.
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &out_size),
                               OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c_rounds),
                               OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d_rounds),
                               OSSL_PARAM_construct_end()};
  std::size_t written = 0;
  const bool ok = ctx && EVP_MAC_init(ctx, key.data(), key.size(), params) == 1 &&
                  EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(bytes.data()),
                                 bytes.size()) == 1 &&
                  EVP_MAC_final(ctx, out.data(), &written, out.size()) == 1 && written == 8;
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  if (!ok) return 0;
  std::uint64_t v = 0;
  // Reads the result with its first byte as the lowest: 01 02 followed by zeros gives 513.
  for (int i = 7; i >= 0; --i)
    v = (v << 8) | out[std::size_t(i)];
  return v;
}

}  // namespace

// Boils down the state the rename check depends on to one number, so rename_guard can tell whether
// an answer is still current. When the check starts to depend on another field, feed it here too,
// or a change to that field won't prompt a new question.
std::uint64_t App::progress_rename_guard_stamp() const {
  Feed f;
  const settings::Settings& s = list.settings;
  f.path(list.download_dir.path);
  f.flag(s.torrent_keep_sharing);
  // Sorted in a copy, so the same folders listed in another order give the same stamp.
  auto dirs = s.category_dirs;
  std::ranges::sort(dirs);
  f.number(dirs.size());
  for (const auto& [category, folder] : dirs) {
    f.text(category);
    f.text(folder);
  }
  for (const model::CustomCategory& c : s.custom_categories) {
    f.number(c.id);
    f.text(c.name);
    if (c.folder) f.text(*c.folder);
  }
  for (const model::BuiltinEdit& e : s.builtin_categories) {
    f.text(e.category.key());
    f.number(e.category.id());
    f.flag(e.deleted);
  }
  f.number(s.folder_history.size());
  for (const std::string& folder : s.folder_history)
    f.text(folder);
  for (const model::Item& row : list.items) {
    f.number(row.id);
    f.path(row.dest);
    f.text(row.file_name);
    // Of the status only completeness is fed, and no byte counts are, so pausing or plain progress
    // doesn't change the stamp.
    f.flag(row.status == model::Status::Complete);
    f.flag(row.gallery.has_value());
    f.flag(row.preexisting_folder);
    if (row.torrent) {
      f.path(row.torrent->folder);
      if (row.torrent->files)
        for (const std::uint64_t file : *row.torrent->files)
          f.number(file);
    }
    if (row.remote) f.path(row.remote->folder);
  }
  return siphash13(f.bytes);
}

namespace {

// Why yt-dlp fetches the row's video by itself, while it runs.
std::optional<jvr_tools::streams::Helper> video_helper(const model::Item& item) {
  // Each step can come up empty: no live job, a job that isn't a video, or video work of another
  // type. All of them give no helper.
  if (!item.live) return std::nullopt;
  const auto* video = item.live->job.get_if<model::Job::Video>();
  const auto* work = video ? dynamic_cast<const VideoWork*>(video->work.get()) : nullptr;
  return work ? work->job().helper() : std::nullopt;
}

}  // namespace

void App::progress_row(tk::Ui& ui) {
  if (windows.progress_windows.empty()) return;
  // Windows may hide only when there is a tray icon to bring them back from, or when drawing
  // offscreen.
  const bool can_hide =
      (main_window.tray_icon && tray_icon_now() != jvr_platform::tray::Icon::Gone) ||
      tk::offscreen();
  // Computed once for all the windows, because it walks every row of the list.
  const std::uint64_t stamp = progress_rename_guard_stamp();
  // Actions are gathered here and applied after the loop. apply_progress can erase windows from
  // the very vector being walked.
  std::vector<std::pair<std::uint64_t, progress::Action>> results;
  for (progress::Progress& w : windows.progress_windows) {
    w.tray_button = can_hide;
    w.minimize_hides = list.settings.minimize_to_tray;
    w.slow_pace = !main_window.window_hidden;
    if (!w.torrent_host) w.torrent_host = work.torrents;
    w.keep_sharing = list.settings.torrent_keep_sharing;
    // A hidden window is skipped only while hiding is possible. If the tray icon goes, the next
    // line brings the window back so it can't get lost.
    if (w.hidden && can_hide) continue;
    w.hidden = false;
    const model::Item* row = item(w.id);
    // A window whose row is gone or complete isn't drawn, but this loop leaves its entry in the
    // list.
    if (!row || row->status == model::Status::Complete) continue;
    rename_guard(w, *row, stamp, ui);
    w.video_helper = video_helper(*row);
    crash::window("progress");
    results.emplace_back(w.id, w.show(ui, *row));
  }
  for (auto& [id, action] : results)
    apply_progress(*this, id, std::move(action));
}

// Sets the reason why the download can't be renamed, or clears it. It doesn't wait for the check:
// a known answer for this stamp is used at once, otherwise the question is handed to the guard and
// a later frame picks up the answer.
void App::rename_guard(progress::Progress& w, const model::Item& row, std::uint64_t stamp,
                       tk::Ui& ui) {
  if (row.status == model::Status::Complete) {
    w.rename_block_reason.reset();
    return;
  }
  // An answer for an older stamp stays until the new question is answered.
  if (auto known = w.guard.answer(stamp)) {
    // The answer is nested: no outer value means not answered yet, while an answer with an empty
    // inner value means renaming is allowed.
    w.rename_block_reason = std::move(*known);
    return;
  }
  // The question takes copies of the rows, settings and rules, so it doesn't depend on the live
  // list after this call returns.
  std::vector<model::Item> places;
  places.reserve(list.items.size());
  for (const model::Item& other : list.items)
    places.push_back(other.place_copy());
  const bool folder = deferred_rename::is_folder_target(
      {row.dest, row.gallery.has_value(),
       row.torrent ? std::optional(row.torrent->folder) : std::nullopt});
  // The rules' folders are all the check reads of the feeds.
  rss::Store rules;
  rules.rules = work.rss.rules;
  w.guard.get(stamp, std::nullopt, ui.context().repaint_handle(),
              [row = row.place_copy(), folder, root = list.download_dir.path,
               settings = list.settings, places = std::move(places),
               rules = std::move(rules)](const std::uint64_t&) -> std::optional<std::string> {
                const auto reason = deferred_rename_disabled_reason_with(row, folder, root,
                                                                         settings, places, rules);
                if (!reason) return std::nullopt;
                return std::string(*reason);
              });
}

// Carries out one window's action on its download. The row may have gone by now, so the branches
// that use it check it first.
void apply_progress(App& app, std::uint64_t id, progress::Action action) {
  namespace act = progress::action;
  model::Item* row = app.item(id);
  auto remove_windows = [&] {
    std::erase_if(app.windows.progress_windows,
                  [&](const progress::Progress& w) { return w.id == id; });
  };
  auto window = [&]() -> progress::Progress* {
    const auto it = std::ranges::find(app.windows.progress_windows, id, &progress::Progress::id);
    return it == app.windows.progress_windows.end() ? nullptr : &*it;
  };
  // Saves a name the user confirmed but the window still holds. It has to run before
  // remove_windows, after which window() finds nothing to take it from.
  auto take_rename = [&] {
    if (auto* w = window())
      if (auto name = w->take_confirmed_rename(); name && row) {
        row->rename_on_complete = std::move(*name);
        app.links.list_dirty = true;
      }
  };
  std::visit(
      [&]<class A>(A& a) {
        if constexpr (std::is_same_v<A, act::Pause>) {
          app.stop_by_hand(id);
        } else if constexpr (std::is_same_v<A, act::Resume>) {
          app.start(id, true);
        } else if constexpr (std::is_same_v<A, act::Cancel>) {
          // Cancel stops a running job and closes the window; the row itself stays in the list.
          if (row && row->live) row->live->job.cancel();
          remove_windows();
        } else if constexpr (std::is_same_v<A, act::SpeedLimit>) {
          if (!row) return;
          if (row->live) {
            // The new rate reaches the running job at once. For a helper job it is also recorded
            // by id, and the helper limits are then worked out again.
            row->live->job.set_speed_limit(a.rate);
            if (row->live->job.is_helper()) {
              app.work.limit_overrides[id] = a.rate;
              app.reapply_helper_limits();
            }
          }
          // The rate outlasts this run only if the user asked to remember it. With 500 and
          // remember off, a running job gets 500 while the row's own limit is emptied, even if it
          // held one before.
          row->own_limit = a.remember ? a.rate : std::nullopt;
          app.links.list_dirty = true;
        } else if constexpr (std::is_same_v<A, act::UploadLimit>) {
          if (!row || !row->torrent) return;
          row->torrent->upload_limit = a.rate;
          app.links.list_dirty = true;
        } else if constexpr (std::is_same_v<A, act::ChooseFiles>) {
          app.choose_files(id, std::move(a.files), a.all, a.bytes);
        } else if constexpr (std::is_same_v<A, act::Rename>) {
          if (!row) return;
          row->rename_on_complete = std::move(a.name);
          app.links.list_dirty = true;
        } else if constexpr (std::is_same_v<A, act::Close>) {
          take_rename();
          remove_windows();
        } else if constexpr (std::is_same_v<A, act::Hide>) {
          take_rename();
          // The window keeps its entry and is only marked hidden; progress_row decides each frame
          // whether it may stay so.
          if (auto* w = window()) w->hidden = true;
        }
      },
      action);
}

}  // namespace skerrydownloadmanager::app
