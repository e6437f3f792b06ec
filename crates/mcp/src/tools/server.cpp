/*
 * Routes a tool call by name to the matching Server method. call_tool looks up the name, with_args
 * reads the JSON into the argument record that tool needs, and the method runs on it. Two kinds of
 * failure stay apart: an unknown name or unreadable arguments give a CallError, while a tool that
 * ran and failed gives an Outcome marked as failed.
 */
#include "jvr_mcp/server.hpp"

#include <utility>

#include "catalogue.hpp"

namespace jvr_mcp {
namespace {

// Args is named at each call because it can't be deduced from the reader or the lambda.
template <class Args, class Read, class Run>
std::expected<Outcome, CallError> with_args(const nlohmann::json& arguments, Read read, Run run) {
  std::expected<Args, std::string> args = read(arguments);
  if (!args) {
    // Returns before run, so nothing is sent to the app when the arguments don't read.
    return std::unexpected(CallError{-32602, "failed to deserialize parameters: " + args.error()});
  }
  return run(*args);
}

}  // namespace

// The catalogue is built once here and kept for the life of the server.
Server::Server(std::shared_ptr<const Request> request)
    : request_(std::move(request)), tools_(catalogue::tools()) {}

nlohmann::json Server::get_info() const {
  return {{"serverInfo", {{"name", kServerName}, {"version", kVersion}}},
          {"capabilities", {{"tools", nlohmann::json::object()}}},
          {"instructions", catalogue::kInstructions}};
}

std::expected<Outcome, CallError> Server::call_tool(std::string_view name,
                                                    const nlohmann::json& arguments) const {
  using catalogue::Tool;
  const std::optional<Tool> tool = catalogue::tool_named(name);
  if (!tool) return std::unexpected(CallError{-32602, "Unknown tool: " + std::string(name)});
  switch (*tool) {
    case Tool::list_downloads:
      return with_args<ListArgs>(arguments, read_list_args,
                                 [this](const ListArgs& a) { return list_downloads(a); });
    case Tool::add_download:
      return with_args<AddArgs>(arguments, read_add_args,
                                [this](const AddArgs& a) { return add_download(a); });
    case Tool::pause_downloads:
      return with_args<IdsArgs>(arguments, read_ids_args,
                                [this](const IdsArgs& a) { return pause_downloads(a); });
    case Tool::resume_downloads:
      return with_args<IdsArgs>(arguments, read_ids_args,
                                [this](const IdsArgs& a) { return resume_downloads(a); });
    case Tool::remove_downloads:
      return with_args<RemoveArgs>(arguments, read_remove_args,
                                   [this](const RemoveArgs& a) { return remove_downloads(a); });
    case Tool::start_queue:
      // Takes no arguments, so whatever was passed is ignored unread.
      return start_queue();
  }
  // tool_named gives only listed tools and each has a case above, so this merely closes the
  // function for values outside the enum.
  return std::unexpected(CallError{-32602, "Unknown tool: " + std::string(name)});
}

}  // namespace jvr_mcp
