#pragma once
// A video job as the list runs it: its progress in the engine's snapshot form and what it
// leaves for the item at its end.

#include <optional>

#include "jvr_tools/video.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/model/tool_progress.hpp"

namespace skerrydownloadmanager::app {

class VideoWork final : public model::Work {
 public:
  explicit VideoWork(jvr_tools::video::VideoJob job) : job_(std::move(job)) {}

  jvr_engine::download::Snapshot snapshot(const jvr_engine::url::Url& item_url) override;
  void cancel() override { job_.stop(); }
  void set_speed_limit(std::optional<std::uint64_t> bytes_per_second) override {
    job_.current()->set_limit(bytes_per_second);
  }
  std::optional<std::uint64_t> speed_limit() const override { return job_.current()->limit(); }
  bool is_helper() const override { return true; }
  model::Leftovers leftovers() const override;
  const jvr_tools::video::VideoJob& job() const { return job_; }

 private:
  jvr_tools::video::VideoJob job_;
};

// The progress of a video job as the list's shared form has it.
model::ToolProgress tool_progress(const jvr_tools::video::Progress& progress);

}  // namespace skerrydownloadmanager::app
