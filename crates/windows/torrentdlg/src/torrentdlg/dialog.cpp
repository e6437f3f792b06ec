// The add-torrent window each frame: its look-up, its rows of controls and the answer.
#include <algorithm>
#include <cmath>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_torrent/source.hpp"
#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/visible.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/create_folder.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/torrentdlg/dialog.hpp"
#include "skerrydownloadmanager/torrents/files.hpp"
#include "skerrydownloadmanager/torrents/look_up.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::torrentdlg {
namespace {

namespace fs = std::filesystem;
using dialogs::body::at;
using palette::Role;

constexpr std::string_view kName = "add-torrent";

std::size_t real_files(const jvr_torrent::Meta& meta) {
  return std::size_t(std::ranges::count_if(meta.files, [](const auto& f) { return !f.padding; }));
}

// The rename row's fields for the torrent's own name.
torrent_rename::TorrentRenamePlugin rename_for(const jvr_torrent::Meta& meta) {
  torrent_rename::TorrentRenamePlugin r;
  std::optional<std::size_t> single;
  if (real_files(meta) == 1)
    for (std::size_t i = 0; i < meta.files.size(); ++i)
      if (!meta.files[i].padding) single = i;
  if (!single) {
    r.stem = r.own_stem = meta.name;
    r.whole = true;
    return r;
  }
  const fs::path path(meta.files[*single].path);
  std::string name = path.filename().string();
  if (name.empty()) name = meta.name;
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0 && dot + 1 != name.size()) {
    r.stem = name.substr(0, dot);
    r.ext = name.substr(dot + 1);
  } else {
    r.stem = name;
  }
  r.own_stem = r.stem;
  r.own_ext = r.ext;
  r.index = single;
  if (const fs::path parent = path.parent_path(); !parent.empty()) r.parent = parent.string();
  return r;
}

}  // namespace

std::optional<std::vector<std::uint64_t>> TorrentDialog::chosen() const {
  if (!meta) return std::nullopt;
  std::vector<std::uint64_t> out;
  bool all = true;
  for (std::size_t i = 0; i < meta->files.size(); ++i) {
    const bool want = i < wanted.size() && wanted[i];
    if (want) out.push_back(i);
    if (!meta->files[i].padding && !want) all = false;
  }
  if (all) return std::nullopt;
  return out;
}

fs::path TorrentDialog::torrents_folder() const {
  return model::category_folder(model::Category::Tag::Torrents, downloads, category_dirs);
}

void TorrentDialog::stop_look_up() {
  // The session lets go of the list-only torrent once the look-up gives up.
  if (lookup) lookup->given_up = true;
  lookup_slot.reset();
  lookup.reset();
  started.reset();
}

void TorrentDialog::look_up(jvr_engine::rt::Runtime& runtime, const tk::RepaintHandle& repaint) {
  stop_look_up();
  const std::string_view trimmed = kiln_text::trim_ascii(source);
  from_magnet = jvr_torrent::Source::magnet(trimmed).has_value();
  std::optional<torrents::Prepared> prepared;
  if (request)
    if (auto url = jvr_engine::url::Url::parse(trimmed))
      prepared = torrents::Prepared{*url, request->options, request->headers};
  torrents::LookUp running = torrents::look_up(runtime.executor(), trimmed, prepared, *host,
                                               known_hashes, [repaint] { repaint.request(); });
  lookup_slot = std::move(running.slot);
  lookup = std::move(running.lookup);
  started = running.started;
  meta.reset();
  error.reset();
  rename = {};
  tree_state = {};
}

void TorrentDialog::apply_rename() {
  if (!meta) return;
  std::string name;
  const std::string candidate = rename.raw_candidate();
  if (!rename.candidate_unsafe() && !candidate.empty())
    name = candidate;
  else if (rename.whole || rename.own_ext.empty())
    name = rename.own_stem;
  else
    name = rename.own_stem + "." + rename.own_ext;
  meta->name = name;
  if (!rename.whole && rename.index && *rename.index < meta->files.size())
    meta->files[*rename.index].path =
        rename.parent ? (fs::path(*rename.parent) / name).string() : name;
  nodes = build_tree(*meta);
}

