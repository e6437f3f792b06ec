#include "jvr_cli/run/ask.hpp"

#include <utility>

#include "jvr_cli/output/emit.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_ipc/client.hpp"

namespace jvr_cli {

Failure not_running(std::string failure) {
  return Failure::of("Skerry Download Manager isn't running (" + std::move(failure) + ")");
}

std::expected<void, Failure> answered(std::expected<std::string, std::string> outcome) {
  if (!outcome) return std::unexpected(not_running(std::move(outcome.error())));
  print(*outcome + "\n");
  if (jvr_ipc::api::read<jvr_ipc::api::ErrorAnswer>(*outcome)) return std::unexpected(Reported{});
  return {};
}

std::expected<void, Failure> ask(const jvr_ipc::Command& command) {
  return answered(jvr_ipc::request(command));
}

}  // namespace jvr_cli
