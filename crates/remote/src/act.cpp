// "/api/act" and "/api/queue": a paired phone acts on downloads and queues.
#include <algorithm>
#include <array>

#include "routes.hpp"

namespace jvr_remote::http {
namespace {

// The limit itself passes: 10000 identifiers go through and 10001 answer "bad-action".
constexpr std::size_t kMaxIds = 10000;
// The only actions a phone may name here; starting and stopping a queue go through `queue` below,
// which picks the action itself.
constexpr std::array<std::string_view, 4> kActions{jvr_ipc::action::pause, jvr_ipc::action::start,
                                                   jvr_ipc::action::remove,
                                                   jvr_ipc::action::remove_with_files};

}  // namespace

// Pairing is checked before the body is parsed, so an unpaired phone learns nothing about its
// request's form.
asio::awaitable<jvr_http::Response> act(const State& state, jvr_http::Request request) {
  if (auto device = paired(state, request); !device) co_return std::move(device.error());
  const auto value = json_body(request, kiln_json::Shape::only({{"action", {}}, {"ids", {}}}));
  if (!value) co_return value.error();
  if (!value->is_object()) co_return jvr_http::plain(422);
  kiln_json::ObjectReader reader(*value);
  jvr_ipc::Command command;
  command.action = reader.text("action");
  command.ids = reader.u64_list("ids");
  // One check covers both reads above; the values may be used only after it has passed.
  if (!reader.ok()) co_return jvr_http::plain(422);
  // An empty identifier list is not refused at this point.
  if (std::ranges::find(kActions, *command.action) == kActions.end() ||
      command.ids.size() > kMaxIds) {
    co_return error(400, "bad-action");
  }
  // The coroutine does not run until it is awaited, so the command reaches the controller on the
  // next line.
  auto asking = ask(state, std::move(command));
  co_return co_await std::move(asking);
}

asio::awaitable<jvr_http::Response> queue(const State& state, jvr_http::Request request) {
  if (auto device = paired(state, request); !device) co_return std::move(device.error());
  const auto value = json_body(request, kiln_json::Shape::only({{"name", {}}, {"start", {}}}));
  if (!value) co_return value.error();
  if (!value->is_object()) co_return jvr_http::plain(422);
  kiln_json::ObjectReader reader(*value);
  jvr_ipc::Command command;
  command.queue = reader.text("name");
  const bool start = reader.boolean("start");
  if (!reader.ok()) co_return jvr_http::plain(422);
  // The phone sends a boolean, never an action name: true gives `start_queue`, false `stop_queue`.
  // The queue's name is passed on unchecked.
  command.action = std::string(start ? jvr_ipc::action::start_queue : jvr_ipc::action::stop_queue);
  auto asking = ask(state, std::move(command));
  co_return co_await std::move(asking);
}

}  // namespace jvr_remote::http
