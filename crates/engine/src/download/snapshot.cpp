/*
 * Turns the recorded state of a download into what a user sees: names for run states, texts for
 * connection states, and the list of rows worth showing. finish() changes a row for good, while
 * shown_conns() works on copies and settles rows that were still at work when the run ended.
 */
#include "jvr_engine/download/snapshot.hpp"

#include <algorithm>

namespace jvr_engine::download {

std::string_view run_state_name(RunState state) {
  switch (state) {
    case RunState::Starting:
      return "starting";
    case RunState::Downloading:
      return "downloading";
    case RunState::Verifying:
      return "verifying";
    case RunState::Merging:
      return "merging";
    case RunState::Finishing:
      return "finishing";
    case RunState::Complete:
      return "complete";
    case RunState::Failed:
      return "failed";
    case RunState::Stopped:
      return "stopped";
  }
  // Reached only by a value outside the enumerators; with no default case, a compiler can warn
  // when a new state lacks its name.
  return "unknown";
}

std::string ConnStatus::text() const {
  struct Text {
    std::string operator()(const Connecting&) const { return "Connecting..."; }
    std::string operator()(const Receiving&) const { return "Receiving data..."; }
    std::string operator()(const Retrying& r) const { return "Retrying: " + r.error.text(); }
    std::string operator()(const Done&) const { return {}; }
    std::string operator()(const Failed& f) const { return "Error: " + f.error.text(); }
    std::string operator()(const Limited& l) const {
      return l.host + " allows " + std::to_string(l.n) +
             (l.n == 1 ? " connection" : " connections");
    }
  };
  return std::visit(Text{}, value);
}

// Failed and Limited rows keep their status, so that the reason stays readable; only the speed is
// cleared for them.
void ConnView::finish() {
  if (status.is<ConnStatus::Connecting>() || status.is<ConnStatus::Receiving>() ||
      status.is<ConnStatus::Retrying>()) {
    status.value = ConnStatus::Done{};
  }
  speed = 0;
}

std::vector<ConnView> shown_conns(const Snapshot& snapshot) {
  const bool ended = snapshot.state == RunState::Complete || snapshot.state == RunState::Failed ||
                     snapshot.state == RunState::Stopped;
  std::vector<ConnView> rows;
  rows.reserve(snapshot.conns.size());
  // Each row is taken by value, so the changes below never reach the snapshot.
  for (ConnView row : snapshot.conns) {
    const bool at_work = row.status.is<ConnStatus::Connecting>() ||
                         row.status.is<ConnStatus::Receiving>() ||
                         row.status.is<ConnStatus::Retrying>();
    if (ended && at_work) {
      // A failed run passes its own error to the rows it cut short; a run that completed or was
      // stopped shows them as done.
      if (snapshot.state == RunState::Failed && snapshot.error)
        row.status.value = ConnStatus::Failed{*snapshot.error};
      else
        row.status.value = ConnStatus::Done{};
      row.speed = 0;
    } else if (ended) {
      row.speed = 0;
    } else if (row.speed > 0 && row.status.is<ConnStatus::Connecting>()) {
      // Bytes are already arriving, so "Connecting..." would contradict the speed beside it.
      row.status.value = ConnStatus::Receiving{};
    }
    // A worker turned away because the host allows fewer connections never had one either.
    const bool idle = row.status.is<ConnStatus::Done>() || row.status.is<ConnStatus::Limited>() ||
                      (ended && row.status.is<ConnStatus::Connecting>());
    // Tests the settled status: a connection still connecting when the run completes has become
    // Done and, with 0 bytes, is left out. In a failed run with an error it has become Failed and
    // stays.
    if (idle && row.received == 0) continue;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace jvr_engine::download
