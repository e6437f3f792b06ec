#pragma once
// The handle of one download run: start it, copy its progress whenever you like, cancel it, and
// await its outcome. Include only in asynchronous code: this header brings Asio with it.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>

#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/download/probe.hpp"
#include "jvr_engine/download/request.hpp"
#include "jvr_engine/download/shared.hpp"
#include "jvr_engine/http/headers.hpp"

namespace jvr_engine::download {

using RunResult = std::expected<Outcome, Error>;

class Download {
 public:
  // The run's end as its task left it; the waiting side of the task handle.
  class Task;

  // A fresh run of the request, on the executor's runtime.
  static Download start_with(asio::any_io_executor executor, Request request, Options options,
                             std::optional<KeptAnswer> kept = std::nullopt);
  // Continues the download whose resume state file is `state_path`.
  static std::expected<Download, Error> resume(asio::any_io_executor executor,
                                               std::filesystem::path state_path,
                                               http::Headers headers, Options options);
  // Any run task around the run wrapper: the end goes into the snapshot and its events. The run
  // is cancelled through its coroutine's slot when `cancel` stops.
  static Download spawn(asio::any_io_executor executor, std::shared_ptr<Shared> shared,
                        std::stop_source cancel, asio::awaitable<RunResult> run);

  Download(Download&&) noexcept;
  Download& operator=(Download&&) noexcept;
  ~Download();

  // A copy of the progress; callable from any thread, also after the run ended.
  Snapshot snapshot() const { return shared_->snapshot(); }
  // The run then ends with Cancelled.
  void cancel() { cancel_.request_stop(); }
  std::stop_source cancel_source() const { return cancel_; }
  const std::shared_ptr<Shared>& shared() const { return shared_; }

  // The run's result; a fault inside the run task is thrown again here.
  asio::awaitable<RunResult> wait() &&;
  // Completes once the run ended, its end already in the snapshot; the result stays for wait().
  // Cancelled, it completes at once and the run goes on. One wait at a time: this or wait().
  asio::awaitable<void> ended() const;

 private:
  Download(std::shared_ptr<Shared> shared, std::stop_source cancel, std::shared_ptr<Task> task);

  std::shared_ptr<Shared> shared_;
  std::stop_source cancel_;
  std::shared_ptr<Task> task_;
};

}  // namespace jvr_engine::download
