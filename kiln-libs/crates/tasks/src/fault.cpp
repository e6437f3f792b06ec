/*
 * Turns faults and thrown exceptions into text and names the running thread.
 */
#include "kiln_tasks/fault.hpp"

#include <pthread.h>

#include "kiln_tasks/thread.hpp"

namespace kiln_tasks {

std::string Fault::text() const {
  return (kind == Kind::Threw ? "ended by an exception: " : "could not start a thread: ") + what;
}

std::string what_of(const std::exception_ptr& thrown) {
  try {
    // A null pointer must not get here, as rethrowing one is undefined.
    std::rethrow_exception(thrown);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception of no standard type";
  }
}

namespace detail {

void name_this_thread(Place place) noexcept {
  const std::string name(place.name());
  // The system takes at most 16 bytes with the terminator, which the 15 that Place allows just
  // fill.
  pthread_setname_np(pthread_self(), name.c_str());
}

}  // namespace detail
}  // namespace kiln_tasks
