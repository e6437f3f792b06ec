#pragma once
// What one answer line of the command channel is, before anyone reads a record out of it.

#include <cstdint>
#include <string_view>

namespace jvr_ipc {

// The channel's own answer words.
namespace word {
inline constexpr std::string_view kOk = "ok";
inline constexpr std::string_view kGone = "gone";
inline constexpr std::string_view kDenied = "denied";
inline constexpr std::string_view kTimeout = "timeout";
inline constexpr std::string_view kTooLarge = "too-large";
}  // namespace word

enum class AnswerKind : std::uint8_t {
  Ok,        // the controller took a command that needs no answer
  Record,    // a JSON object: the controller's answer record (an error record among them)
  Gone,      // the controller no longer takes requests: the program is closing
  Denied,    // the token (or the request line) was refused
  Timeout,   // the controller did not answer within the channel's wait
  TooLarge,  // the request line was over the channel's limit
  Empty,     // the connection ended without an answer
  Other,     // anything else: no answer this side understands
};

// The words compare exactly (the client has already cut trailing white space).
AnswerKind answer_kind(std::string_view line);

}  // namespace jvr_ipc
