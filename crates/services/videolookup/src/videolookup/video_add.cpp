// A picked line of the browser's quality menu as the video the list adds.
#include "jvr_engine/naming/sanitize.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"
#include "skerrydownloadmanager/videolookup/lookups.hpp"

namespace skerrydownloadmanager::videolookup {

std::optional<videodlg::VideoAdd> video_add(Picked picked, const PickFolders& folders,
                                            const jvr_tools::video::Subs& remembered,
                                            bool only_add_to_queue) {
  auto url = jvr_engine::url::Url::parse(picked.context.video_page.value_or(picked.address));
  // Checked before anything is moved or built, so a refused address yields no half-filled entry.
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) return std::nullopt;
  const std::string page = picked.context.video_page.value_or(picked.address);
  const std::string title =
      videodlg::page_title(picked.context, picked.video.title, page).value_or(picked.video.title);
  const std::string name = videodlg::file_name(title, picked.choice);

  videodlg::VideoAdd add;
  // Without a Music folder, a sound-only line goes to the Video category and its folder.
  const bool music =
      folders.music && jvr_tools::resolve::sound_only(picked.choice.format, picked.choice.ext);
  add.category = model::Category{music ? model::Category::Tag::Music : model::Category::Tag::Video};
  const std::filesystem::path& folder = music ? *folders.music : folders.video;
  // The name derives from a page title, so it is sanitized before it is joined to the folder.
  add.place = folder / jvr_engine::naming::sanitize(kiln_text::trim_unicode(name));
  const auto tracks = jvr_tools::resolve::sub_choices(picked.video, i18n::code());
  // An index into tracks, so subs_at must be given this same list.
  const std::size_t at = videodlg::pick_for(tracks, remembered);
  add.subs =
      videodlg::subs_for_choice(picked.choice, videodlg::subs_at(tracks, at, remembered.embed));
  // The format and label are copied, since picked.choice is still read below; only the information
  // slot is moved.
  add.preloaded = jvr_tools::video::Preloaded{picked.choice.format, picked.choice.label,
                                              std::move(picked.info), picked.ffmpeg};
  add.url = std::move(*url);
  // Must stay after the uses of picked.context above: the address, page and title are all worked
  // out from it.
  add.request = std::move(picked.context);
  add.format = picked.choice.format;
  add.size = picked.choice.size;
  // An entry that is only queued is still returned in full, just not started.
  add.start_now = !only_add_to_queue;
  return add;
}

}  // namespace skerrydownloadmanager::videolookup
