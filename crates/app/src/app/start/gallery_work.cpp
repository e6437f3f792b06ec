/*
 * Reports on a gallery's job for the list: its progress as a download snapshot, and what it has
 * written as leftovers, both read from job_ when asked.
 */
#include "skerrydownloadmanager/app/gallery_work.hpp"

#include "skerrydownloadmanager/app/video_work.hpp"
#include "skerrydownloadmanager/model/tool_progress.hpp"

namespace skerrydownloadmanager::app {

jvr_engine::download::Snapshot GalleryWork::snapshot(const jvr_engine::url::Url& item_url) {
  return model::tool_snapshot(tool_progress(job_.progress()), item_url);
}

model::Leftovers GalleryWork::leftovers() const {
  model::Leftovers left;
  left.written = job_.written();
  return left;
}

}  // namespace skerrydownloadmanager::app
