#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jvr_toolkit/id.hpp"
#include "jvr_toolkit/repaint.hpp"

namespace tk {

// Answers posted by paste sources, waiting for their viewports' next passes.
class PasteInbox {
 public:
  struct Answer {
    Id viewport;
    std::string text;
  };
  void post(Answer a) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(a));
  }
  std::vector<std::string> take_for(Id viewport);

 private:
  std::mutex mutex_;
  std::vector<Answer> answers_;
};

// The thread-safe handle through which a paste source answers one request, once.
class PasteAnswer {
 public:
  PasteAnswer(std::shared_ptr<PasteInbox> inbox, Id viewport, RepaintHandle repaint)
      : inbox_(std::move(inbox)), viewport_(viewport), repaint_(std::move(repaint)) {}

  // The clipboard's text; it reaches the asking viewport as one paste event.
  void give(std::string text) const {
    inbox_->post({viewport_, std::move(text)});
    repaint_.request();
  }
  Id viewport() const { return viewport_; }

 private:
  std::shared_ptr<PasteInbox> inbox_;
  Id viewport_;
  RepaintHandle repaint_;
};

// The program's clipboard reader. `request` runs on the UI thread and must not wait: the
// source answers later, from any thread, through the handle (or never, when there is no text).
class PasteSource {
 public:
  virtual ~PasteSource() = default;
  virtual void request(PasteAnswer answer) = 0;
};

}  // namespace tk
