#pragma once
// A run context over a real part file and a loopback server, for the tests of the connection
// workers and their receive loop.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ctx_fixture.hpp"
#include "download/cancellable.hpp"
#include "download/transfer/ctx.hpp"
#include "download/transfer/worker.hpp"
#include "jvr_engine/download/shared.hpp"
#include "jvr_engine/planner/planner.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_engine::download::testing {

using namespace std::chrono_literals;

// The value, or a failed test when the task is not done within the limit.
template <class T>
std::optional<T> within(std::future<T>& f, std::chrono::milliseconds limit = 30s) {
  if (f.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << "task still running";
    return std::nullopt;
  }
  return f.get();
}

// Waits until the test holds, for at most the limit.
template <class F>
bool eventually(F&& holds, std::chrono::milliseconds limit = 60s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class ConnectionRun : public ::testing::Test {
 protected:
  ~ConnectionRun() override {
    // Whatever still runs stops before the context goes.
    run_stop_.request_stop();
  }

  static Options quick_options() {
    Options o;
    o.user_agent = "jvr-test";
    o.auto_agent = false;
    o.connect_timeout = 5s;
    o.read_timeout = 5s;
    o.retry_base = 10ms;
    o.connection_count = 4;
    return o;
  }

  url::Url at(const std::string& path) { return *url::Url::parse(server_.url(path)); }

  // The context for the file at `path`: a pre-sized part file, the given plan (one free
  // segment over the file when none) and range requests known to work unless `ranges` says.
  void start(Options options, const std::string& path, std::uint64_t size,
             std::optional<planner::Planner> plan = std::nullopt, Ranges ranges = Ranges::Work) {
    part_ = sized_part(dir_ / "file.jvr.part", size);
    ASSERT_TRUE(*part_);
    shared_ = std::make_shared<Shared>(at(path));
    shared_->set_planner(plan ? std::move(*plan) : planner::Planner(size, 4096));
    ctx_ = client_ctx(runtime_, std::move(options), at(path), part_, shared_, size, ranges);
    ASSERT_NE(ctx_, nullptr);
  }

  // The task under the run's stop, as the run's own tasks are.
  template <class T>
  asio::awaitable<std::expected<T, Error>> stoppable(
      asio::awaitable<std::expected<T, Error>> task) {
    return until_stopped(run_stop_.get_token(), std::move(task));
  }

  std::future<std::expected<void, Error>> spawn_worker(std::uint32_t id,
                                                       std::optional<Body> first = std::nullopt) {
    return spawn_on(runtime_, stoppable(worker(std::move(first), ctx_, id)));
  }

  void write_part(std::uint64_t offset, const std::string& bytes) {
    ASSERT_EQ(::pwrite(part_->get(), bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
  }
  std::string part_bytes() { return jvr_test::read_file(dir_ / "file.jvr.part"); }

  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const Event& e : shared_->snapshot().events)
      out.push_back(e.text);
    return out;
  }
  ConnView row(std::uint32_t id) {
    ConnView out;
    shared_->conn(id, [&out](ConnView& r) { out = r; });
    return out;
  }
  std::vector<std::string> ranges_asked(const std::string& path) {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) {
      if (r.path() == path) out.push_back(r.headers.get("Range").value_or(""));
    }
    return out;
  }

  rt::Runtime runtime_{4};
  jvr_test::HttpServer server_;
  jvr_test::TempDir dir_;
  std::stop_source run_stop_;
  PartFile part_;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<Ctx> ctx_;
};

}  // namespace jvr_engine::download::testing
