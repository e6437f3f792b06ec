// The ask bridge: a request handed to the controller, its one answer line awaited.
#include "inner.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "routes.hpp"

namespace jvr_remote::http {
namespace {

// How often the reply is looked for: the wait holds no thread.
constexpr auto kLook = std::chrono::milliseconds(10);

// The line, or none once the controller dropped the reply sender unanswered.
asio::awaitable<std::optional<std::string>> reply(
    std::shared_ptr<kiln_queue::Receiver<std::string>> line) {
  while (true) {
    auto got = line->try_recv();
    if (got) co_return std::move(*got);
    if (got.error() == kiln_queue::RecvError::Disconnected) co_return std::nullopt;
    auto waiting = jvr_engine::rt::sleep_for(kLook);
    co_await std::move(waiting);
  }
}

}  // namespace

asio::awaitable<jvr_http::Response> ask(const State& state, jvr_ipc::Command command) {
  command.from_remote = true;
  const auto inner = state.inner.lock();
  if (!inner) co_return error(503, "no-answer");
  auto [sender, receiver] = jvr_ipc::make_channel<std::string>();
  const auto line = std::make_shared<kiln_queue::Receiver<std::string>>(std::move(receiver));
  if (!inner->sink.sender.send(jvr_ipc::Incoming{std::move(command), std::move(sender)})) {
    co_return error(503, "no-answer");
  }
  if (inner->sink.wake) inner->sink.wake();
  auto racing = jvr_engine::rt::with_timeout(reply(line), kAskWait);
  const auto answered = co_await std::move(racing);
  if (!answered || !*answered) co_return error(503, "no-answer");
  co_return json(200, std::move(**answered));
}

}  // namespace jvr_remote::http
