#pragma once
// A job of another component as a test scripts it: it runs until the test ends it, or until it
// is cancelled.

#include <algorithm>
#include <memory>

#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {

struct ScriptedJob : model::Work {
  jvr_engine::download::Snapshot next;
  std::optional<std::uint64_t> limit;
  bool cancelled = false;
  bool ends_on_cancel = true;
  bool helper = true;

  jvr_engine::download::Snapshot snapshot(const jvr_engine::url::Url& url) override {
    next.url = url;
    return next;
  }
  void cancel() override {
    cancelled = true;
    if (ends_on_cancel) next.state = jvr_engine::download::RunState::Stopped;
  }
  void set_speed_limit(std::optional<std::uint64_t> l) override { limit = l; }
  std::optional<std::uint64_t> speed_limit() const override { return limit; }
  bool is_helper() const override { return helper; }
};

// Makes the row run the scripted job, as a video download.
inline std::shared_ptr<ScriptedJob> run_scripted(App& app, std::uint64_t id) {
  auto job = std::make_shared<ScriptedJob>();
  job->next.state = jvr_engine::download::RunState::Downloading;
  auto& row = *std::ranges::find(app.list.items, id, &model::Item::id);
  row.video = model::VideoSpec{};
  row.status = model::Status::Downloading;
  row.live = std::make_shared<model::Live>(model::Job::Video{row.url, job}, 0);
  app.note_live(row);
  return job;
}

}  // namespace skerrydownloadmanager::app
