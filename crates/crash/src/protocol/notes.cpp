/*
 * Keeps the latest notes received from the program and works out from them what kind of dump is
 * due. take() stores one note at a time, and dump_kind() weighs what is there.
 */
#include "jvr_crash/protocol/notes.hpp"

namespace jvr_crash::protocol {

std::string_view word(Kind kind) {
  switch (kind) {
    case Kind::Crash:
      return "crash";
    case Kind::Panic:
      return "panic";
    case Kind::Freeze:
      return "freeze";
    case Kind::Exit:
      return "exit";
  }
  return "crash";
}

void Notes::take(std::uint32_t kind, std::string_view payload) {
  switch (kind) {
    case kSessionNote:
      // A payload that cannot be read leaves the earlier note in place.
      if (auto note = read_session(payload)) session = std::move(*note);
      break;
    case kPanicNote:
      if (auto note = read_panic(payload)) panic = std::move(*note);
      break;
    case kFreezeNote:
      if (auto note = read_freeze(payload)) {
        freeze = std::move(*note);
        // A new freeze cancels an earlier answer. The due flag keeps the kind at Freeze even if
        // the program answers again before its dump is made.
        answered_again = false;
        freeze_dump_due = true;
      }
      break;
    case kAnswersAgainNote:
      answered_again = true;
      break;
    case kClosingNote:
      closing = true;
      break;
    case kAppStateNote:
      if (auto note = read_app_state(payload)) app_state = std::move(*note);
      break;
    default:
      break;
  }
}

Kind Notes::dump_kind() const {
  // A panic outranks a freeze; with neither, the dump counts as a crash.
  if (panic) return Kind::Panic;
  if (freeze_dump_due) return Kind::Freeze;
  if (freeze && !answered_again) return Kind::Freeze;
  return Kind::Crash;
}

}  // namespace jvr_crash::protocol
