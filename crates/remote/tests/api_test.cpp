// The phone's API endpoints against a stand-in controller: the one command each request
// becomes, and the controller's line passed back as it came.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <functional>
#include <mutex>

#include "inner.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/temp_dir.hpp"
#include "routes.hpp"

namespace {

using namespace std::chrono_literals;
namespace http = jvr_remote::http;
using Endpoint =
    std::function<asio::awaitable<jvr_http::Response>(const http::State&, jvr_http::Request)>;

// Plays the controller for the endpoints. The constructor hands the sending end of a channel to
// `Inner` and keeps the receiving end, from which answer() takes commands. The wake callback is
// empty because the test itself waits on the queue.
struct Controller {
  jvr_test::TempDir tmp;
  jvr_engine::rt::Runtime runtime{2, 2};
  std::optional<jvr_ipc::Receiver<jvr_ipc::Incoming>> queue;
  std::shared_ptr<jvr_remote::Inner> inner;
  std::string token;

  Controller() {
    auto [sender, receiver] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
    queue.emplace(std::move(receiver));
    inner = std::make_shared<jvr_remote::Inner>(
        runtime.executor(), jvr_ipc::Sink(std::move(sender), [] {}), tmp.path());
    // The lock is held while the device list changes, as the list is shared with the runtime's
    // threads. The token it yields is what lets a request pass as a paired device.
    std::lock_guard lock(inner->devices_lock);
    token = inner->devices.add("probe", jvr_remote::devices::now_seconds()).token;
  }

  // Starts the endpoint on the runtime and returns at once, so the test can act as the controller
  // before it waits for the response. The lambda owns copies of its inputs because it outlives
  // this call. `State` refers to `Inner` weakly, so this object must live until the future is
  // ready.
  std::future<jvr_http::Response> call(const Endpoint& endpoint, jvr_http::Request request) {
    const http::State state{{}, inner, 0};
    return asio::co_spawn(
        runtime.executor(),
        [endpoint, state, request]() -> asio::awaitable<jvr_http::Response> {
          auto answering = endpoint(state, request);
          co_return co_await std::move(answering);
        },
        asio::use_future);
  }

