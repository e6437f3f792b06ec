/*
 * Translates a video job's progress into the model's types, so that the rest of the program can
 * treat it like other tools. A snapshot goes through tool_progress and then model::tool_snapshot,
 * while leftovers reads the job's progress directly for unjoined parts, subtitle problems and
 * produced files. Both VideoWork methods ask the job anew on each call and keep nothing between
 * calls.
 */
#include "skerrydownloadmanager/app/video_work.hpp"

#include "skerrydownloadmanager/model/tool_progress.hpp"

namespace skerrydownloadmanager::app {

namespace video = jvr_tools::video;

model::ToolProgress tool_progress(const video::Progress& p) {
  model::ToolProgress t;
  using State = model::ToolProgress::State;
  // A state that is none of the three below leaves t.state at its default.
  if (const auto* done = std::get_if<video::State::Done>(&p.state.value)) {
    t.state = State::Done;
    t.final_path = done->path;
  } else if (const auto* failed = std::get_if<video::State::Failed>(&p.state.value)) {
    t.state = State::Failed;
    t.message = failed->message;
    t.too_long = video::too_long(failed->message);
  } else if (p.state.is<video::State::Stopped>()) {
    t.state = State::Stopped;
  }
  t.size = p.total;
  if (const auto* f = std::get_if<video::Finishing::Fraction>(&p.finishing.value))
    t.merge_fraction = f->value;
  t.downloaded = p.done;
  t.speed = p.speed;
  t.lines = p.notes;
  t.parts = p.unjoined;
  if (p.view)
    t.fetch = model::ToolProgress::Fetch{p.view->address, p.view->server, p.view->segments,
                                         p.view->conns};
  return t;
}

jvr_engine::download::Snapshot VideoWork::snapshot(const jvr_engine::url::Url& item_url) {
  return model::tool_snapshot(tool_progress(job_.progress()), item_url);
}

model::Leftovers VideoWork::leftovers() const {
  const video::Progress p = job_.progress();
  model::Leftovers left;
  if (p.unjoined) left.parts = *p.unjoined;
  for (const auto& problem : p.sub_problems) {
    model::SubtitleOutcome outcome;
    outcome.language = problem.name;
    outcome.second_try = problem.late;
    // A subtitle problem without a reason counts as refused, and its reason text is then empty.
    outcome.refused = !problem.reason;
    outcome.reason = problem.reason.value_or("");
    left.subtitles.push_back(std::move(outcome));
  }
  left.produced = p.files;
  return left;
}

}  // namespace skerrydownloadmanager::app
