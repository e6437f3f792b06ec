// What the video window draws each frame and what its controls do.
#include <algorithm>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/resolve/look_up.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/help/help.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/links.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"
#include "skerrydownloadmanager/winui/spinner.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::videodlg {
namespace {

using palette::Role;
namespace body = dialogs::body;

// Both margins are 11 in a window 500 wide. Positions in this file are in these units, and at()
// and x_of() turn them into places on the screen.
constexpr float kLeft = 11;
constexpr float kRight = 489;
// Ties the folder picker that is started to the answer asked for in each frame, so both calls must
// use the same key.
constexpr std::string_view kFolderPick = "video-folder";
// From this many picked videos on, the window asks before adding them.
constexpr std::size_t kManyVideos = 501;

// Tells whether the tallest picture comes without sound, so that only ffmpeg could join the two.
// With 1080 as picture only and 720 with sound the answer is true; with 720 with sound alone it is
// false. Formats with no height are passed over, and if none has one the answer is false.
bool needs_merging(const jvr_tools::resolve::Video& v) {
  std::optional<std::uint32_t> tallest, tallest_whole;
  for (const auto& f : v.formats) {
    if (!f.height || !f.has_video) continue;
    tallest = std::max(tallest.value_or(0), *f.height);
    if (f.has_audio) tallest_whole = std::max(tallest_whole.value_or(0), *f.height);
  }
  if (!tallest) return false;
  // No whole format at all also means merging, as every picture then lacks its sound.
  return !tallest_whole || *tallest > *tallest_whole;
}

}  // namespace