  // The command the controller was asked, answered "{}"; none when nothing came.
  std::optional<jvr_ipc::Command> answer() {
    // The limit turns a command that never arrives into a failed test instead of a hang.
    auto got = queue->recv_for(60s);
    if (!got) return std::nullopt;
    got->reply->send("{}");
    return std::move(got->command);
  }
};

// Builds a request as the server would hand it over: "/api/torrent?start=1" is split into the path
// "/api/torrent" and the query "start=1". Without a question mark the whole target is the path and
// the query stays empty.
jvr_http::Request post(std::string target, std::string body, const std::string& token) {
  jvr_http::Request request;
  request.method = "POST";
  request.target = target;
  const auto mark = target.find('?');
  request.path = target.substr(0, mark);
  if (mark != std::string::npos) request.query = target.substr(mark + 1);
  request.headers = {{"authorization", "Bearer " + token}, {"content-type", "application/json"}};
  request.body = std::move(body);
  return request;
}

// Gives the fields an added download is expected to carry. `later` is the reverse of the request's
// `start`, and a request without `start` counts as later.
jvr_ipc::Command adding(std::optional<std::string> url, bool later) {
  jvr_ipc::Command command;
  command.url = std::move(url);
  command.later = later;
  command.silent = true;
  command.from_remote = true;
  return command;
}

TEST(Api, EachRequestBecomesOneCommandForTheController) {
  Controller controller;
  const std::string exact(8192 - 9, 'a');
  jvr_ipc::Command trimmed = adding("http://x/a", true);
  jvr_ipc::Command started = adding("http://x/" + exact, false);
  jvr_ipc::Command chosen = adding("http://x/b", true);
  chosen.category = "Video";
  chosen.queue = "Night";
  jvr_ipc::Command torrent = adding(std::nullopt, false);
  // The two bytes are the request's body unchanged, while "a+b" in its query has to arrive as "a
  // b".
  torrent.torrent_file = std::vector<std::uint8_t>{'d', 'e'};
  torrent.category = "Torrents";
  torrent.queue = "a b";
  jvr_ipc::Command listing;
  listing.query = "list";
  listing.from_remote = true;
  jvr_ipc::Command acting;
  acting.action = "delete";
  acting.ids.resize(10000);
  // The ids run from 10000 down to 1, so an endpoint that sorted them would fail the comparison.
  for (std::size_t i = 0; i < acting.ids.size(); ++i)
    acting.ids[i] = 10000 - i;
  acting.from_remote = true;
  // An empty list of ids is not refused; it reaches the controller as an action without ids.
  jvr_ipc::Command none = acting;
  none.action = "pause";
  none.ids.clear();
  jvr_ipc::Command stopping;
  // A false `start` on the queue endpoint becomes "stop_queue", and an empty queue name is passed
  // on rather than refused.
  stopping.action = "stop_queue";
  stopping.queue = "";
  stopping.from_remote = true;
  // The opening bracket makes the length 1, so the first id gets no comma and each later one does:
  // "[10000,9999,...".
  std::string many_ids = "[";
  for (const auto id : acting.ids)
    many_ids += (many_ids.size() > 1 ? "," : "") + std::to_string(id);
  many_ids += "]";

  struct Case {
    std::string what;
    Endpoint endpoint;
    std::string target;
    std::string body;
    jvr_ipc::Command command;
  };
  const std::vector<Case> cases{
      {"blanks and a line feed around", http::add, "/api/add",
       "{\"url\":\" \\u00a0http://x/a \\n\",\"other\":1}", trimmed},
      {"8,192 bytes, started, empty choices", http::add, "/api/add",
       R"({"url":"http://x/)" + exact + R"(","category":"","queue":null,"start":true})", started},
      {"a category and a queue", http::add, "/api/add",
       R"({"url":"http://x/b","category":"Video","queue":"Night","start":false})", chosen},
      {"a torrent", http::torrent, "/api/torrent?category=Torrents&queue=a+b&start=true", "de",
       torrent},
      {"the list", http::list, "/api/list", "", listing},
      {"10,000 ids in their order", http::act, "/api/act",
       R"({"action":"delete","ids":)" + many_ids + "}", acting},
      {"no ids", http::act, "/api/act", R"({"action":"pause","ids":[]})", none},
      {"a queue without a name", http::queue, "/api/queue", R"({"name":"","start":false})",
       stopping},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The order matters: the endpoint finishes only after answer() has sent the reply, so waiting
    // for the response first would run into the bridge's timeout.
    auto response = controller.call(c.endpoint, post(c.target, c.body, controller.token));
    const auto command = controller.answer();
    ASSERT_TRUE(command);
    EXPECT_EQ(*command, c.command);
    const auto answered = response.get();
    EXPECT_EQ(answered.status, 200);
    EXPECT_EQ(answered.body, "{}");
  }
}

TEST(Api, ARefusedRequestNeverReachesTheController) {
  Controller controller;
  struct Case {
    std::string what;
    Endpoint endpoint;
    std::string target;
    std::string body;
    std::string token;
    int status;
  };
  const std::string ok = controller.token;
  // The first case is wrong in both token and body and expects 401, so the device is checked
  // before the body is judged. JSON with a missing, mistyped or repeated key gives 422; a URL that
  // is too long and a bad torrent request give 400.
  const std::vector<Case> cases{
      {"no device, a broken body", http::add, "/api/add", "{", "x", 401},
      {"no device, the list", http::list, "/api/list", "", "", 401},
      {"no url", http::add, "/api/add", R"({"start":true})", ok, 422},
      {"a start that is no boolean", http::add, "/api/add", R"({"url":"x","start":"yes"})", ok,
       422},
      {"8,193 bytes", http::add, "/api/add", R"({"url":")" + std::string(8193, 'a') + R"("})", ok,
       400},
      {"a torrent start that is no boolean", http::torrent, "/api/torrent?start=1", "de", ok, 400},
      {"a torrent that begins otherwise", http::torrent, "/api/torrent", "<html>", ok, 400},
      {"an id that is no number", http::act, "/api/act", R"({"action":"start","ids":["1"]})", ok,
       422},
      {"an id twice is fine, a key twice is not", http::act, "/api/act",
       R"({"action":"start","action":"pause","ids":[1,1]})", ok, 422},
      {"a queue without start", http::queue, "/api/queue", R"({"name":"Main"})", ok, 422},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Waiting right away works here because a refused request needs nothing from the controller.
    const auto response = controller.call(c.endpoint, post(c.target, c.body, c.token)).get();
    EXPECT_EQ(response.status, c.status);
  }
  // By now each response has been received, so a command sent by mistake would already be in the
  // queue. One look after the loop covers all the cases.
  EXPECT_FALSE(controller.queue->try_recv());
}

}  // namespace
