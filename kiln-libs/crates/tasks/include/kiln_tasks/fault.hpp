#pragma once
// What a task or a thread that ended by an exception leaves behind, and where it ran: the one
// shape in which every start (kiln_tasks/spawn.hpp, kiln_tasks/thread.hpp) hands a fault on.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace kiln_tasks {

// The short fixed name of a task or thread, written where it starts: the fault's log line names
// it, and a thread takes it as its name, of which the system keeps 15 bytes.
class Place {
 public:
  template <std::size_t N>
  consteval Place(const char (&name)[N]) : name_(name, N - 1) {  // NOLINT: a literal converts
    if (N < 2 || N > 16) throw "a place is named in 1 to 15 bytes";
  }
  constexpr std::string_view name() const { return name_; }

 private:
  std::string_view name_;
};

struct Fault {
  enum class Kind : std::uint8_t { Threw, NoThread };

  Place place;
  Kind kind = Kind::Threw;
  std::string what;  // the exception's own text, or the system's reason there was no thread

  // "ended by an exception: <what>", or "could not start a thread: <what>".
  std::string text() const;
};

// Takes the fault of a task or thread: tells it (a log line) and fails the job it belongs to.
template <class F>
concept FaultHandler = std::invocable<F&, const Fault&>;

// The text of what was thrown; of an exception of no standard type, a sentence that says so.
std::string what_of(const std::exception_ptr& thrown);

// Hands the fault to the handler. What the handler throws in turn is dropped: there is no one
// left to tell.
template <FaultHandler OnFault>
void tell(OnFault& on_fault, const Fault& fault) noexcept {
  try {
    on_fault(fault);
  } catch (...) {
  }
}

}  // namespace kiln_tasks
