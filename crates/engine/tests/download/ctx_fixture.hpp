#pragma once
// Run contexts built by hand, for the tests of what runs over them, and tasks run on a
// runtime with their result handed over.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/strand.hpp>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <utility>

#include "download/transfer/ctx.hpp"
#include "download/transfer/part_file.hpp"
#include "jvr_engine/download/client_with.hpp"
#include "jvr_engine/download/shared.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/state/validators.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_platform/unique_fd.hpp"

namespace jvr_engine::download::testing {

template <class T>
asio::awaitable<void> deliver(asio::awaitable<T> task, std::shared_ptr<std::promise<T>> done) {
  try {
    T value = co_await std::move(task);
    done->set_value(std::move(value));
  } catch (...) {
    done->set_exception(std::current_exception());
  }
}

// Runs a task on a strand of its own and hands its result over.
template <class T>
std::future<T> spawn_on(rt::Runtime& runtime, asio::awaitable<T> task) {
  auto done = std::make_shared<std::promise<T>>();
  std::future<T> result = done->get_future();
  asio::co_spawn(asio::make_strand(runtime.context()), deliver(std::move(task), done),
                 asio::detached);
  return result;
}

// A new part file of `size` bytes, none written yet; the test fails when it cannot be made.
inline PartFile sized_part(const std::filesystem::path& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0) << path;
  auto part = std::make_shared<disk::File>(jvr_platform::UniqueFd(fd));
  EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0) << path;
  return part;
}

// The context of a transfer of `size` bytes at `address` through a client built from the
// options as a run builds it: every connection sends a GET, range requests are known to work
// unless `ranges` says. None, and a failed test, when the client cannot be built.
inline std::shared_ptr<Ctx> client_ctx(rt::Runtime& runtime, Options options,
                                       const url::Url& address, PartFile part,
                                       std::shared_ptr<Shared> shared, std::uint64_t size,
                                       Ranges ranges) {
  auto built = runtime.block_on(http_client(options, address));
  EXPECT_TRUE(built.has_value()) << built.error().text();
  if (!built) return nullptr;
  Target target{http::Headers(), address, std::nullopt, 0};
  auto ctx = std::make_shared<Ctx>(std::move(options), std::move(*built), std::move(part),
                                   std::move(shared), std::make_shared<AsGet>(), size,
                                   std::move(target), state::Validators());
  ctx->ranges.store(ranges);
  return ctx;
}

// A client of the runtime's that the test never sends a request through.
inline DownloadClient idle_client(rt::Runtime& runtime) {
  auto client = std::make_shared<http::Client>(runtime.executor(), http::ClientConfig{});
  return DownloadClient(client, http::RedirectPolicy{}, RedirectCheck{});
}

// What an idle context takes other than its address and size.
struct IdleRun {
  Options options;
  PartFile part;
  state::Validators validators;
};

// The context of a run of `size` bytes at `address` whose test sends no request: an idle
// client, no POST recorded, a state of its own with no planner.
inline std::shared_ptr<Ctx> idle_ctx(rt::Runtime& runtime, const url::Url& address,
                                     std::uint64_t size, IdleRun given = {}) {
  Target target;
  target.url = address;
  return std::make_shared<Ctx>(std::move(given.options), idle_client(runtime),
                               std::move(given.part), std::make_shared<Shared>(address), nullptr,
                               size, std::move(target), std::move(given.validators));
}

}  // namespace jvr_engine::download::testing
