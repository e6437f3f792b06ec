// The video window's record: opening, the look-up thread, the answers taken in each frame, the
// folder that follows the sound-only choice and the one video handed back.
#include "skerrydownloadmanager/videodlg/dialog.hpp"

#include <algorithm>

#include <unicode/unistr.h>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/pages.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/dialogs/confirm.hpp"
#include "skerrydownloadmanager/dialogs/create_folder.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"
#include "skerrydownloadmanager/videodlg/helpers.hpp"

namespace skerrydownloadmanager::videodlg {
namespace {

namespace fs = std::filesystem;
using jvr_tools::resolve::Choice;
using jvr_tools::resolve::Video;

constexpr std::string_view kName = "video-page";
// How many rows of the quality list are in view at once, used by pick() to scroll.
constexpr std::size_t kShownRows = 8;

// Works on whole Unicode text, not just ASCII letters, so the result can differ in length from the
// input.
std::string lower(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  u.toLower();
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string trimmed(std::string_view text) {
  return std::string(kiln_text::trim_unicode(text));
}

// An address the window looks up: http or https only.
std::optional<jvr_engine::url::Url> web_address(std::string_view text) {
  // Trimmed before parsing, so spaces pasted around an address don't matter. Text that is no
  // address gives the same empty result as another scheme.
  auto url = jvr_engine::url::Url::parse(kiln_text::trim_unicode(text));
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) return std::nullopt;
  return std::move(*url);
}

// The body of one look-up thread; its answer is the only thing it shares.
void look_up(std::shared_ptr<jvr_engine::rt::Runtime> runtime, fs::path program,
             std::string address, jvr_tools::proc::FromBrowser cookies,
             std::shared_ptr<AnswerSlot> slot, tk::RepaintHandle repaint) {
  // A LookedAnswer holds either what was found or an error text. It starts as text and is replaced
  // below by the result or by a more exact error.
  LookedAnswer answer = std::string(i18n::t("yt-dlp failed: it stopped without saying why"));
  try {
    const jvr_tools::streams::Engine engine{runtime, settings::own_net()};
    auto found = jvr_tools::declared::look_up(program, address, cookies, engine);
    if (!found) {
      answer = found.error().message();
    } else {
      auto& [looked, declared, info] = *found;
      // Points into found, so it must be used before looked is moved into the answer. It is null
      // for a playlist.
      auto* video = std::get_if<Video>(&looked);
      // The stream is asked for its size, never the page that holds it.
      const bool sizeless =
          video && video->direct && video->address &&
          std::ranges::none_of(video->formats, [](const auto& f) { return f.size.has_value(); });
      // Asked only for a direct file with no known size, and only when there is a runtime. A
      // failure here leaves the size unknown and the look-up still succeeds.
      if (sizeless && runtime) {
        // The stream may belong to a declared video with cookies of its own; those then replace
        // the page's.
        const auto size =
            direct_size(*runtime, *video->address, declared ? declared->browser(cookies) : cookies);
        if (size)
          for (auto& format : video->formats) {
            // All formats get the same size, as they stand for the one direct file. It is no
            // longer marked as an estimate.
            format.size = size;
            format.approx = false;
          }
      }
      answer = std::pair{std::move(looked), std::move(declared)};
    }
  } catch (const std::exception& e) {
    answer = std::string(e.what());
  }
  {
    // The thread and the window share the slot, so the answer goes in under its lock.
    std::lock_guard hold(slot->lock);
    slot->answer = std::move(answer);
  }
  // After the answer is stored. Asked earlier, the woken frame could find the slot empty, and
  // nothing would wake another.
  repaint.request();
}

}  // namespace

VideoDialog VideoDialog::blank(const fs::path& folder) {
  VideoDialog d;
  d.folder = model::display_path(folder);
  // Kept apart from folder, which the user can edit, so that follow_sound() can come back to it.
  d.video_folder = d.folder;
  return d;
}

// The cookies, referer and other details in context belong to one address. Once the user has
// changed the address, an empty request is used, so they don't travel to another page.
jvr_ipc::Command VideoDialog::request() const {
  if (trimmed(address) == context_address) return context;
  return {};
}

// Empty means that nothing is chosen yet, which follow_sound() must tell apart from a video
// choice.
std::optional<bool> VideoDialog::sound_only() const {
  if (playlist) return playlist->sound_only;
  if (!video || chosen >= video->second.size()) return std::nullopt;
  const Choice& c = video->second[chosen];
  return jvr_tools::resolve::sound_only(c.format, c.ext);
}

// Moves the folder between the video and the audio place when the choice turns from picture to
// sound or back. It acts only on a change, so a folder set by hand isn't touched in every frame.
void VideoDialog::follow_sound() {
  const auto s = sound_only();
  if (!s || *s == last_sound_only) return;
  last_sound_only = *s;
  if (!audio_folder) return;
  const std::string& from = *s ? video_folder : *audio_folder;
  const std::string& to = *s ? *audio_folder : video_folder;
  // Only a folder still at the former default moves. With Videos and Music as the two, Videos
  // becomes Music for an MP3, while another typed folder stays. Full paths are compared, so two
  // spellings of one folder count as equal.
  if (model::resolve_path(folder) == model::resolve_path(from)) folder = to;
}

// Replaces the name with one made from the title and the row, so a name typed before a new choice
// is lost. The folder follows in the same step.
void VideoDialog::name_from_choice() {
  if (video && chosen < video->second.size())
    name = file_name(video->first.title, video->second[chosen]);
  follow_sound();
}

// Installs a new answer, or the old one again after the helpers changed, as the menu depends on
// ffmpeg. The video is taken by value because callers pass video->first, which video.emplace()
// below destroys.
void VideoDialog::set_video(Video shown) {
  if (trimmed(address) == context_address)
    if (const auto title = page_title(context, shown.title, trimmed(address)))
      shown.title = std::string(*title);
  // The menu needs to know about ffmpeg, and callers may have just emptied programs to have it
  // read again.
  if (!programs) {
    programs.emplace();
    programs->tools = jvr_tools::tools_dir();
    if (programs->tools) {
      programs->ytdlp = jvr_tools::installed(*programs->tools);
      programs->ffmpeg = jvr_tools::ffmpeg::installed(*programs->tools);
    }
  }
  std::vector<Choice> menu = jvr_tools::resolve::choices(shown, programs->ffmpeg.has_value());
  // The old row numbers mean nothing in the new menu, so selection and scroll start over.
  chosen = 0;
  top_row = 0;
  wheel = 0;
  reveal = true;
  if (menu.empty())
    error = std::string(i18n::t("No video this can download on that page"));
  else
    error.reset();
  subs = jvr_tools::resolve::sub_choices(shown, i18n::code());
  subs_chosen = pick_for(subs, remembered_subs);
  video.emplace(std::move(shown), std::move(menu));
  // After video and chosen are set, as the name is made from both.
  name_from_choice();
}

// Chooses the first row whose label starts with the wanted text, whatever its case. The "Audio
// only " prefix may be left out, so "mp3 320" finds "Audio only MP3 320 kbps". Without a match
// nothing changes.
void VideoDialog::pick(std::string_view wanted) {
  if (!video || video->second.empty()) return;
  const std::string w = lower(wanted);
  const auto& menu = video->second;
  for (std::size_t row = 0; row < menu.size(); ++row) {
    const std::string label = lower(menu[row].label);
    constexpr std::string_view kAudio = "audio only ";
    const bool hit = label.starts_with(w) || (menu[row].label.starts_with("Audio only ") &&
                                              label.substr(kAudio.size()).starts_with(w));
    if (!hit) continue;
    chosen = row;
    if (row < top_row) top_row = row;
    // Scrolls just far enough to show the row. With the top at 0, row 12 lies past the eight
    // shown, so the top becomes 12 - 7 = 5 and the row is the last in view.
    if (row >= top_row + kShownRows) top_row = row - (kShownRows - 1);
    name_from_choice();
    return;
  }
}

// Every part is needed: one look-up at a time, none during an install, and yt-dlp present.
// start_lookup() relies on that last part.
bool VideoDialog::can_look_up() const {
  return web_address(address) && !lookup && !install && programs && programs->ytdlp;
}

void VideoDialog::start_install(tk::Ui& ui, jvr_tools::Kind kind,
                                const std::shared_ptr<jvr_engine::rt::Runtime>& runtime) {
  if (!programs || !programs->tools || !runtime) return;
  // The slot is held by both sides, so it outlives whichever lets go first.
  auto slot = std::make_shared<InstallSlot>();
  videodlg::install(*runtime, *programs->tools, kind, slot, ui.context().repaint_handle(),
                    settings::own_net());
  install.emplace(kind, std::move(slot));
  error.reset();
}

// Call only when can_look_up() is true. The former answer is cleared at once, and take_lookup()
// picks up the new one in a later frame.
void VideoDialog::start_lookup(tk::Ui& ui,
                               const std::shared_ptr<jvr_engine::rt::Runtime>& runtime) {
  const std::string page = trimmed(address);
  // Rewritten before request() is called, so the match with the context, the look-up and
  // looked_address all use the same text.
  address = jvr_tools::pages::video_address(page);
  auto slot = std::make_shared<AnswerSlot>();
  const jvr_tools::proc::FromBrowser cookies = from_browser(request());
  // Kept because a playlist is listed later with the same program and cookies.
  lookup_with.emplace(programs->ytdlp->exe, cookies);
  // A look-up that throws past its own catch, or gets no thread, answers with the fault.
  auto failed = [slot, repaint = ui.context().repaint_handle()](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    {
      std::lock_guard hold(slot->lock);
      // The fault goes in as an error text, so take_lookup() handles it like an ordinary failure
      // and the spinner doesn't run for ever.
      slot->answer.emplace(std::in_place_type<std::string>, fault.text());
    }
    repaint.request();
  };
  // The thread is detached and may outlive the window, so it gets its own copies and a share of
  // the slot, never the dialog itself.
  kiln_tasks::start_detached("jvr-video-page", std::move(failed), look_up, runtime,
                             programs->ytdlp->exe, trimmed(address), cookies, slot,
                             ui.context().repaint_handle());
  lookup = std::move(slot);
  // What the answer will be valid for; can_download() compares the address with it.
  looked_address = trimmed(address);
  video.reset();
  playlist.reset();
  error.reset();
  declared.reset();
}

// Runs before the window is drawn and never waits: each source that has no answer yet is left for
// a later frame.
void VideoDialog::take_answers(tk::Ui& ui) {
  if (prefill)
    if (auto answer = prefill->answer()) {
      prefill.reset();
      // Fills the box only while it is empty, so an answer that comes late doesn't overwrite what
      // the user typed.
      if (*answer && address.empty() && web_address(**answer)) address = trimmed(**answer);
    }
  take_lookup(ui);
  if (!install) return;
  std::optional<InstallAnswer> installed;
  {
    // The scope ends before install is let go below. Letting it go may free the slot, and the lock
    // inside it must not be held then.
    std::lock_guard hold(install->second->lock);
    installed = std::exchange(install->second->answer, std::nullopt);
  }
  if (!installed) return;
  const jvr_tools::Kind kind = std::exchange(install, std::nullopt)->first;
  // Has the helpers read again from disk. For ffmpeg with a video on show, set_video() does that
  // at once and builds the menu with the added choices.
  programs.reset();
  if (const auto* failed = std::get_if<std::string>(&*installed))
    error =
        kiln_i18n::fill(i18n::t("{what} could not be installed: {error}"),
                        {{"what", std::string(jvr_tools::program_name(kind))}, {"error", *failed}});
  else if (kind == jvr_tools::Kind::Ffmpeg && video)
    set_video(video->first);
  ui.request_repaint();
}

void VideoDialog::take_lookup(tk::Ui& ui) {
  if (!lookup) return;
  std::optional<LookedAnswer> answer;
  {
    std::lock_guard hold(lookup->lock);
    answer = std::exchange(lookup->answer, std::nullopt);
  }
  if (!answer) return;
  // After the lock's scope has closed, for the same reason as with the install.
  lookup.reset();
  declared.reset();
  if (const auto* failed = std::get_if<std::string>(&*answer)) {
    // Whether this look-up had cookies of its own. Only without them are the browser's passed to
    // the error text.
    const bool carried = lookup_with && lookup_with->second.cookie_header &&
                         !kiln_text::trim_unicode(*lookup_with->second.cookie_header).empty();
    error =
        lookup_error(*failed, carried, carried ? std::nullopt : jvr_tools::proc::browser_cookies());
  } else {
    auto& [looked, page_video] = std::get<0>(*answer);
    // One video fills the quality list. A playlist opens the picker and begins listing at once,
    // from index 1, with the program and cookies of this look-up.
    if (auto* one = std::get_if<Video>(&looked)) {
      declared = std::move(page_video);
      set_video(std::move(*one));
    } else if (auto with = std::exchange(lookup_with, std::nullopt)) {
      playlist = playlistdlg::PlaylistView::make(std::get<jvr_tools::resolve::List>(looked),
                                                 with->first, looked_address, with->second);
      playlist->list_from(1);
    }
  }
  ui.request_repaint();
}

// Shows the question about many videos and turns a yes into confirmed, which body() acts on. A no
// only removes the question and leaves the window and its ticks as they were.
void VideoDialog::ask_many(tk::Ui& ui) {
  if (!playlist || !playlist->question) return;
  const dialogs::Confirm question{playlist->question->text, "Add many downloads", kName};
  const auto answer = question.show(ui);
  if (dialogs::is_open(answer)) return;
  if (std::holds_alternative<dialogs::Done<dialogs::Nothing>>(answer))
    confirmed = playlist->question->start_now;
  playlist->question.reset();
  ui.request_repaint();
}

// The answer on show must belong to the address in the box, and nothing may still be running. A
// playlist needs at least one tick and a finished or stopped listing; a single video needs a row
// and a name.
bool VideoDialog::can_download() const {
  if (playlist)
    return playlist->picked > 0 && !playlist->listing && !lookup && !install &&
           trimmed(address) == looked_address;
  return video && !video->second.empty() && !kiln_text::trim_unicode(name).empty() && !lookup &&
         !install && trimmed(address) == looked_address;
}

std::optional<VideoResult> VideoDialog::result() const {
  const auto sound = sound_only();
  // Sound goes to Music only when an audio folder is set, the same condition under which
  // follow_sound() moves the folder.
  const model::Category category =
      audio_folder && sound && *sound ? model::Category::Tag::Music : model::Category::Tag::Video;
  if (playlist) {
    const auto all = playlistdlg::picks(programs && programs->ffmpeg);
    const auto& pick = all[std::min(playlist->quality, all.size() - 1)];
    playlistdlg::PlaylistAdd add;
    add.request = request();
    const std::size_t n = std::min(playlist->entries.size(), playlist->checked.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (!playlist->checked[i]) continue;
      // A ticked entry whose address can't be parsed is left out of the result.
      if (auto url = jvr_engine::url::Url::parse(playlist->entries[i].address))
        add.videos.emplace_back(std::move(*url), playlist->entries[i].title);
    }
    add.format = pick.format;
    add.ext = pick.ext;
    // A playlist gets a folder of its own, named after its cleaned title, inside the chosen one.
    add.folder = model::resolve_path(folder) / jvr_engine::naming::sanitize(playlist->title);
    add.category = category;
    add.start_now = start_now;
    return VideoResult{std::move(add)};
  }
  const auto url = jvr_engine::url::Url::parse(kiln_text::trim_unicode(address));
  if (!url || !video || video->second.empty()) return std::nullopt;
  const auto& menu = video->second;
  const Choice& row = menu[std::min(chosen, menu.size() - 1)];
  std::string cleaned = jvr_engine::naming::sanitize(kiln_text::trim_unicode(name));
  // Cleaned in the same way as the typed name, so the two differ only when the user really changed
  // something, not because cleaning replaced a character.
  const std::string derived =
      jvr_engine::naming::sanitize(kiln_text::trim_unicode(file_name(video->first.title, row)));
  bool typed = cleaned != derived;
  // A name that cleaning empties would make the folder itself the target.
  if (cleaned.empty()) {
    cleaned = file_name(video->first.title, row);
    typed = false;
  }
  VideoAdd add;
  const jvr_tools::video::Subs s = subs_at(subs, subs_chosen, embed_subs);
  // The download gets the subtitles as they suit the chosen row, while the choice itself is what
  // is remembered. A page that offered none reports nothing to remember.
  add.subs = subs_for_choice(row, s);
  if (!subs.empty()) add.remember_subs = s;
  std::optional<jvr_engine::url::Url> declared_url;
  if (declared && trimmed(address) == looked_address)
    if (auto parsed = jvr_engine::url::Url::parse(declared->address)) declared_url = *parsed;
  if (declared_url) {
    add.url = *declared_url;
    add.request = request();
    // The file is fetched from the declared address, so the page becomes its referer, and the
    // origin and cookies of the page's own request are dropped.
    add.request.referer = declared->page;
    add.request.origin.reset();
    add.request.cookies.reset();
  } else {
    add.url = *url;
    add.request = request();
  }
  add.format = row.format;
  add.size = row.size;
  add.place = model::resolve_path(folder) / cleaned;
  add.category = category;
  add.start_now = start_now;
  add.name_typed = typed;
  return VideoResult{std::move(add)};
}

dialogs::Outcome<VideoResult> VideoDialog::show(
    tk::Ui& main, const std::shared_ptr<jvr_engine::rt::Runtime>& runtime) {
  // Before the window, so this frame draws the new answers and body() can act at once on a yes to
  // the question.
  take_answers(main);
  ask_many(main);
  auto shown = dialogs::window<VideoResult>(
      main, kName, std::string(i18n::t("Download video from a page")), {500, 422}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<VideoResult> {
        const auto o = body(ui, width, corner, runtime);
        if (std::holds_alternative<dialogs::Open>(o)) return dialogs::Open{};
        if (std::holds_alternative<dialogs::Closed>(o)) return dialogs::Closed{};
        // Done from body() only says that a button was accepted; the data is built here. If
        // nothing can be built, the window closes without a result.
        if (auto done = result()) return dialogs::Done<VideoResult>{std::move(*done)};
        return dialogs::Closed{};
      });
  // The playlist's quality box changes the sound-only flag without calling this, so the folder
  // catches up here.
  follow_sound();
  // The helpers may have changed, so they are read again and the menu of a video on show is
  // rebuilt.
  if (helpers && helpers->show(main, runtime)) {
    helpers.reset();
    programs.reset();
    if (video) set_video(video->first);
  }
  return dialogs::ensure_folder(main, folder_gate, std::move(shown), model::resolve_path(folder),
                                kName);
}

}  // namespace skerrydownloadmanager::videodlg