// Draws one frame and reports Open, Closed or Done. Done carries no data: show() then reads the
// record through result(), so start_now must be set before each return of Done. Controls act on
// the record as they are drawn, and later rows of the same frame already see the change.
dialogs::Outcome<dialogs::Nothing> VideoDialog::body(
    tk::Ui& ui, float width, tk::Pos2 corner,
    const std::shared_ptr<jvr_engine::rt::Runtime>& runtime) {
  const auto& colours = theme::colors();
  winui::Painter p = body::painter(ui, corner, width);
  auto at = [&](float x, float y, float w, float h) { return body::at(corner, width, x, y, w, h); };
  auto x_of = [&](float x) { return at(x, 0, 0, 0).min.x; };
  tk::Context& ctx = ui.context();

  // 1. The helper programs, read once.
  if (!programs) {
    // Setting programs to empty is how other methods ask for a fresh read, as after an install.
    // With no tools folder both helpers stay empty and count as missing.
    programs.emplace();
    programs->tools = jvr_tools::tools_dir();
    if (programs->tools) {
      programs->ytdlp = jvr_tools::installed(*programs->tools);
      programs->ffmpeg = jvr_tools::ffmpeg::installed(*programs->tools);
    }
  }
  const bool ffmpeg = programs->ffmpeg.has_value();
  const bool busy = lookup != nullptr || install.has_value();

  // 2. The address row.
  winui::text(p, x_of(kLeft), corner.y + 21, i18n::t("Page address"), colours[Role::text]);
  // Also the guard for start_lookup(), which uses programs->ytdlp without a check. Every way to
  // start below tests it first.
  const bool lookable = can_look_up();
  const float look_w = winui::button_fit_width(ctx, i18n::t("Look up"), 73, 160);
  const tk::Response box =
      winui::edit(ui, at(kLeft, 28, kRight - look_w - 8 - kLeft, 21), address, true, false);
  if (!focused) {
    // Only in the first frame; otherwise the box would take the focus back each time the user
    // moved on.
    focused = true;
    ui.request_focus(box.id);
  }
  const tk::Response look = winui::button(
      ui, at(kRight - look_w, 28, look_w, 21), "Look up",
      lookable ? winui::ButtonKind::default_ : winui::ButtonKind::disabled, false, false, 0);
  bool start = false;
  if (lookable && look.clicked) start = true;
  if (lookable && box.has_focus && body::take_key(ui, tk::Key::Enter, false)) start = true;
  // A look-up asked for from outside waits here until it can run, for example until yt-dlp has
  // been installed. The flag is cleared so that it runs once.
  if (lookable && look_up_now) {
    look_up_now = false;
    start = true;
  }
  // Sets lookup and clears the former answer at once, so the rest of this frame draws a running
  // look-up and can_download() is false. The Enter that began it can't also press Download Now.
  if (start) start_lookup(ui, runtime);

  // 3. The offer of a missing helper.
  std::optional<std::string_view> offer;
  std::optional<jvr_tools::Kind> missing;
  // One helper is offered at a time, yt-dlp first, because without it nothing can be looked up.
  // ffmpeg only widens the choice.
  if (!programs->ytdlp) {
    offer = i18n::t("Video lookups use yt-dlp (about 23 MB, checked against its signature).");
    missing = jvr_tools::Kind::Ytdlp;
  } else if (!ffmpeg) {
    offer = i18n::t("The best qualities, MP3, Opus and FLAC need ffmpeg (about 80 MB).");
    missing = jvr_tools::Kind::Ffmpeg;
  }
  // Where the status text must end. The install button pushes it left: a button 120 wide gives 489
  // - 120 - 9 = 360. The playlist picker gets the same edge.
  float edge = kRight;
  // The button is gone while an install runs, so a second can't be started over the first.
  if (missing && !install) {
    const std::string_view label =
        *missing == jvr_tools::Kind::Ytdlp ? "Install yt-dlp" : "Install ffmpeg";
    const float install_w = winui::button_fit_width(ctx, i18n::t(label), 90, 200);
    edge = kRight - install_w - 9;
    // 5. An install of the missing helper.
    if (winui::button(ui, at(kRight - install_w, 57, install_w, 21), label,
                      winui::ButtonKind::normal, false, false, 0)
            .clicked)
      start_install(ui, *missing, runtime);
  }

  // 4. The status row.
  const bool runtime_advice = video && !error && video->first.js_runtime_needed;
  // The row holds one message and the first that applies wins. The install comes before the
  // look-up because it can be started while one is running.
  if (install) {
    winui::spinner(p, corner.x + 18, corner.y + 66, 6);
    const std::string_view text =
        install->first == jvr_tools::Kind::Ytdlp
            ? i18n::t("Downloading and verifying yt-dlp...")
            : i18n::t("Downloading and verifying ffmpeg (about 80 MB)...");
    const tk::Rect drawn = winui::fit(p, x_of(31), corner.y + 70, text, colours[Role::text],
                                      x_of(edge), "video-status");
    winui::readable(ui, drawn, "video-status", text);
  } else if (lookup) {
    winui::spinner(p, corner.x + 18, corner.y + 66, 6);
    const std::string_view text = i18n::t("Looking the page up...");
    const tk::Rect drawn = winui::fit(p, x_of(31), corner.y + 70, text, colours[Role::text],
                                      x_of(edge), "video-status");
    winui::readable(ui, drawn, "video-status", text);
  } else if (playlist) {
    // The picker draws its own status.
  } else if (runtime_advice) {
    const std::string_view text = i18n::t(
        "YouTube needs a JavaScript runtime to list its video qualities: install Node.js "
        "or Deno, then look it up again");
    // Leaves 120 for the link that follows the text on the same line.
    const tk::Rect drawn = winui::fit(p, x_of(kLeft), corner.y + 70, text, colours[Role::error],
                                      x_of(edge - 120), "video-runtime-text");
    winui::readable(ui, drawn, "video-runtime-text", text);
    if (winui::link(ui, p, drawn.max.x + 8, corner.y + 70, i18n::t("How to install one"),
                    "video-runtime", help::no_site_reason()))
      help::open_page("video.md#javascript-runtime");
  } else if (video && !ffmpeg && offer && needs_merging(video->first)) {
    // Takes the title's place only when ffmpeg would bring a taller picture than the whole formats
    // give. Otherwise the title is shown, and the offer keeps just its button.
    const tk::Rect drawn = winui::fit(p, x_of(kLeft), corner.y + 70, *offer,
                                      colours[Role::text_muted], x_of(edge), "video-offer");
    winui::readable(ui, drawn, "video-offer", *offer);
  } else if (video) {
    const tk::Rect drawn = winui::fit(p, x_of(kLeft), corner.y + 70, video->first.title,
                                      colours[Role::text], x_of(edge), "video-title");
    winui::readable(ui, drawn, "video-title", video->first.title);
  } else if (offer) {
    const tk::Rect drawn = winui::fit(p, x_of(kLeft), corner.y + 70, *offer,
                                      colours[Role::text_muted], x_of(edge), "video-offer");
    winui::readable(ui, drawn, "video-offer", *offer);
  }

  // 6. The error line, or the FLAC note.
  const tk::Rect list_box = at(kLeft, 94, kRight - kLeft, 150);
  // An error wider than the line, 489 - 11 = 478, is wrapped inside the list box instead. That is
  // done only while neither a video nor a playlist fills the box.
  const bool long_error =
      error && !video && !playlist && winui::text_width_font(ctx, winui::tahoma(), *error).x > 478;
  if (error && !long_error) {
    const tk::Rect drawn = winui::fit(p, x_of(kLeft), corner.y + 86, *error, colours[Role::error],
                                      x_of(kRight), "video-error");
    winui::readable(ui, drawn, "video-error", *error);
  } else if (!error && !runtime_advice && video && chosen < video->second.size() &&
             video->second[chosen].format == "flac:") {
    // Shown for the FLAC row alone, and only when no error or runtime advice needs attention. The
    // test of chosen against the size also covers an empty menu.
    const std::string_view note = i18n::t(
        "FLAC keeps the sound exactly, but it can't add quality the site's sound doesn't "
        "have: the file is only bigger.");
    winui::fit(p, x_of(kLeft), corner.y + 86, note, colours[Role::text_muted], x_of(kRight),
               "video-flac");
  }

  // 7. The quality list, or the playlist picker.
  if (playlist)
    playlist->middle(ui, width, corner, edge);
  else
    quality_list(ui, list_box);
  // After the quality list, so that the text lies on top of the empty box.
  if (long_error) {
    winui::paragraph(p, list_box.min.x + 8, list_box.min.y + 18, *error, colours[Role::error],
                     list_box.max.x - 8, 16);
    winui::readable(ui, list_box, "video-error", *error);
  }

  // 8.–11. The folder, the name, subtitles and chapters.
  const std::string_view second_label = i18n::t(playlist ? "Quality" : "File name");
  // The fields line up behind the widest of the three labels, measured because translations differ
  // in length. Only the labels in use count: the second one changes with a playlist.
  const float widest =
      std::max({winui::text_width_font(ctx, winui::tahoma(), i18n::t("Save to")).x,
                winui::text_width_font(ctx, winui::tahoma(), i18n::t("Subtitles")).x,
                winui::text_width_font(ctx, winui::tahoma(), second_label).x});
  // A widest label of 60 puts the fields at 77. One of 40 would give 57 and is raised to 70, and
  // very long labels stop at 150 and are fitted into that.
  const float column = std::clamp(std::round(widest) + 17, 70.F, 150.F);
  const auto label = [&](float y, std::string_view text, bool enabled) {
    winui::fit(p, x_of(kLeft), corner.y + y, text,
               colours[enabled ? Role::text : Role::text_disabled], x_of(column - 5),
               "video-label-" + std::to_string(int(y)));
  };
  label(266, i18n::t("Save to"), true);
  winui::edit(ui, at(column, 253, 459 - column, 21), folder, true, false);
  if (winui::button(ui, at(467, 253, 22, 21), "...", winui::ButtonKind::normal, false, false, 0)
          .clicked) {
    winui::PickRequest request{.kind = winui::PickKind::open_folder,
                               .title = std::string(i18n::t("Save to"))};
    // Lets the picker open at the typed folder, made into a full path first.
    winui::folder_if_exists(request, model::resolve_path(folder).string());
    // The answer doesn't come back from this call. It is fetched below by its key, in this frame
    // or a later one.
    winui::start_pick(ui, kFolderPick, winui::job_of(std::move(request)));
  }
  if (auto chosen_folder = winui::picked(ui, kFolderPick))
    folder = model::display_path(*chosen_folder);

  label(297, second_label, true);
  // Built anew each frame, since the rows depend on ffmpeg. The labels and the format below are
  // views into it, so it must live to the end of this function.
  const auto all_picks = playlistdlg::picks(ffmpeg);
  if (playlist) {
    std::vector<std::string_view> labels;
    for (const auto& pick : all_picks)
      labels.push_back(pick.label);
    // The list shrinks from 12 rows to 7 if ffmpeg goes away. A held 9 is then read as 6, the last
    // height.
    const std::size_t at_pick = std::min(playlist->quality, all_picks.size() - 1);
    if (auto change = winui::combo_light(ui, at(column, 284, kRight - column, 21), labels, at_pick,
                                         true, "playlist-quality")) {
      // The extension and the sound-only flag are stored with the index, so that sound_only() and
      // the folder change need not build the list again.
      playlist->quality = *change;
      playlist->ext = all_picks[*change].ext;
      playlist->sound_only =
          jvr_tools::resolve::sound_only(all_picks[*change].format, all_picks[*change].ext);
    }
  } else {
    winui::edit(ui, at(column, 284, kRight - column, 21), name, true, false);
  }

  // Null when there is no video or its menu is empty; all uses below test it.
  const auto* row = video && chosen < video->second.size() ? &video->second[chosen] : nullptr;
  const bool sound = row && jvr_tools::resolve::sound_only(row->format, row->ext);
  if (!playlist) {
    std::vector<std::string> sub_items;
    if (subs.empty() && video) {
      sub_items.emplace_back("None on this page");
    } else {
      sub_items.emplace_back("None");
      // subs_chosen is an index into this list, so the extra row shifts the tracks. With it, the
      // second track is 3; without it, 2.
      if (all_offered(subs)) sub_items.emplace_back("All the uploader's");
      for (const auto& track : subs)
        sub_items.push_back(track.automatic ? kiln_i18n::fill(i18n::t("{language}, automatic"),
                                                              {{"language", track.name}})
                                            : track.name);
    }
    // A sound-only choice turns subtitles off and shows "None", but subs_chosen is left alone, so
    // the user's language returns with the next video row.
    const bool subs_on = !subs.empty() && !sound;
    label(328, i18n::t("Subtitles"), subs_on);
    // Views into sub_items, which must not change from here on.
    std::vector<std::string_view> item_views(sub_items.begin(), sub_items.end());
    const std::size_t shown_sub = subs_on ? std::min(subs_chosen, sub_items.size() - 1) : 0;
    if (auto change = winui::combo_light(ui, at(column, 315, 200, 21), item_views, shown_sub,
                                         subs_on, "video-subs"))
      subs_chosen = *change;
    const bool holds = row && jvr_tools::resolve::holds_subtitles(row->ext);
    const bool some_sub = subs_on && shown_sub != 0;
    const bool embed_on = some_sub && ffmpeg && holds;
    // A copy is drawn, so the box looks unticked while it is disabled without losing the user's
    // choice. It is written back only while the box is enabled. Chapters below work the same way.
    bool embed_shown = embed_on && embed_subs;
    const tk::Response embed = winui::checkbox_light_until(
        ui, x_of(column + 212), corner.y + 319, embed_shown, "Put them into the video", embed_on);
    if (embed_on) embed_subs = embed_shown;
    // No reason is given when no subtitle is chosen, as the box then has nothing to act on. A
    // missing ffmpeg is named before an unfit file type.
    if (!embed_on && some_sub)
      winui::why_disabled(ui, embed, true,
                          !ffmpeg ? i18n::t("This needs ffmpeg")
                                  : i18n::t("Only MP4 and MKV videos can hold subtitles"));
  }
  // The format the download would use, from the playlist's pick or the chosen row. With neither it
  // is empty.
  const std::string_view converted_format =
      playlist
          ? std::string_view(all_picks[std::min(playlist->quality, all_picks.size() - 1)].format)
          : (row ? std::string_view(row->format) : std::string_view{});
  // A sound conversion can't keep chapters, so the box below is off for it even with ffmpeg there.
  const bool converts = jvr_tools::resolve::audio_conversion(converted_format).has_value();
  const bool chapters_on = ffmpeg && !converts;
  bool chapters_shown = chapters_on && embed_chapters;
  const tk::Response chapters = winui::checkbox_light_until(
      ui, x_of(column), corner.y + 350, chapters_shown, "Embed chapters", chapters_on);
  if (chapters_on) embed_chapters = chapters_shown;
  winui::why_disabled(ui, chapters, !chapters_on,
                      !ffmpeg ? i18n::t("This needs ffmpeg")
                              : i18n::t("MP3, Opus and FLAC files are saved without chapters"));

  // 12. The buttons.
  const bool downloadable = can_download() && !busy;
  // The answer on show belongs to the looked-up address. Once the text differs, downloading is off
  // until the new address is looked up.
  const bool moved_on = kiln_text::trim_unicode(address) != looked_address;
  constexpr winui::FitButton kRow[] = {{"Download Now", 100}, {"Later", 73}, {"Cancel", 73}};
  const auto placed = winui::buttons_to_right(ctx, kRight, 8, kRow, 200);
  const auto row_button = [&](std::size_t i, winui::ButtonKind kind) {
    return winui::button(ui, at(placed[i].x, 389, placed[i].width, 21), kRow[i].label, kind, false,
                         false, 0);
  };
  const bool listing = playlist && playlist->listing;
  // Explains only the two causes the user might not see; a changed address comes first. For other
  // causes, such as an empty name, no reason is shown.
  const std::string_view why = moved_on  ? i18n::t("Look up the new address first")
                               : listing ? i18n::t("Wait for the list, or stop listing")
                                         : std::string_view{};
  tk::Response now =
      row_button(0, downloadable ? winui::ButtonKind::default_ : winui::ButtonKind::disabled);
  now = winui::why_disabled(ui, now, !downloadable && !why.empty(), why);
  tk::Response later =
      row_button(1, downloadable ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  later = winui::why_disabled(ui, later, !downloadable && !why.empty(), why);
  const tk::Response cancel = row_button(2, winui::ButtonKind::normal);
  const float helpers_w = winui::button_fit_width(ctx, i18n::t("Helpers..."), 73, 160);
  if (winui::button(ui, at(kLeft, 389, helpers_w, 21), "Helpers...", winui::ButtonKind::normal,
                    false, false, 0)
          .clicked &&
      !helpers)
    helpers = helpers::Programs::make();

  // 13. The outcome.
  if (cancel.clicked) return dialogs::Closed{};
  // While the question about many videos is open, Escape and Enter are left to it. Otherwise Enter
  // would press Download Now again behind the question.
  const bool asking = playlist && playlist->question;
  if (!asking && body::take_key(ui, tk::Key::Escape, true)) return dialogs::Closed{};
  if (!downloadable) {
    // A yes given to the question lapses when the download is no longer possible, so it can't take
    // effect later on other content.
    confirmed.reset();
    return dialogs::Open{};
  }
  const bool enter = !asking && body::take_key(ui, tk::Key::Enter, false);
  const bool pressed_now = now.clicked || enter;
  if (!pressed_now && !later.clicked) {
    // No button was pressed, so only a yes to the question can finish the window. It carries the
    // start choice stored when the question was put.
    if (!confirmed) return dialogs::Open{};
    // Cleared as it is read, so one yes adds the videos once. This way out skips the check on the
    // number of videos below, which would put the same question again.
    start_now = *std::exchange(confirmed, std::nullopt);
    return dialogs::Done<dialogs::Nothing>{};
  }
  // 500 videos are added at once, 501 put the question. It stores which button was pressed and
  // keeps the window open; ask_many() shows it from the next frame and turns a yes into confirmed.
  if (playlist && playlist->picked >= kManyVideos) {
    playlist->question = playlistdlg::Question{
        kiln_i18n::fill(i18n::t("Add {n} downloads to the list? Each video gets its own row."),
                        {{"n", i18n::integer(playlist->picked)}}),
        pressed_now};
    return dialogs::Open{};
  }
  start_now = pressed_now;
  return dialogs::Done<dialogs::Nothing>{};
}

}  // namespace skerrydownloadmanager::videodlg
