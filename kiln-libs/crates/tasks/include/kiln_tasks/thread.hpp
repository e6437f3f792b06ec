#pragma once
// The one way the program starts a thread: named after its place before its entry runs, the
// entry caught, so that an exception ends that thread alone and reaches the fault handler, never
// std::terminate. A thread the system refuses is a fault too, told at once on the caller's
// thread.

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>

#include "kiln_tasks/fault.hpp"

namespace kiln_tasks {
namespace detail {

void name_this_thread(Place place) noexcept;

// What a thread owns: its entry, the entry's arguments and the fault handler.
template <class OnFault, class Entry, class... Args>
class Body {
 public:
  template <class F, class E, class... A>
  Body(Place place, F&& on_fault, E&& entry, A&&... args)
      : place_(place),
        on_fault_(std::forward<F>(on_fault)),
        entry_(std::forward<E>(entry)),
        args_(std::forward<A>(args)...) {}

  void run(std::stop_token stop) noexcept {
    name_this_thread(place_);
    try {
      // As std::jthread calls it: the stop token first when the entry takes one.
      std::apply(
          [&](Args&... args) {
            if constexpr (std::is_invocable_v<Entry, std::stop_token, Args...>) {
              std::invoke(std::move(entry_), std::move(stop), std::move(args)...);
            } else {
              std::invoke(std::move(entry_), std::move(args)...);
            }
          },
          args_);
    } catch (...) {
      tell(on_fault_, Fault{place_, Fault::Kind::Threw, what_of(std::current_exception())});
    }
  }

  void refused(const std::exception_ptr& why) noexcept {
    tell(on_fault_, Fault{place_, Fault::Kind::NoThread, what_of(why)});
  }

 private:
  Place place_;
  OnFault on_fault_;
  Entry entry_;
  std::tuple<Args...> args_;
};

}  // namespace detail

// What a thread can run: an entry that takes these arguments, or the thread's stop token first.
template <class Entry, class... Args>
concept ThreadEntry =
    std::is_invocable_v<std::decay_t<Entry>, std::stop_token, std::decay_t<Args>...> ||
    std::is_invocable_v<std::decay_t<Entry>, std::decay_t<Args>...>;

// Starts `entry(args...)` (with the thread's stop token first, when the entry takes one) on a
// thread named after `place`. What escapes the entry reaches `on_fault` on that thread. When the
// system gives no thread, `on_fault` hears so at once on the caller's thread (which must then
// hold no lock the handler takes), and the thread handed back is not joinable.
template <class OnFault, class Entry, class... Args>
requires FaultHandler<std::decay_t<OnFault>> && ThreadEntry<Entry, Args...>
[[nodiscard]] std::jthread start_thread(Place place, OnFault&& on_fault, Entry&& entry,
                                        Args&&... args) {
  using Owned = detail::Body<std::decay_t<OnFault>, std::decay_t<Entry>, std::decay_t<Args>...>;
  auto body = std::make_unique<Owned>(place, std::forward<OnFault>(on_fault),
                                      std::forward<Entry>(entry), std::forward<Args>(args)...);
  try {
    // The thread takes the body only once it runs: a refused thread leaves it here, to be told.
    std::jthread thread([given = body.get()](std::stop_token stop) {
      const std::unique_ptr<Owned> owned(given);
      owned->run(std::move(stop));
    });
    (void)body.release();
    return thread;
  } catch (...) {
    body->refused(std::current_exception());
    return {};
  }
}

// The same for a thread nobody joins: it ends on its own, owning all it uses. False when the
// system gave no thread (`on_fault` was told).
template <class OnFault, class Entry, class... Args>
requires FaultHandler<std::decay_t<OnFault>>
bool start_detached(Place place, OnFault&& on_fault, Entry&& entry, Args&&... args) {
  std::jthread thread = start_thread(place, std::forward<OnFault>(on_fault),
                                     std::forward<Entry>(entry), std::forward<Args>(args)...);
  if (!thread.joinable()) return false;
  thread.detach();
  return true;
}

}  // namespace kiln_tasks
