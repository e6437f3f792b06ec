// Streams one large file from a local nginx into a part file through the engine's single-stream
// transfer (or, given a number of connections, a whole segmented download run), then fetches it
// with `curl -s -o FILE`, and prints wall time, CPU time (user + sys) and peak memory of each.
//   single_stream_bench [MiB [connections]]     (2048 MiB, single stream by default)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/this_coro.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "download/transfer/single_stream.hpp"
#include "jvr_engine/download/body.hpp"
#include "jvr_engine/download/client_with.hpp"
#include "jvr_engine/download/download.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/nginx.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

using namespace jvr_engine;

double cpu_of(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs one transfer on a single connection and gives the byte count or the first error met. The
// parameters are taken by value because a coroutine can outlive the caller's arguments: its frame
// keeps its own copies across each co_await.
asio::awaitable<std::expected<std::uint64_t, download::Error>> fetch(std::string address,
                                                                     download::PartFile part) {
  download::Options options;
  auto url = *url::Url::parse(address);
  auto making = download::http_client(options, url);
  auto client = co_await std::move(making);
  if (!client) co_return std::unexpected(client.error());
  http::Request request;
  request.url = url;
  auto sending = client->fetch(std::move(request));
  auto answer = co_await std::move(sending);
  if (!answer) co_return std::unexpected(download::Error::from(std::move(answer.error())));
  auto shared = std::make_shared<download::Shared>(url);
  auto streaming =
      download::single_stream(download::Body(std::move(*answer)), std::move(part), shared, nullptr);
  co_return co_await std::move(streaming);
}

// A whole run as the program starts one: probe, segments, state file, the file renamed.
asio::awaitable<std::expected<std::uint64_t, download::Error>> fetch_segmented(
    std::string address, std::filesystem::path folder, std::uint32_t connections) {
  download::Request request;
  request.url = *url::Url::parse(address);
  request.dest = std::move(folder);
  download::Options options;
  options.connection_count = connections;
  // The run is started on the executor this coroutine already runs on, so block_on in main drives
  // both.
  auto executor = co_await asio::this_coro::executor;
  auto run = download::Download::start_with(executor, std::move(request), std::move(options));
  auto waiting = std::move(run).wait();
  auto ended = co_await std::move(waiting);
  if (!ended) co_return std::unexpected(std::move(ended.error()));
  // The size alone is handed back, so that both ways of fetching have one result type and main can
  // check either against the size served.
  co_return ended->size;
}

struct Row {
  double wall = 0;
  double cpu = 0;
  long peak_kib = 0;
};

// The rate is worked out from the wall time, not the CPU time: 2048 MiB in 4 s prints as 512
// MiB/s.
void print(const char* name, const Row& row, std::uint64_t size) {
  std::printf("%-22s %8.3f s %8.0f MiB/s %8.3f s CPU %8ld KiB peak\n", name, row.wall,
              static_cast<double>(size) / row.wall / 1048576.0, row.cpu, row.peak_kib);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2048;
  const std::uint64_t size = mib << 20;
  // Zero stands for the single stream; a missing argument, or one that is not a number, ends up
  // there too.
  const std::uint32_t connections =
      argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 0;
  // Exit code 2 means the set-up failed, 1 that the engine's download did.
  if (!jvr_test::Nginx::installed()) {
    std::fprintf(stderr, "nginx is not installed (apt-get install nginx-light)\n");
    return 2;
  }
  jvr_test::TempDir served;
  jvr_test::TempDir out;
  jvr_test::write_pattern_file(served / "big.bin", size);
  jvr_test::Nginx::Options config;
  config.root = served.path();
  jvr_test::Nginx nginx(config);
  if (!nginx.up()) {
    std::fprintf(stderr, "nginx did not start: %s\n", nginx.errors().c_str());
    return 2;
  }
  const std::string address = nginx.url("/big.bin");

  Row engine;
  {
    // The block ends the runtime's life before the fork below.
    rt::Runtime runtime(2);
    rt::set_blocking_pool(&runtime.blocking_pool());
    const std::filesystem::path target = out / "engine.bin";
    auto part = std::make_shared<disk::File>(jvr_platform::UniqueFd(
        ::open(target.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)));
    // RUSAGE_SELF counts from the start of the process over all its threads, so the reading taken
    // here is subtracted later to leave out the writing of the served file.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    std::filesystem::create_directories(out / "run");
    // Only the chosen arm is evaluated, so `part` is moved from just for the single stream; a
    // segmented run writes under "run" and leaves engine.bin empty.
    auto written = connections > 0
                       ? runtime.block_on(fetch_segmented(address, out / "run", connections))
                       : runtime.block_on(fetch(address, std::move(part)));
    engine.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    engine.cpu = cpu_of(after) - cpu_of(before);
    // Unlike the CPU time this is no difference: ru_maxrss is the highest mark of the whole
    // process so far, set-up included, in KiB on Linux.
    engine.peak_kib = after.ru_maxrss;
    if (!written || *written != size) {
      std::fprintf(stderr, "the engine's download failed: %s\n",
                   written ? "wrong size" : written.error().text().c_str());
      return 1;
    }
  }

  Row curl;
  const std::string curl_target = (out / "curl.bin").string();
  // Taken before the fork, so curl's wall time includes starting its process.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("curl", "curl", "-s", "-o", curl_target.c_str(), address.c_str(), nullptr);
    // Reached only if curl could not be executed. _exit ends the child at once, without running
    // the parent's exit handlers or flushing its copied stdio buffers; 127 then shows up as a
    // failed status below.
    _exit(127);
  }
  int status = 0;
  rusage used{};
  // wait4 gives the usage of this one child, so nginx's share stays out of curl's figures.
  wait4(pid, &status, 0, &used);
  curl.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  curl.cpu = cpu_of(used);
  curl.peak_kib = used.ru_maxrss;

  std::printf("%llu MiB from nginx on 127.0.0.1\n", static_cast<unsigned long long>(mib));
  const std::string name = connections > 0
                               ? "engine, " + std::to_string(connections) + " connections"
                               : std::string("engine single stream");
  print(name.c_str(), engine, size);
  // A missing or failing curl costs only its own row: the engine's figures are already printed and
  // the exit code stays 0.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    print("curl -s -o FILE", curl, size);
  } else {
    std::printf("curl -s -o FILE: not available or failed\n");
  }
  return 0;
}
