/*
 * Answers JSON-RPC messages, one line each. A line is parsed, sorted by its shape and then
 * answered at once, or, for a tool call, on a thread of its own. Every answer goes through send(),
 * which keeps lines whole and stops after the first failed write. Apart from ping, requests are
 * refused until initialize has been answered. mutex_ guards the state shared with the call
 * threads, and write_mutex_ guards the output.
 */
#include "jvr_mcp/rpc/session.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "kiln_json/compact.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_tasks/thread.hpp"

namespace jvr_mcp::rpc {
namespace {

using nlohmann::json;

// The names have a fixed width with the year first, so comparing them as text also orders them by
// age.
constexpr std::array<std::string_view, 5> kKnownVersions = {
    "2024-11-05", "2025-03-26", "2025-06-18", "2025-11-25", "2026-07-28"};
constexpr std::string_view kServerVersion = "2026-07-28";

// The channel serves 8 connections at once; a few more calls may wait their turn in it.
constexpr std::size_t kMaxCalls = 16;

namespace code {
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kNotInitialized = -32002;
constexpr int kInternalError = -32603;
}  // namespace code

// A null or fractional id is refused, so a message with "id": null is invalid and doesn't pass as
// a notification.
bool valid_id(const json& id) {
  return id.is_string() || id.is_number_integer() || id.is_number_unsigned();
}

// The shape of a message: what it is, or that it is no JSON-RPC 2.0 message at all.
enum class Kind : std::uint8_t { Request, Notification, Response, Invalid };

Kind kind_of(const json& m) {
  if (!m.is_object()) return Kind::Invalid;
  auto version = m.find("jsonrpc");
  if (version == m.end() || *version != "2.0") return Kind::Invalid;
  auto params = m.find("params");
  if (params != m.end() && !params->is_object() && !params->is_array()) return Kind::Invalid;
  auto id = m.find("id");
  if (auto method = m.find("method"); method != m.end()) {
    if (!method->is_string()) return Kind::Invalid;
    // With a method present, the id alone decides: none makes a notification, which gets no
    // answer.
    if (id == m.end()) return Kind::Notification;
    return valid_id(*id) ? Kind::Request : Kind::Invalid;
  }
  // A response holds exactly one of the two members; both or neither makes the message invalid.
  const bool outcome = m.contains("result") != m.contains("error");
  return outcome && id != m.end() ? Kind::Response : Kind::Invalid;
}

// A tool that ran and failed still gives a normal result, marked by isError. JSON-RPC errors are
// kept for calls that could not be run.
json tool_result(const Outcome& outcome) {
  return {{"content", json::array({{{"type", "text"}, {"text", outcome.text}}})},
          {"isError", outcome.failed}};
}

}  // namespace

// A known version older than kServerVersion is given back as asked. Anything else, be it unknown,
// not a string or kServerVersion itself, gets the newest known version below kServerVersion.
std::string negotiated_version(const json& asked) {
  if (asked.is_string()) {
    const auto& text = asked.get_ref<const std::string&>();
    if (std::ranges::find(kKnownVersions, text) != kKnownVersions.end() && text < kServerVersion) {
      return text;
    }
  }
  std::string newest;
  for (auto version : kKnownVersions) {
    if (version < kServerVersion) newest = std::max(newest, std::string(version));
  }
  return newest;
}

Session::Session(const Server& server, Write write) : server_(server), write_(std::move(write)) {}

Session::~Session() {
  finish();
}

bool Session::initialized() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

std::optional<std::string> Session::broken() const {
  std::lock_guard lock(mutex_);
  return broken_;
}

void Session::finish() {
  std::list<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    // The list is taken out under the lock but joined after it is released, since each worker
    // needs mutex_ to finish and would otherwise wait for ever. Swapping a std::list leaves its
    // entries where they are, so the workers' references to them stay valid.
    workers.swap(workers_);
  }
  // Joined by their destructors.
}

void Session::handle(std::string_view line) {
  // A blank line is no message; anything else that does not read (not JSON, not UTF-8) is
  // answered, or the client would wait for its request's answer for ever.
  if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
  auto message = kiln_json::parse(line);
  // The id can't be known when the line doesn't parse, so the error carries a null one.
  if (!message) return fail(json(), code::kParseError, "Parse error");
  const json& m = *message;
  switch (kind_of(m)) {
    case Kind::Request:
      handle_request(m["id"], m["method"].get<std::string>(), m.value("params", json()));
      return;
    case Kind::Notification:
      handle_notification(m["method"].get<std::string>(), m.value("params", json()));
      return;
    case Kind::Response:
      return;  // this server asks the assistant nothing
    case Kind::Invalid:
      break;
  }
  const json* id = m.is_object() && m.contains("id") ? &m["id"] : nullptr;
  // Gives back the id where it is usable: a message with id 7 and neither method nor result is
  // refused under id 7, while an id of 1.5 or a message that is an array gets null.
  fail(id != nullptr && valid_id(*id) ? *id : json(), code::kInvalidRequest, "Invalid request");
}

