// The JSON-RPC side: start-up exchange, malformed input, tool results and concurrent calls.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "jvr_mcp/rpc/session.hpp"
#include "scripted.hpp"

namespace jvr_mcp::rpc {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// What the session wrote, one message a line.
class Written {
 public:
  // The returned function captures `this`, so the object must stay at its address and outlive the
  // session that writes through it.
  Write writer() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
      // Wakes every waiter, since each may be waiting for a different id.
      changed_.notify_all();
      return true;
    };
  }
  std::vector<json> messages() const {
    std::lock_guard lock(mutex_);
    std::vector<json> out;
    for (const auto& line : lines_)
      out.push_back(json::parse(line));
    return out;
  }
  // The answer to the request with that id, once it has been written.
  std::optional<json> wait_for(const json& id, std::chrono::seconds timeout = 30s) {
    // Answers may come in any order, so the search goes by id, not by position. The wait lets go
    // of the mutex while it sleeps, which lets the writer add lines. None comes back when the
    // timeout passes.
    std::unique_lock lock(mutex_);
    std::optional<json> found;
    // The condition is tested before the first sleep, so an answer already written returns at
    // once. Each wake parses the lines again from the start.
    changed_.wait_for(lock, timeout, [&] {
      for (const auto& line : lines_) {
        json m = json::parse(line);
        // A message without an id counts as id null here instead of throwing.
        if (m.value("id", json()) == id) found = m;
      }
      return found.has_value();
    });
    return found;
  }

 private:
  // Mutable so that the const `messages` can lock it.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

std::string request(int id, const std::string& method, json params = json::object()) {
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}}
      .dump();
}

constexpr const char* kInitialized = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";

// Member order matters: `server` is built from `script`, and `session` from `server` and
// `written`. As the last member, `session` is also destroyed first, while what it writes to still
// exists.
struct Fixture {
  explicit Fixture(testing::Scripted::Answer answer = testing::line("ok"))
      : script(std::make_shared<testing::Scripted>(std::move(answer))),
        server(testing::server_of(script)),
        session(server, written.writer()) {}

  // Uses up request id 1 and leaves one written line, the answer to "initialize"; tests that count
  // messages include it.
  void start() {
    session.handle(request(1, "initialize", {{"protocolVersion", "2025-06-18"}}));
    session.handle(kInitialized);
  }

  std::shared_ptr<testing::Scripted> script;
  Server server;
  Written written;
  Session session;
};

TEST(Session, NegotiatesTheProtocolVersion) {
  struct Case {
    json asked;
    const char* answered;
  };
  // The four versions up to 2025-11-25 come back as asked. An unknown date, a null or a number
  // gets 2025-11-25, so a bad version is answered and not refused.
  const Case cases[] = {
      {"2024-11-05", "2024-11-05"}, {"2025-03-26", "2025-03-26"},
      {"2025-06-18", "2025-06-18"}, {"2025-11-25", "2025-11-25"},
      {"2026-07-28", "2025-11-25"}, {"2030-01-01", "2025-11-25"},
      {nullptr, "2025-11-25"},      {7, "2025-11-25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked.dump());
    EXPECT_EQ(negotiated_version(c.asked), c.answered);
  }
}

TEST(Session, InitializeAnswersTheServerDescription) {
  Fixture f;
  EXPECT_FALSE(f.session.initialized());
  f.start();
  EXPECT_TRUE(f.session.initialized());
  const auto messages = f.written.messages();
  ASSERT_EQ(messages.size(), 1u);  // the notification gets no answer
  const json& result = messages[0].at("result");
  EXPECT_EQ(messages[0].at("id"), 1);
  EXPECT_EQ(result.at("protocolVersion"), "2025-06-18");
  EXPECT_EQ(result.at("serverInfo"),
            (json{{"name", "skerrydownloadmanager"}, {"version", "1.0.10"}}));
  EXPECT_EQ(result.at("capabilities"), (json{{"tools", json::object()}}));
  EXPECT_TRUE(
      result.at("instructions")
          .get<std::string>()
          .starts_with(
              "Controls Skerry Download Manager, the download manager running on this computer."));
}

TEST(Session, MalformedInputIsRefusedAndServingGoesOn) {
  struct Case {
    std::string line;
    std::optional<int> code;  // none: no answer
    json id = nullptr;
  };
  // A parse error carries id null even where the text shows an id, as with the unclosed line
  // holding id 3. The byte ff and the pair c3 28 are not valid UTF-8 and count as parse errors
  // too. A wrong "jsonrpc" value still has a readable id, so 4 is sent back. Blank lines, unknown
  // notifications and stray responses stay unanswered.
  const Case cases[] = {
      {"this is not JSON", -32700},
      {R"({"jsonrpc":"2.0","id":3,"method":"ping")", -32700},
      {"{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"p\xffing\"}", -32700},
      {"\xc3\x28", -32700},
      {R"({"hello":"world"})", -32600},
      {R"({"jsonrpc":"1.0","id":4,"method":"ping"})", -32600, 4},
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", -32600},
      {"", std::nullopt},
      {" \t", std::nullopt},
      {R"({"jsonrpc":"2.0","method":"notifications/unknown"})", std::nullopt},
      {R"({"jsonrpc":"2.0","id":9,"result":{}})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new session for each case, so the counts below start from zero.
    Fixture f;
    f.session.handle(c.line);
    // The ping shows that the session still serves after the bad line; it needs no "initialize"
    // first.
    f.session.handle(request(5, "ping"));
    // Read without waiting, so these answers must be written before `handle` returns.
    const auto messages = f.written.messages();
    ASSERT_EQ(messages.size(), c.code ? 2u : 1u);
    if (c.code) {
      const std::string message = *c.code == -32700 ? "Parse error" : "Invalid request";
      EXPECT_EQ(messages[0], (json{{"jsonrpc", "2.0"},
                                   {"id", c.id},
                                   {"error", {{"code", *c.code}, {"message", message}}}}));
    }
    EXPECT_EQ(messages.back(), (json{{"jsonrpc", "2.0"}, {"id", 5}, {"result", json::object()}}));
  }
}

TEST(Session, ToolsWaitForInitializeAndUnknownMethodsAreRefused) {
  Fixture f;
  f.session.handle(request(2, "tools/list"));
  f.start();
  f.session.handle(request(3, "tools/list"));
  f.session.handle(request(4, "resources/list"));
  const auto messages = f.written.messages();
  // In order: the refusal of id 2, the answer to "initialize", the tool list and the unknown
  // method's error.
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_TRUE(messages[0].contains("error"));
  EXPECT_EQ(messages[2].at("result").at("tools").size(), 6u);
  EXPECT_EQ(messages[3].at("error").at("code"), -32601);
}

TEST(Session, ToolCallsAnswerOneTextItemWithTheErrorFlag) {
  Fixture f(testing::not_running());
  f.start();
  // `{1}` becomes the JSON array [1], so this call has valid arguments and fails only in the
  // scripted request. Call 8 gives the ids as a string and call 9 gives an array where an object
  // belongs, so both are refused as parameters.
  f.session.handle(
      request(7, "tools/call", {{"name", "pause_downloads"}, {"arguments", {{"ids", {1}}}}}));
  f.session.handle(
      request(8, "tools/call", {{"name", "pause_downloads"}, {"arguments", {{"ids", "1"}}}}));
  f.session.handle(request(9, "tools/call", {{"name", "start_queue"}, {"arguments", {1, 2}}}));
  auto failed = f.written.wait_for(7);
  ASSERT_TRUE(failed.has_value());
  // A tool that ran and failed answers with a result flagged `isError`, not with a JSON-RPC error.
  const json& result = failed->at("result");
  EXPECT_EQ(result.at("isError"), true);
  ASSERT_EQ(result.at("content").size(), 1u);
  EXPECT_EQ(result.at("content")[0].at("type"), "text");
  EXPECT_TRUE(result.at("content")[0].at("text").get<std::string>().starts_with(
      "Skerry Download Manager isn't running."));
  EXPECT_FALSE(result.contains("structuredContent"));

  for (int id : {8, 9}) {
    auto refused = f.written.wait_for(id);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->at("error").at("code"), -32602);
    EXPECT_TRUE(refused->at("error").at("message").get<std::string>().starts_with(
        "failed to deserialize parameters: "));
  }
}

// A request function that holds each call until the test lets it go.
struct Held {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  // Counts the calls that have arrived; it never goes down.
  int waiting = 0;

  void wait_released() {
    std::unique_lock lock(mutex);
    ++waiting;
    // Tells `wait_waiting` of the arrival; both kinds of waiter share one condition variable,
    // hence `notify_all`.
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
  }
  bool wait_waiting(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 30s, [&] { return waiting >= count; });
  }
  void release() {
    std::lock_guard lock(mutex);
    // Stays set, so calls made after the release pass straight through.
    released = true;
    changed.notify_all();
  }
};