dialogs::Outcome<dialogs::Nothing> TorrentDialog::body(tk::Ui& ui, float width, tk::Pos2 corner,
                                                       jvr_engine::rt::Runtime& runtime) {
  const auto& colours = theme::colors();
  winui::Painter p = dialogs::body::painter(ui, corner, width);
  const float x = corner.x, y = corner.y;
  const auto rect = [&](float x0, float y0, float x1, float y1) {
    return at(corner, width, x0, y0, x1 - x0, y1 - y0);
  };
  const bool running = lookup_slot != nullptr;
  if (!icons) icons = std::make_shared<tk::Images>(ui.context());

  // Labels and the column of their controls.
  const std::string_view labels[] = {i18n::t("Torrent"), i18n::t("Save to"), i18n::t("Rename")};
  float widest = 0;
  for (const auto label : labels)
    widest = std::max(widest, winui::text_width_font(ui.context(), winui::tahoma(), label).x);
  const float c = std::max(std::ceil(widest + 11 + 6), 70.f);

  // The source row.
  winui::text(p, x + 11, y + 23, labels[0], colours[Role::text]);
  const tk::Response source_box = winui::edit(ui, rect(c, 9, 480, 30), source, !running, false);
  if (!focus_sent) {
    focus_sent = true;
    ui.request_focus(source_box.id);
  }
  if (winui::button(ui, rect(486, 9, 508, 30), "...",
                    running ? winui::ButtonKind::disabled : winui::ButtonKind::normal, false, false,
                    0)
          .clicked)
    if (auto request_of = winui::picker("torrent-file"))
      winui::start_pick(ui, "torrent-file", winui::job_of(*request_of));
  if (auto picked = winui::picked(ui, "torrent-file")) {
    source = model::display_path(*picked);
    look_up(runtime, ui.context().repaint_handle());
  }
  const bool blank = kiln_text::trim_ascii(source).empty();
  const winui::ButtonKind look_kind = !running && blank ? winui::ButtonKind::disabled
                                      : meta            ? winui::ButtonKind::normal
                                                        : winui::ButtonKind::default_;
  const tk::Response look = winui::button(ui, rect(514, 9, 589, 30), running ? "Stop" : "Look up",
                                          look_kind, false, false, 0);
  if (look.clicked) {
    if (running)
      stop_look_up();
    else
      look_up(runtime, ui.context().repaint_handle());
  } else if (source_box.has_focus && !running && !blank &&
             dialogs::body::take_key(ui, tk::Key::Enter, false)) {
    look_up(runtime, ui.context().repaint_handle());
  }

  // The status line.
  const auto rename_error = meta ? rename.candidate_unsafe() : std::nullopt;
  if (lookup_slot) {
    spinner(ui, x + 18, y + 46, 6);
    std::string line;
    if (from_magnet) {
      const auto seconds = started ? std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::steady_clock::now() - *started)
                                         .count()
                                   : 0;
      line = kiln_i18n::fill(i18n::t("Getting the file list from peers...  {n} s"),
                             {{"n", i18n::integer(std::uint64_t(seconds))}});
    } else {
      line = i18n::t("Reading the torrent...");
    }
    winui::text(p, x + 31, y + 50, line, colours[Role::text]);
  } else if (error || rename_error) {
    const std::string text = error ? *error : errors::torrent(*rename_error);
    const tk::Rect drawn =
        winui::fit(p, x + 11, y + 50, text, colours[Role::error], x + 589, "torrent-error");
    winui::readable(ui, drawn, "torrent-error-text", text);
  } else if (meta) {
    const std::size_t count = real_files(*meta);
    std::uint64_t total = 0;
    for (const auto& f : meta->files)
      if (!f.padding) total += f.size;
    fileicons::paint_at(ui, *icons,
                        count >= 2 ? fileicons::What::folder() : fileicons::What::file(meta->name),
                        x + 11, y + 38, 16);
    const std::string line = kiln_i18n::fill(i18n::t("{name}  ({files}, {size})"),
                                             {{"name", meta->name},
                                              {"files", i18n::tn(count, "{n} file", "{n} files")},
                                              {"size", model::dialog_size(total)}});
    const tk::Rect drawn =
        winui::fit(p, x + 31, y + 50, line, colours[Role::text], x + 589, "torrent-name");
    winui::readable(ui, drawn, "torrent-name-text", line);
  }

  // The file box.
  file_list(ui, rect(11, 58, 589, 320));

  // Select all and none.
  constexpr winui::FitButton kSelect[] = {{"Select all", 90}, {"Select none", 90}};
  const auto [select, select_end] = winui::buttons_from_left(ui.context(), 6, kSelect, 160);
  const winui::ButtonKind select_kind =
      meta ? winui::ButtonKind::normal : winui::ButtonKind::disabled;
  if (winui::button(ui, at(corner, width, select[0].x, 328, select[0].width, 21), "Select all",
                    select_kind, false, false, 0)
          .clicked &&
      meta)
    for (std::size_t i = 0; i < wanted.size(); ++i)
      wanted[i] = i < meta->files.size() && !meta->files[i].padding;
  if (winui::button(ui, at(corner, width, select[1].x, 328, select[1].width, 21), "Select none",
                    select_kind, false, false, 0)
          .clicked)
    wanted.assign(wanted.size(), false);

  // The totals.
  std::size_t chosen_count = 0;
  std::uint64_t chosen_size = 0;
  if (meta)
    for (std::size_t i = 0; i < std::min(wanted.size(), meta->files.size()); ++i)
      if (wanted[i] && !meta->files[i].padding) {
        ++chosen_count;
        chosen_size += meta->files[i].size;
      }
  if (meta) {
    const std::string totals =
        kiln_i18n::fill(i18n::t("Selected: {files}, {size}"),
                        {{"files", i18n::tn(chosen_count, "{n} file", "{n} files")},
                         {"size", model::dialog_size(chosen_size)}});
    const winui::Fitted drawn =
        winui::text_right_within(p, x + 589, y + 343, totals, colours[Role::text], x + 11);
    winui::readable(ui, drawn.rect, "torrent-totals", totals);
  }

  // The save folder.
  winui::text(p, x + 11, y + 375, labels[1], colours[Role::text]);
  if (winui::edit(ui, rect(c, 361, 561, 382), folder, true, false).changed) folder_edited = true;
  if (winui::button(ui, rect(567, 361, 589, 382), "...", winui::ButtonKind::normal, false, false, 0)
          .clicked)
    if (auto request_of = winui::picker("torrent-folder")) {
      winui::folder_if_exists(*request_of, folder);
      winui::start_pick(ui, "torrent-folder", winui::job_of(*request_of));
    }
  if (auto picked = winui::picked(ui, "torrent-folder")) {
    folder = model::display_path(*picked);
    folder_edited = true;
  }

  // The rename row.
  const bool rename_on = meta && !running;
  winui::text(p, x + 11, y + 403, labels[2], colours[Role::text]);
  const tk::Rect stem_rect = rect(c, 389, 468, 410);
  const tk::Rect ext_rect = rect(480, 389, 589, 410);
  const bool stem_changed = winui::edit(ui, stem_rect, rename.stem, rename_on, false).changed;
  winui::text(p, x + 472, y + 403, ".",
              colours[rename_on && !rename.whole ? Role::text : Role::text_disabled]);
  const bool ext_changed =
      winui::edit(ui, ext_rect, rename.ext, rename_on && !rename.whole, false).changed;
  if (rename_on) {
    const bool stem_bad = rename.stem_unsafe().has_value();
    const bool ext_bad = !rename.whole && rename.ext_unsafe().has_value();
    if (stem_bad) {
      winui::error_frame(p, stem_rect);
      if (ext_bad) winui::error_frame(p, ext_rect);
    } else if (ext_bad) {
      winui::error_frame(p, ext_rect);
    } else if (rename.candidate_unsafe()) {
      winui::error_frame(p, stem_rect);
    }
  }
  if ((stem_changed || ext_changed) && !running && meta) apply_rename();

  // Where the files go.
  const fs::path save = model::resolve_path(folder);
  if (meta) {
    const std::string goes = kiln_i18n::fill(
        i18n::t("Files go to: {folder}"),
        {{"folder",
          kiln_i18n::wrap(U'\u2066', model::display_path(torrents::dest_for(*meta, save, {})))}});
    const tk::Rect drawn =
        winui::fit(p, x + c, y + 430, goes, colours[Role::text_muted], x + 589, "torrent-goes");
    winui::readable(ui, drawn, "torrent-goes-text", goes);
  }
  // Trackers and web seeds the torrent named with text that is no address: one line, whole on
  // hovering.
  if (meta && !meta->left_out.empty()) {
    std::string note;
    for (const auto& left : meta->left_out) {
      if (!note.empty()) note += "; ";
      note += kiln_i18n::fill(
          left.web_seed ? i18n::t("Left out the web seed {address}: {why}")
                        : i18n::t("Left out the tracker {address}: {why}"),
          {{"address", kiln_i18n::wrap(U'\u2066', kiln_text::visible(left.tracker))},
           {"why", left.why}});
    }
    const tk::Rect drawn =
        winui::fit(p, x + c, y + 445, note, colours[Role::text_muted], x + 589, "torrent-left-out");
    winui::readable(ui, drawn, "torrent-left-out-text", note);
  }

  // The confirm row.
  constexpr winui::FitButton kConfirm[] = {{"Download Now", 105}, {"Later", 91}, {"Cancel", 91}};
  const auto placed = winui::buttons_to_right(ui.context(), x + 589, 6, kConfirm, 160);
  const bool ready = meta && chosen_count > 0 && !kiln_text::trim_ascii(folder).empty() &&
                     !running && !rename_error;
  const auto row_button = [&](std::size_t i, winui::ButtonKind kind) {
    return winui::button(ui, at(corner, width, placed[i].x - x, 456, placed[i].width, 21),
                         kConfirm[i].label, kind, false, false, 0);
  };
  winui::checkbox_light_until(ui, x + 14, y + 460, in_order, "Download in order", meta.has_value(),
                              x + (placed[0].x - x));
  const tk::Response now_button =
      row_button(0, ready ? winui::ButtonKind::default_ : winui::ButtonKind::disabled);
  const tk::Response later =
      row_button(1, ready ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  const tk::Response cancel = row_button(2, winui::ButtonKind::normal);
  if (cancel.clicked || winui::escape_pressed(ui)) return dialogs::Closed{};
  const bool now_pressed = now_button.clicked || (ready && winui::enter_pressed(ui));
  if (ready && (now_pressed || later.clicked)) {
    now = now_pressed ? Now::yes : Now::no;
    return dialogs::Done<dialogs::Nothing>{};
  }
  return dialogs::Open{};
}