void Session::handle_request(const json& id, const std::string& method, const json& params) {
  if (method == "ping") return answer(id, json::object());
  if (method == "initialize") {
    json result = server_.get_info();
    result["protocolVersion"] =
        negotiated_version(params.is_object() ? params.value("protocolVersion", json()) : json());
    answer(id, std::move(result));
    // Locked only after answer(), because send() takes the same mutex and a std::mutex can't be
    // locked twice by one thread. If the write failed, the session stays uninitialized.
    std::lock_guard lock(mutex_);
    if (!broken_) initialized_ = true;
    return;
  }
  if (!initialized()) return fail(id, code::kNotInitialized, "Server not initialized");
  if (method == "tools/list") return answer(id, {{"tools", server_.tools()}});
  if (method == "tools/call") return start_call(id, params);
  fail(id, code::kMethodNotFound, "Method not found");
}

void Session::handle_notification(const std::string& method, const json& params) {
  if (method != "notifications/cancelled" || !params.is_object()) return;
  auto id = params.find("requestId");
  if (id == params.end()) return;
  std::lock_guard lock(mutex_);
  // Only calls under way are noted; the id of a finished one would stay in the set and silence a
  // later call that uses it again. The JSON text as key keeps the number 7 apart from the string
  // "7".
  if (running_.contains(id->dump())) cancelled_.insert(id->dump());
}

void Session::start_call(const json& id, const json& params) {
  if (!params.is_object() || !params.contains("name") || !params["name"].is_string()) {
    return fail(id, code::kInvalidParams, "Invalid params: a tool call needs a tool name");
  }
  std::string name = params["name"].get<std::string>();
  // Missing arguments and an explicit null both arrive as null, which is let through to the tool;
  // other values that are not an object are refused here.
  json arguments = params.value("arguments", json());
  if (!arguments.is_null() && !arguments.is_object()) {
    return fail(id, code::kInvalidParams,
                "failed to deserialize parameters: invalid type: " +
                    kiln_json::describe(arguments) + ", expected a map");
  }
  std::unique_lock lock(mutex_);
  // Dropping an entry joins its thread. A call marks itself done under mutex_ as its last step, so
  // this join doesn't wait for a running tool.
  std::erase_if(workers_, [](const Worker& w) { return w.done; });
  // With 16 calls running, the thread that reads the input waits here until one of them ends; the
  // wait gives up the lock so that they can.
  calls_changed_.wait(lock, [this] { return running_.size() < kMaxCalls; });
  const std::string key = id.dump();
  running_.insert(key);
  // The thread keeps a reference to this entry, which needs a container like std::list, where
  // adding or erasing others doesn't move it.
  auto& worker = workers_.emplace_back();
  // A call that throws, or gets no thread, fails with the fault's text. A refusal is told at
  // once, under the lock this call holds.
  auto failed = [this, &worker, id, key](const kiln_tasks::Fault& fault) {
    fail(id, code::kInternalError, std::string(fault.place.name()) + ": " + fault.text());
    std::unique_lock state(mutex_, std::defer_lock);
    if (fault.kind == kiln_tasks::Fault::Kind::Threw) state.lock();
    cancelled_.erase(key);
    running_.erase(key);
    worker.done = true;
    calls_changed_.notify_all();
  };
  // The lock is held until this function returns, so a quick call can't mark its entry done before
  // the thread has been stored in it.
  worker.thread = kiln_tasks::start_thread(
      "mcp call", std::move(failed),
      [this, &worker, id, key, name = std::move(name), arguments = std::move(arguments)] {
        // Runs without a lock, so further lines and other calls go on meanwhile.
        auto outcome = server_.call_tool(name, arguments);
        bool cancelled = false;
        {
          std::lock_guard state(mutex_);
          // Cancelling doesn't stop the tool, which has already run by now; only its answer is
          // left out.
          cancelled = cancelled_.erase(key) > 0;
        }
        if (!cancelled) {
          if (outcome) {
            answer(id, tool_result(*outcome));
          } else {
            fail(id, outcome.error().code, outcome.error().message);
          }
        }
        std::lock_guard state(mutex_);
        // Comes after the answer is written, so a call counts towards kMaxCalls until its output
        // is through.
        running_.erase(key);
        worker.done = true;
        calls_changed_.notify_all();
      });
}

void Session::answer(const json& id, json result) {
  send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void Session::fail(const json& id, int code, std::string message) {
  send({{"jsonrpc", "2.0"},
        {"id", id},
        {"error", {{"code", code}, {"message", std::move(message)}}}});
}

void Session::send(const json& message) {
  const std::string line = kiln_json::compact(message);
  // Held over both the check and the write, so lines never mix and a writer that waited here sees
  // a failure of the one before it. mutex_ is released during the write, so a slow output doesn't
  // block the session's state.
  std::lock_guard writing(write_mutex_);
  {
    std::lock_guard lock(mutex_);
    if (broken_) return;
  }
  if (write_(line)) return;
  std::lock_guard lock(mutex_);
  broken_ = "couldn't write to standard output";
}

}  // namespace jvr_mcp::rpc
