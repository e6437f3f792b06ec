/*
 * Sends a command through the server's request function and turns whatever comes back into an
 * Outcome whose text the assistant can read. call() is the common path: it separates a failed
 * exchange from an answer, sorts the answer by kind and looks inside a record for an error. The
 * tools that work on ids share act(), while start_queue builds its own command and replaces the
 * app's answer with a sentence.
 */
#include <utility>

#include "jvr_ipc/answer_kind.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_mcp/server.hpp"

namespace jvr_mcp {
namespace {

constexpr const char* kNotRunning =
    "Skerry Download Manager isn't running. Ask the user to start it, then try again.";
// Something took the connection on the app's port, so the app runs but is stuck.
constexpr const char* kNotAnswering =
    "Skerry Download Manager is running but didn't answer. Try again; if it keeps happening, ask "
    "the user to restart the app.";

// Only NotRunning leads to the advice to start the app; any other kind of send error counts as
// running but not answering. The error's own message follows in brackets.
Outcome unreached(const jvr_ipc::SendError& error) {
  const char* sentence =
      error.kind == jvr_ipc::SendError::Kind::NotRunning ? kNotRunning : kNotAnswering;
  return Outcome::failure(std::string(sentence) + " (" + error.message() + ")");
}

// A record that doesn't read as an ErrorAnswer is a success and passes on unchanged. Otherwise the
// code decides before the text: "api-off" gets its own advice, while {"error":"no such
// queue","code":"unknown-queue"} becomes "Skerry Download Manager: no such queue".
Outcome from_record(std::string line) {
  auto error = jvr_ipc::api::read<jvr_ipc::api::ErrorAnswer>(line);
  if (!error) return Outcome::success(std::move(line));
  if (error->code == "api-off") {
    return Outcome::failure(
        "Skerry Download Manager's automation API is off. Ask the user to turn it on once with "
        "`skerrydownloadmanager-cli api on` (it stays on), then try again.");
  }
  return Outcome::failure("Skerry Download Manager: " + error->error);
}

}  // namespace

Outcome Server::call(const jvr_ipc::Command& command) const {
  auto answer = (*request_)(command);
  if (!answer) return unreached(answer.error());
  using jvr_ipc::AnswerKind;
  switch (jvr_ipc::answer_kind(*answer)) {
    case AnswerKind::Ok:
      return Outcome::success(std::move(*answer));
    case AnswerKind::Record:
      return from_record(std::move(*answer));
    case AnswerKind::Gone:
      return Outcome::failure("Skerry Download Manager is closing; try again once it has started.");
    case AnswerKind::Denied:
      return Outcome::failure(
          "Skerry Download Manager refused the request: its channel file (ipc.json) is from "
          "another start. Ask the user to restart the app.");
    case AnswerKind::Timeout:
      return Outcome::failure(
          "Skerry Download Manager didn't answer in time (a dialog may be open in it); try again.");
    case AnswerKind::TooLarge:
      return Outcome::failure("Skerry Download Manager refused the request as too large.");
    case AnswerKind::Empty:
      return Outcome::failure(std::string(kNotAnswering) + " (no answer)");
    case AnswerKind::Other:
      break;
  }
  // Only Other reaches this point. The cases that move the answer away have returned, so its text
  // is still whole here.
  return Outcome::failure("Skerry Download Manager gave an answer this server doesn't know: " +
                          *answer);
}

Outcome Server::act(std::string_view action, std::span<const std::uint64_t> ids) const {
  // Checked before a command is built, so an empty list never reaches the app. Other lists go out
  // as given, with order and duplicates kept: 3, 3, 9 stays 3, 3, 9.
  if (ids.empty()) return Outcome::failure("No download ids given (list_downloads shows them).");
  jvr_ipc::Command command;
  command.action = std::string(action);
  command.ids.assign(ids.begin(), ids.end());
  return call(command);
}

Outcome Server::pause_downloads(const IdsArgs& args) const {
  return act(jvr_ipc::action::pause, args.ids);
}

Outcome Server::resume_downloads(const IdsArgs& args) const {
  return act(jvr_ipc::action::start, args.ids);
}

Outcome Server::remove_downloads(const RemoveArgs& args) const {
  return act(args.delete_files ? jvr_ipc::action::remove_with_files : jvr_ipc::action::remove,
             args.ids);
}

Outcome Server::start_queue() const {
  // An action, so that the app answers it, and only while its automation API is on.
  jvr_ipc::Command command;
  command.action = std::string(jvr_ipc::action::start_queue);
  command.start_queue = true;
  Outcome outcome = call(command);
  if (outcome.failed) return outcome;
  return Outcome::success("Started the main download queue.");
}

}  // namespace jvr_mcp
