#pragma once
// Handing files, folders and addresses to the desktop's default handler, and one-slot answers
// to questions that need the disk or another slow call.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_toolkit/repaint.hpp"
#include "kiln_tasks/thread.hpp"

namespace skerrydownloadmanager::launch {

// Opens the path or address with the desktop's opener, started detached from a short-lived
// thread named "launch"; returns at once and ignores failures.
void open(std::string target);
// A web page; in the off-screen test mode only logged.
void open_page(std::string address);
// The program open() starts with the target as its one argument ("xdg-open"); tests point it
// at a stand-in.
void set_opener(std::string program);

// The last answer to a question, computed on a worker thread named "asked" whenever the
// question changes or the answer grows too old; at most one worker at a time.
template <class Q, class A>
class Asked {
 public:
  using Clock = std::chrono::steady_clock;

  // The current answer at once; may start a worker with `work`. `fresh` none: an answer to
  // the same question never goes stale. `repaint` is asked for a frame when a new answer
  // differs from the stored one.
  std::optional<A> get(const Q& question, std::optional<Clock::duration> fresh,
                       tk::RepaintHandle repaint, std::function<A(const Q&)> work) {
    std::unique_lock lock(state_->lock);
    if (state_->last && state_->last->question == question &&
        (!fresh || Clock::now() - state_->last->at < *fresh)) {
      return state_->last->answer;
    }
    const bool start = !state_->working;
    state_->working = true;
    std::optional<A> now = stored(*state_);
    // Unlocked: a worker refused is told at once, on this thread, and takes the lock.
    lock.unlock();
    if (start) {
      // A worker that throws, or none at all, answers nothing; the next question asks again.
      auto failed = [state = state_](const kiln_tasks::Fault& fault) {
        jvr_crash::logs::log_fault(fault);
        {
          std::lock_guard relock(state->lock);
          state->working = false;
        }
        state->changed.notify_all();
      };
      kiln_tasks::start_detached(
          "asked", std::move(failed),
          [state = state_, question, repaint = std::move(repaint), work = std::move(work)] {
            answer_on(state, question, repaint, work);
          });
    }
    return now;
  }

  // The stored answer when it is for this question, whatever its age.
  std::optional<A> answer(const Q& question) const {
    std::lock_guard lock(state_->lock);
    if (state_->last && state_->last->question == question) return state_->last->answer;
    return std::nullopt;
  }

  // Waits until an answer to this question is stored or the time is up; for whoever cannot
  // ask again each frame.
  std::optional<A> wait_for(const Q& question, Clock::duration limit) const {
    std::unique_lock lock(state_->lock);
    state_->changed.wait_for(lock, limit, [&] {
      return state_->last && state_->last->question == question && !state_->working;
    });
    if (state_->last && state_->last->question == question) return state_->last->answer;
    return std::nullopt;
  }

 private:
  struct Answered {
    Q question;
    A answer;
    Clock::time_point at;
  };
  struct State {
    mutable std::mutex lock;
    std::condition_variable changed;
    std::optional<Answered> last;
    bool working = false;
  };

  static std::optional<A> stored(const State& state) {
    if (!state.last) return std::nullopt;
    return state.last->answer;
  }

  static void answer_on(const std::shared_ptr<State>& state, const Q& question,
                        const tk::RepaintHandle& repaint, const std::function<A(const Q&)>& work) {
    A answer = work(question);
    bool changed = false;
    {
      std::lock_guard lock(state->lock);
      changed =
          !state->last || !(state->last->question == question) || !(state->last->answer == answer);
      state->last = Answered{question, std::move(answer), Clock::now()};
      state->working = false;
    }
    state->changed.notify_all();
    if (changed) repaint.request();
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Runs the work on a new thread named after `place` and returns at once; what the work throws,
// or that no thread could be started, is logged and the work dropped.
void spawn(kiln_tasks::Place place, std::function<void()> work);

}  // namespace skerrydownloadmanager::launch
