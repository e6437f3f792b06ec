/*
 * Turns the error held in value_ into one short English line, by visiting the variant with a set
 * of lambdas, one for each kind of error.
 */
#include "jvr_extract/records.hpp"

namespace jvr_extract {
namespace {

// Joins several lambdas into one object. The using line brings their call operators into one
// overload set; without it the call would be ambiguous between the bases.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// clang before 17 deduces no aggregate's arguments without a guide.
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

std::string Error::describe() const {
  // std::visit needs one return type from all branches, hence the std::string around plain
  // literals. A new alternative in value_ needs its own lambda here, or this stops compiling.
  return std::visit(
      Overload{
          [](const NeedsPassword&) { return std::string("needs a password"); },
          [](const WrongPassword&) { return std::string("wrong password"); },
          [](const VolumeMissing& e) {
            return "volume " + std::to_string(e.number) + " is missing";
          },
          [](const Damaged& e) { return "damaged: " + e.text; },
          [](const TooBig& e) {
            return "too big: " + std::to_string(e.size) + " of " + std::to_string(e.limit) +
                   " bytes";
          },
          [](const TooManyEntries&) { return std::string("too many entries"); },
          [](const NoSevenZip&) { return std::string("7-Zip is not installed"); },
          [](const NoSpace& e) { return "no space: " + e.text; },
          [](const StoppedPartway& e) { return "stopped partway: " + e.folder.string(); },
          [](const MoveStopped& e) {
            return "moving stopped: " + e.error + " (" + e.left.string() + " to " + e.to.string() +
                   ")";
          },
          [](const NotAnArchive&) { return std::string("not an archive"); },
          [](const Stopped&) { return std::string("stopped"); },
          [](const Io& e) { return "i/o: " + e.error.message; },
      },
      value_);
}

}  // namespace jvr_extract
