#pragma once
// A dialog's finished result held back until a follow-up check and a follow-up question are
// settled: the result is let through only once the check says so, or the user said yes.

#include <optional>
#include <utility>

#include "skerrydownloadmanager/dialogs/outcome.hpp"

namespace skerrydownloadmanager::dialogs {

// T: the held result; A: the check's answer; D: the follow-up question's dialog.
template <typename T, typename A, typename D>
struct Gate {
  std::optional<T> held;
  std::optional<A> answer;  // the check's answer, once it came
  std::optional<D> follow;

  // The held result; the gate is empty afterwards.
  std::optional<T> release() {
    answer.reset();
    follow.reset();
    return std::exchange(held, std::nullopt);
  }

  // One frame around the calling window's outcome. `ask` () -> optional<A> is the check for the
  // current value (it starts again when the value changes, and answers none until it knows);
  // `decide` (const A&) -> optional<D> gives none to let the result through, else the
  // follow-up question; `show` (D&) -> Outcome of the question this frame. A declined question
  // empties the gate and leaves the calling window open.
  template <typename Ask, typename Decide, typename Show>
  Outcome<T> pass(Outcome<T> outcome, Ask&& ask, Decide&& decide, Show&& show) {
    if (std::holds_alternative<Closed>(outcome)) {
      release();
      return Closed{};
    }
    if (auto* d = std::get_if<Done<T>>(&outcome); d && !held) held = std::move(d->value);
    if (!held) return Open{};
    if (!follow) {
      answer = ask();
      if (!answer) return Open{};
      follow = decide(*answer);
      if (!follow) return Done<T>{std::move(*release())};
    }
    auto asked = show(*follow);
    if (!std::holds_alternative<Open>(asked)) {
      if (std::holds_alternative<Closed>(asked)) {
        release();
        return Open{};
      }
      return Done<T>{std::move(*release())};
    }
    return Open{};
  }
};

}  // namespace skerrydownloadmanager::dialogs
