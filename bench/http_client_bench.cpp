// Reads one large body over loopback through the engine's HTTP client and through the curl
// program, and prints the throughput and CPU time of each.
//   http_client_bench [MiB] [connections]
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "jvr_engine/http/client.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/http_server.hpp"

namespace {

using jvr_engine::http::Client;

// User plus system time, for this process or for its children depending on who. The kernel counts
// a child only once it has been waited for, which std::system does before it returns.
double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Both ends of the range are inclusive, as in the HTTP header. The address is taken by value
// because the coroutine keeps running after the caller's loop has moved on; the client is only
// referred to and must outlive the task.
asio::awaitable<std::uint64_t> read_range(Client& client, std::string address, std::uint64_t from,
                                          std::uint64_t to) {
  jvr_engine::http::Request request;
  request.url = *jvr_engine::url::Url::parse(address);
  request.headers.append("Range", "bytes=" + std::to_string(from) + "-" + std::to_string(to));
  auto answer = co_await client.send(std::move(request));
  std::uint64_t total = 0;
  // A failed request counts as no bytes, so the total falls short of the size and the program
  // exits with 1.
  if (!answer) co_return 0;
  for (;;) {
    auto piece = co_await answer->chunk();
    // An empty piece marks the end of the body. A read error ends the loop too, and shows only as
    // a smaller total.
    if (!piece || piece->empty()) break;
    total += piece->size();
  }
  co_return total;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  int connections = argc > 2 ? std::atoi(argv[2]) : 1;
  std::uint64_t size = mib << 20;

  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(size);
  server.on_file("/big", file);
  std::string address = server.url("/big");

  jvr_engine::rt::Runtime runtime(2);
  jvr_engine::http::ClientConfig config;
  config.user_agent = "bench";
  config.max_idle = static_cast<std::size_t>(connections);
  Client client(runtime.executor(), config);

  // One task per connection, all running at once on the runtime.
  auto all = [&]() {
    // The completion handlers refer to these locals, so the lambda must wait for the last task
    // before it returns.
    std::atomic<std::uint64_t> total{0};
    std::atomic<int> left{connections};
    std::promise<void> done;
    std::uint64_t step = size / static_cast<std::uint64_t>(connections);
    for (int i = 0; i < connections; ++i) {
      std::uint64_t from = step * static_cast<std::uint64_t>(i);
      // The last task takes the remainder of the division. With 10 bytes over 3 connections the
      // step is 3 and the ranges are 0-2, 3-5 and 6-9.
      std::uint64_t to = i + 1 == connections ? size - 1 : from + step - 1;
      asio::co_spawn(runtime.executor(), read_range(client, address, from, to),
                     [&](std::exception_ptr, std::uint64_t n) {
                       // Added before the countdown, so whichever task brings left to zero does so
                       // after every count is in the total. A task that threw arrives here with a
                       // count of 0.
                       total += n;
                       if (--left == 0) done.set_value();
                     });
    }
    done.get_future().wait();
    return total.load();
  };

  double cpu_before = cpu_seconds(RUSAGE_SELF);
  auto start = std::chrono::steady_clock::now();
  std::uint64_t total = all();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double cpu = cpu_seconds(RUSAGE_SELF) - cpu_before;
  std::printf(
      "engine client: %llu bytes over %d connection(s) in %.3f s: %.0f MiB/s, %.3f s CPU"
      " (server threads included)\n",
      static_cast<unsigned long long>(total), connections, seconds,
      static_cast<double>(total) / seconds / 1048576.0, cpu);

  // The children's figure is cumulative, so curl's share is the difference across the call.
  double child_before = cpu_seconds(RUSAGE_CHILDREN);
  start = std::chrono::steady_clock::now();
  // Curl fetches the whole file in one request whatever the connection count, so the two results
  // compare directly only with one connection.
  std::string command = "curl -s -o /dev/null " + address;
  int rc = std::system(command.c_str());
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (rc == 0) {
    std::printf("curl -o /dev/null: %.3f s: %.0f MiB/s, %.3f s CPU (curl alone)\n", seconds,
                static_cast<double>(size) / seconds / 1048576.0,
                cpu_seconds(RUSAGE_CHILDREN) - child_before);
  } else {
    std::printf("curl -o /dev/null: not available (exit %d)\n", rc);
  }
  // Only the engine client decides the exit code; a missing curl does not fail the run.
  return total == size ? 0 : 1;
}
