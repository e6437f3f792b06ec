#pragma once
// A cloud torrent's job as the list holds it: the list reads it like any other running job and
// takes its transfer id and its files from it. Include only in asynchronous code: the job
// brings Asio with it.

#include <cstdint>
#include <optional>
#include <string>

#include "jvr_debrid/remote_torrent.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::debrid {

class Cloud final : public model::Work {
 public:
  explicit Cloud(jvr_debrid::torrents::RemoteTorrent job) : job_(std::move(job)) {}

  jvr_engine::download::Snapshot snapshot(const jvr_engine::url::Url& item_url) override;
  void cancel() override { job_.cancel(); }
  void set_speed_limit(std::optional<std::uint64_t> bytes_per_second) override {
    job_.set_speed_limit(bytes_per_second);
  }
  model::Leftovers leftovers() const override;
  std::optional<jvr_engine::download::ServiceProgress> at_service() const override;
  std::optional<std::string> transfer_id() const override { return job_.transfer(); }

 private:
  jvr_debrid::torrents::RemoteTorrent job_;
};

}  // namespace skerrydownloadmanager::debrid
