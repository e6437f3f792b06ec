/*
 * Sends one command to the running app and turns the outcome into printed text and a success or a
 * Failure. ask, act and pair build the command and hand the result of jvr_ipc::exchange to
 * answered or paired, which sort it in a fixed order: a failed exchange, a one-word refusal, an
 * error object, then the answer itself. An error object is printed here, so the Failure returned
 * for it is Reported, which main_with does not print again although its status still becomes the
 * exit code.
 */
#include "jvr_cli/run/ask.hpp"

#include <utility>

#include "jvr_cli/output/emit.hpp"
#include "jvr_ipc/answer_kind.hpp"
#include "jvr_ipc/api.hpp"

namespace jvr_cli {
namespace {

// Something listens on the app's port but the exchange failed: the app runs and is stuck.
Failure not_answering(std::string failure) {
  return Failure::of("Skerry Download Manager is running but didn't answer (" + std::move(failure) +
                     ")");
}

Failure unreached(const jvr_ipc::SendError& error) {
  // Only NotRunning means that no app was reached. The other kinds count as an app that is there
  // but stuck, so the message must not claim that it is absent.
  if (error.kind == jvr_ipc::SendError::Kind::NotRunning) return not_running(error.message());
  return not_answering(error.message());
}

// The failure an answer that carries no record stands for; none for a record or "ok".
std::optional<Failure> refusal(jvr_ipc::AnswerKind kind, const std::string& line) {
  using jvr_ipc::AnswerKind;
  switch (kind) {
    case AnswerKind::Ok:
    case AnswerKind::Record:
      return std::nullopt;
    case AnswerKind::Gone:
      return Failure::of("Skerry Download Manager is closing; try again once it has started");
    case AnswerKind::Denied:
      return Failure::of(
          "Skerry Download Manager refused the request: its channel file (ipc.json) is from "
          "another start; restart the app");
    case AnswerKind::Timeout:
      return Failure::of(
          "Skerry Download Manager is running but didn't answer in time (a dialog may be open "
          "in it); try again");
    case AnswerKind::TooLarge:
      return Failure::of("Skerry Download Manager refused the request as too large");
    case AnswerKind::Empty:
      return not_answering("no answer");
    // answered takes this kind as a failure and quotes the line. paired keeps it away from here,
    // because it still tries to read such a line as a pairing answer.
    case AnswerKind::Other:
      break;
  }
  return Failure::of("unexpected answer from Skerry Download Manager: " + line);
}

// The first four bytes of the code and the rest; both empty when the code is shorter or the
// cut would split a character.
std::pair<std::string, std::string> code_halves(const std::string& code) {
  if (code.size() < 4) return {};
  const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  // A byte of the form 10xxxxxx at index 4 belongs to a character begun before the cut: "abc"
  // followed by a two-byte letter gives two empty halves, not broken UTF-8.
  if (code.size() > 4 && continuation(code[4])) return {};
  return {code.substr(0, 4), code.substr(4)};
}

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (const auto& text : texts) {
    if (!out.empty()) out += separator;
    out += text;
  }
  return out;
}

}  // namespace

Failure not_running(std::string failure) {
  return Failure::of("Skerry Download Manager isn't running (" + std::move(failure) + ")");
}

std::expected<void, Failure> answered(std::expected<std::string, jvr_ipc::SendError> outcome) {
  if (!outcome) return std::unexpected(unreached(outcome.error()));
  if (auto failure = refusal(jvr_ipc::answer_kind(*outcome), *outcome)) {
    return std::unexpected(std::move(*failure));
  }
  // Printed before the check for an error, so that a script reading standard output gets the error
  // object too.
  print(*outcome + "\n");
  if (jvr_ipc::api::read<jvr_ipc::api::ErrorAnswer>(*outcome)) return std::unexpected(Reported{});
  return {};
}

std::expected<void, Failure> ask(const jvr_ipc::Command& command) {
  return answered(jvr_ipc::exchange(command));
}

std::expected<void, Failure> act(std::string_view name, std::span<const std::uint64_t> ids) {
  jvr_ipc::Command command;
  command.action = std::string(name);
  command.ids.assign(ids.begin(), ids.end());
  return ask(command);
}

std::expected<void, Failure> paired(std::expected<std::string, jvr_ipc::SendError> outcome,
                                    bool json) {
  if (!outcome) return std::unexpected(unreached(outcome.error()));
  const std::string& line = *outcome;
  const auto kind = jvr_ipc::answer_kind(line);
  // Other is let through to the readers below; refusal would turn it into a failure before they
  // saw it.
  if (kind != jvr_ipc::AnswerKind::Other) {
    if (auto failure = refusal(kind, line)) return std::unexpected(std::move(*failure));
  }
  if (auto error = jvr_ipc::api::read<jvr_ipc::api::ErrorAnswer>(line)) {
    // With or without json, the bare sentence goes to standard error here, whereas answered prints
    // the whole line on standard output.
    print_err(error->error + "\n");
    return std::unexpected(Reported{});
  }
  // Read before json is looked at, so that a line which is no pairing answer fails in both modes.
  auto answer = jvr_ipc::api::read<jvr_ipc::api::PairAnswer>(line);
  if (!answer) {
    return std::unexpected(Failure::of("unexpected answer (" + answer.error() + "): " + line));
  }
  if (json) {
    print(line + "\n");
    return {};
  }
  // Split for easier typing: "12345678" is shown as "1234 5678".
  auto [head, tail] = code_halves(answer->code);
  print(answer->qr + "\n");
  print("Open " + joined(answer->urls, "  or  ") + " on the phone (or scan the code above),\n");
  print("then enter the code " + head + " " + tail + " (it works once, for " +
        std::to_string(answer->minutes) + " minutes).\n");
  return {};
}

std::expected<void, Failure> pair(bool json) {
  jvr_ipc::Command command;
  command.pair = true;
  return paired(jvr_ipc::exchange(command), json);
}

}  // namespace jvr_cli
