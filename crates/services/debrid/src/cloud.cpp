/*
 * Passes the list's questions on to the torrent job and reshapes its answers into the model's and
 * the engine's types.
 */
#include "skerrydownloadmanager/debrid/cloud.hpp"

namespace skerrydownloadmanager::debrid {

jvr_engine::download::Snapshot Cloud::snapshot(const jvr_engine::url::Url& item_url) {
  (void)item_url;  // the job keeps the torrent's own address
  return job_.snapshot();
}

model::Leftovers Cloud::leftovers() const {
  model::Leftovers out;
  out.written = job_.saved_files();
  out.preexisting_folder = job_.preexisting_folder();
  return out;
}

std::optional<jvr_engine::download::ServiceProgress> Cloud::at_service() const {
  const auto at = job_.at_service();
  if (!at) return std::nullopt;
  jvr_engine::download::ServiceProgress out;
  out.service = at->first;
  // A known fraction also sets phase 1; without one, both fields keep their defaults.
  if (at->second) {
    out.phase = 1;
    out.fraction = *at->second;
  }
  return out;
}

}  // namespace skerrydownloadmanager::debrid
