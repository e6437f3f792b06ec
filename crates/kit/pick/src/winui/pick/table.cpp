/*
 * Maps a picker's key to the dialog it shows and turns that description into a job for the
 * picker's thread. `picker` returns a fresh request built from a fixed row or a key prefix; the
 * caller may add a start folder, filters or a file name, and `job_of` moves the request into a
 * callable that builds the dialog when it runs. The move and save-as jobs go through the same
 * steps, and save-as also repairs the chosen name once the dialog has closed.
 */
#include <cstdlib>
#include <system_error>

#include "jvr_engine/naming/sanitize.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"

namespace skerrydownloadmanager::winui {

namespace {

namespace fs = std::filesystem;
using jvr_platform::DialogFilter;

// The views must point at text that outlives the table, as the literals below do. Titles and
// labels stay untranslated here; `picker` translates them at each lookup, so the table holds no
// language.
struct Fixed {
  std::string_view key;
  PickKind kind;
  std::string_view title;  // empty: the system's own title
  std::vector<std::pair<std::string_view, std::vector<std::string>>> filters;
  std::string_view file_name;
};

const std::vector<Fixed>& fixed() {
  using K = PickKind;
  static const std::vector<Fixed> rows = {
      {"app-torrent-file", K::open_file, "Open torrent file", {{"Torrent files", {"torrent"}}}, ""},
      {"app-theme-file",
       K::open_file,
       "Add a theme file",
       {{"Themes and colour schemes", {"toml", "json", "yaml", "yml"}}, {"All files", {"*"}}},
       ""},
      {"app-export-ef2", K::save_file, "Export", {{"EF2", {"ef2"}}}, "downloads.ef2"},
      {"app-export-txt", K::save_file, "Export", {{"TXT", {"txt"}}}, "downloads.txt"},
      {"app-import",
       K::open_file,
       "Import",
       {{"EF2", {"ef2"}},
        {"Lists of addresses", {"txt", "htm", "html", "csv"}},
        {"All files", {"*"}}},
       ""},
      {"app-move-rename", K::save_file, "Move/Rename", {}, ""},
      {"app-move-many", K::open_folder, "Move/Rename", {}, ""},
      {"category-folder", K::open_folder, "Category folder", {}, ""},
      {"file-info-save-as", K::save_file, "Save As", {}, ""},
      {"opt-panels-export", K::save_file, "Export", {{"TXT", {"txt"}}}, "sites.txt"},
      {"opt-panels-import", K::open_file, "Import", {{"TXT", {"txt"}}}, ""},
      {"options-category-folder", K::open_folder, "", {}, ""},
      {"options-cookie-profile", K::open_folder, "Choose the profile's folder", {}, ""},
      {"torrent-file", K::open_file, "Open torrent file", {{"Torrent files", {"torrent"}}}, ""},
      {"torrent-folder", K::open_folder, "", {}, ""},
      {"gallery-folder", K::open_folder, "", {}, ""},
      {"video-folder", K::open_folder, "", {}, ""},
      {"grabber-folder", K::open_folder, "", {}, ""},
      {"rss-folder", K::open_folder, "", {}, ""},
      {"sched-open-file", K::open_file, "Open the following file when done", {}, ""},
  };
  return rows;
}

// Indexed by the digit of a "sound-" key, so the order is fixed by the keys in use and the length
// must match the range `picker` accepts.
constexpr std::string_view kSoundEvents[] = {"Download complete", "Download failed",
                                             "Queue processing started",
                                             "Queue processing stopped/finished"};

// Replaces the first occurrence of the slot; a pattern without the slot comes back unchanged.
std::string filled(std::string_view pattern, std::string_view slot, std::string_view value) {
  std::string out(pattern);
  if (const auto at = out.find(slot); at != std::string::npos) out.replace(at, slot.size(), value);
  return out;
}

}  // namespace

std::optional<PickRequest> picker(std::string_view key) {
  for (const Fixed& f : fixed()) {
    if (f.key != key) continue;
    PickRequest r{.kind = f.kind};
    // An empty title stays unset, which makes `job_of` leave the dialog's title alone.
    if (!f.title.empty()) r.title = std::string(i18n::t(f.title));
    for (const auto& [label, extensions] : f.filters)
      r.filters.push_back({std::string(i18n::t(label)), extensions});
    if (!f.file_name.empty()) r.file_name = std::string(f.file_name);
    return r;
  }
  if (key.starts_with("move-to-"))
    return PickRequest{.kind = PickKind::open_folder,
                       .title = std::string(i18n::t("Move to folder"))};
  if (key.starts_with("helper-")) {
    return PickRequest{.kind = PickKind::open_file,
                       .title = filled(i18n::t("Choose {name}"), "{name}",
                                       key.substr(std::string_view("helper-").size()))};
  }
  if (key.starts_with("sound-")) {
    const std::string_view n = key.substr(std::string_view("sound-").size());
    // Also bounds the array index below: "sound-3" reads entry 3, while "sound-", "sound-4" and
    // "sound-12" give none.
    if (n.size() != 1 || n[0] < '0' || n[0] > '3') return std::nullopt;
    return PickRequest{.kind = PickKind::open_file,
                       .title = std::string(i18n::t(kSoundEvents[n[0] - '0'])),
                       .filters = {{std::string(i18n::t("Sounds")), {"wav"}}}};
  }
  return std::nullopt;
}

// With the error_code overload a failed check counts as no folder instead of throwing; a folder
// set earlier then stays.
void folder_if_exists(PickRequest& request, std::string_view text) {
  std::error_code ec;
  if (!text.empty() && fs::is_directory(fs::path(text), ec)) request.folder = fs::path(text);
}

fs::path folder_of(const fs::path& file) {
  const fs::path parent = file.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// The job owns the request, so it can run after the caller has returned.
PickJob job_of(PickRequest request) {
  return [request = std::move(request)](jvr_platform::DialogStop& stop) -> PickAnswer {
    jvr_platform::FileDialog d =
        request.title ? file_dialog(*request.title) : jvr_platform::FileDialog();
    if (request.folder) d.set_folder(*request.folder);
    for (const DialogFilter& f : request.filters)
      d.add_filter(f.label, f.extensions);
    if (request.file_name) d.set_file_name(*request.file_name);
    switch (request.kind) {
      case PickKind::open_file:
        return d.open_file(&stop);
      case PickKind::open_folder:
        return d.open_folder(&stop);
      case PickKind::save_file:
        return d.save_file(&stop);
    }
    return std::nullopt;
  };
}

PickJob move_many_job(fs::path first_file) {
  return move_many_job_in(folder_of(first_file));
}

PickJob move_many_job_in(fs::path folder) {
  return move_job("app-move-many", std::move(folder));
}

// The variable is read when the job is made, not when it runs, so it must be set before this call.
PickJob move_job(std::string_view key, fs::path folder) {
  if (const char* to = std::getenv("JVR_TEST_MOVE_TO")) {
    return [to = fs::path(to)](jvr_platform::DialogStop&) -> PickAnswer { return to; };
  }
  // An unknown key still gets a folder picker, without a title.
  PickRequest r = picker(key).value_or(PickRequest{.kind = PickKind::open_folder});
  r.folder = std::move(folder);
  return job_of(std::move(r));
}

PickJob save_as_job(std::string suggested, std::string_view folder_text) {
  PickRequest r = *picker("file-info-save-as");
  // The extension comes with its dot: "clip.mp4" gives ".mp4", so the label is "MP4" and the
  // pattern "mp4". The size check passes over a name with no extension or with a bare dot at its
  // end.
  const std::string ext = fs::path(suggested).extension().string();
  if (ext.size() > 1) {
    std::string upper = ext.substr(1);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    r.filters.push_back({upper, {ext.substr(1)}});
  }
  r.filters.push_back({std::string(i18n::t("All files")), {"*"}});
  // Copied, not moved: the closure below takes the original to complete the chosen name.
  r.file_name = suggested;
  folder_if_exists(r, folder_text);
  return [inner = job_of(std::move(r)),
          suggested = std::move(suggested)](jvr_platform::DialogStop& stop) mutable -> PickAnswer {
    const PickAnswer chosen = inner(stop);
    if (!chosen) return std::nullopt;
    return save_as_answer(*chosen, suggested);
  };
}

fs::path save_as_answer(const fs::path& chosen, std::string_view suggested) {
  std::string name = jvr_engine::naming::sanitize(chosen.filename().string());
  const std::string want = fs::path(suggested).extension().string();
  const std::string has = fs::path(name).extension().string();
  // A bare dot counts as no extension and is dropped first, so "clip." with "clip.mp4" gives
  // "clip.mp4" and not "clip..mp4". An extension the user typed stays, even when it differs from
  // the suggested one.
  if (has.size() <= 1 && want.size() > 1) {
    if (!name.empty() && name.back() == '.') name.pop_back();
    name += want;
  }
  fs::path out = chosen;
  out.replace_filename(name);
  return out;
}

}  // namespace skerrydownloadmanager::winui