TEST(Session, ASlowCallHoldsUpNeitherReadingNorOtherCalls) {
  // Shared with the request function, so it lives as long as either needs it.
  auto held = std::make_shared<Held>();
  const Server server(std::make_shared<const Request>(
      [held](const jvr_ipc::Command& command) -> std::expected<std::string, jvr_ipc::SendError> {
        if (command.action == "pause") held->wait_released();
        return std::string(R"({"done":[1],"skipped":[]})");
      }));
  Written written;
  Session session(server, written.writer());
  session.handle(request(1, "initialize"));
  session.handle(
      request(2, "tools/call", {{"name", "pause_downloads"}, {"arguments", {{"ids", {1}}}}}));
  // Without this wait the later calls could be answered before the pause call was held, and the
  // test would prove nothing.
  ASSERT_TRUE(held->wait_waiting(1));
  session.handle(
      request(3, "tools/call", {{"name", "resume_downloads"}, {"arguments", {{"ids", {1}}}}}));
  session.handle(request(4, "ping"));
  EXPECT_TRUE(written.wait_for(3).has_value());
  EXPECT_TRUE(written.wait_for(4).has_value());
  // Only after calls 3 and 4 were looked for, so their answers came while call 2 was still held.
  held->release();
  EXPECT_TRUE(written.wait_for(2).has_value());
}

TEST(Session, ACancelledCallIsNotAnswered) {
  auto held = std::make_shared<Held>();
  const Server server(std::make_shared<const Request>(
      [held](const jvr_ipc::Command&) -> std::expected<std::string, jvr_ipc::SendError> {
        held->wait_released();
        return std::string("ok");
      }));
  Written written;
  Session session(server, written.writer());
  session.handle(request(1, "initialize"));
  session.handle(request(2, "tools/call", {{"name", "start_queue"}}));
  // Makes sure the call is under way when the cancellation arrives.
  ASSERT_TRUE(held->wait_waiting(1));
  session.handle(
      R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":2}})");
  // Released only after the cancellation, so the held call gets its reply when it is already
  // cancelled.
  held->release();
  // Not held, as the release lasts; its answer shows that the session goes on after a
  // cancellation.
  session.handle(request(3, "tools/call", {{"name", "start_queue"}}));
  ASSERT_TRUE(written.wait_for(3).has_value());
  // An answer to call 2 could come later than the one to call 3, so the messages are checked only
  // after `finish`.
  session.finish();
  for (const auto& m : written.messages())
    EXPECT_NE(m.value("id", json()), 2);
}

}  // namespace
}  // namespace jvr_mcp::rpc
