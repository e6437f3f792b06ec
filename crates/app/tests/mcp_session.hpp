#pragma once
// The MCP server program on its standard input and output against the real headless program.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "headless_run.hpp"
#include "jvr_test/child.hpp"

namespace mcp_session {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using headless_run::kGenerous;
using namespace std::chrono_literals;

// The MCP server on its standard input and output, started and initialized.
class Mcp {
 public:
  explicit Mcp(const fs::path& data)
      : Mcp(headless_run::clean_env({{"JVR_DATA_DIR", data.string()}})) {}
  // The server with the given environment, which names the data folder.
  explicit Mcp(const jvr_test::Child::Options& options)
      : child_("/bin/sh", {"-c", "exec \"$0\" 2>/dev/null", JVR_MCP_PROGRAM}, options) {
    const Json init =
        ask("initialize", {{"protocolVersion", "2025-06-18"}, {"capabilities", Json::object()}});
    EXPECT_EQ(init["result"]["protocolVersion"], "2025-06-18") << init.dump();
    child_.write_input(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                       "\n");
  }
  ~Mcp() {
    child_.close_input();
    EXPECT_EQ(child_.wait(kGenerous), 0);
  }

  Json ask(const std::string& method, Json params = Json::object()) {
    child_.write_input(
        Json{{"jsonrpc", "2.0"}, {"id", ++id_}, {"method", method}, {"params", std::move(params)}}
            .dump() +
        "\n");
    const auto line = child_.read_line(kGenerous);
    if (!line) return Json();
    return Json::parse(*line, nullptr, false);
  }
  // The tool's text, and whether it is an error.
  std::pair<std::string, bool> call(const std::string& tool, Json arguments = Json::object()) {
    const Json answer = ask("tools/call", {{"name", tool}, {"arguments", std::move(arguments)}});
    const Json* result = answer.contains("result") ? &answer["result"] : nullptr;
    if (!result || !(*result)["content"].is_array() || (*result)["content"].empty())
      return {"no result: " + answer.dump(), true};
    return {(*result)["content"][0].value("text", ""), result->value("isError", true)};
  }
  // The listed download of that id once `done` holds for it; none when it never does.
  std::optional<Json> download_when(std::uint64_t id,
                                    const std::function<bool(const Json&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto [text, failed] = call("list_downloads");
      const Json list = Json::parse(text, nullptr, false);
      if (!failed && list.is_object())
        for (const Json& d : list["downloads"])
          if (d["id"] == id && done(d)) return d;
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }
  bool listed_none() {
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (std::chrono::steady_clock::now() < deadline) {
      const Json list = Json::parse(call("list_downloads").first, nullptr, false);
      if (list.is_object() && list["downloads"].empty()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

 private:
  jvr_test::Child child_;
  int id_ = 0;
};

}  // namespace mcp_session
