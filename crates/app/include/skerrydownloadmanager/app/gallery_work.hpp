#pragma once
// A gallery job as the list runs it: its progress in the engine's snapshot form and the files
// it wrote for the item.

#include <optional>

#include "jvr_tools/gallery_job.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {

class GalleryWork final : public model::Work {
 public:
  explicit GalleryWork(jvr_tools::gallery::GalleryJob job) : job_(std::move(job)) {}

  jvr_engine::download::Snapshot snapshot(const jvr_engine::url::Url& item_url) override;
  void cancel() override { job_.stop(); }
  void set_speed_limit(std::optional<std::uint64_t> bytes_per_second) override {
    job_.current()->set_limit(bytes_per_second);
  }
  std::optional<std::uint64_t> speed_limit() const override { return job_.current()->limit(); }
  bool is_helper() const override { return job_.by_helper(); }
  model::Leftovers leftovers() const override;

 private:
  jvr_tools::gallery::GalleryJob job_;
};

}  // namespace skerrydownloadmanager::app