dialogs::Outcome<TorrentAdd> TorrentDialog::show(tk::Ui& main, jvr_engine::rt::Runtime& runtime) {
  // A magnet link on the clipboard fills a window still empty.
  if (prefill)
    if (auto answer = prefill->answer()) {
      prefill.reset();
      if (*answer && source.empty()) {
        const std::string_view text = kiln_text::trim_ascii(**answer);
        if (jvr_torrent::Source::magnet(text)) {
          source = std::string(text);
          look_up(runtime, main.context().repaint_handle());
        }
      }
    }
  if (lookup_slot)
    if (auto result = lookup_slot->take()) {
      lookup_slot.reset();
      lookup.reset();
      started.reset();
      if (!*result) {
        error = result->error();
      } else if (known_hashes.contains((*result)->hash)) {
        error = i18n::t("This torrent is already in the download list");
      } else {
        jvr_torrent::Meta& got = **result;
        wanted.assign(got.files.size(), false);
        for (std::size_t i = 0; i < got.files.size(); ++i)
          wanted[i] = !got.files[i].padding;
        rename = rename_for(got);
        nodes = build_tree(got);
        expanded.assign(nodes.size(), false);
        for (std::size_t i = 0; i < nodes.size(); ++i)
          expanded[i] = nodes[i].depth <= 1;
        if (!folder_edited) folder = model::display_path(torrents_folder());
        meta = std::move(got);
      }
    }

  crash::window(kName);
  const fs::path path = model::resolve_path(folder);
  dialogs::Outcome<dialogs::Nothing> shown = dialogs::window<dialogs::Nothing>(
      main, kName, i18n::os_text(i18n::t("Add torrent")), {600, 488}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) { return body(ui, width, corner, runtime); });
  shown = dialogs::ensure_folder(main, folder_gate, std::move(shown), path, kName);
  // The listing works on a copy of the file list, made only while an answer is being settled.
  std::function<dialogs::Existing(const fs::path&)> list;
  if (meta && (files_gate.gate.held || !dialogs::is_open(shown))) {
    jvr_torrent::Meta files{.name = meta->name, .hash = meta->hash, .files = meta->files};
    list = [files = std::move(files)](const fs::path& save) { return files.existing_in(save); };
  }
  shown =
      dialogs::ensure_files_free(main, files_gate, std::move(shown), path, std::move(list), kName);
  if (std::holds_alternative<dialogs::Closed>(shown)) {
    stop_look_up();
    return dialogs::Closed{};
  }
  if (!std::holds_alternative<dialogs::Done<dialogs::Nothing>>(shown) || !meta)
    return dialogs::Open{};
  TorrentAdd add{
      .files = chosen(),
      .category = model::Category::Tag::Torrents,
      .now = now == Now::yes,
      .from_magnet = from_magnet,
      .in_order = in_order,
  };
  add.folder = path;
  add.meta = std::move(*meta);
  meta.reset();
  return dialogs::Done<TorrentAdd>{std::move(add)};
}

}  // namespace skerrydownloadmanager::torrentdlg
