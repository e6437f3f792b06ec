#include "jvr_engine/download/download.hpp"

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/error.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "download/cancellable.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "kiln_tasks/spawn.hpp"

namespace jvr_engine::download {

// The meeting point of the run task and its one waiter, which may sit on any executor and
// thread. The end is handed over under the mutex; the waiter is resumed by a post to its own
// executor, never on the run's thread.
class Download::Task : public std::enable_shared_from_this<Download::Task> {
 public:
  void finish(RunResult result) {
    end([&] { result_ = std::move(result); });
  }
  void fail(std::exception_ptr fault) {
    end([&] { fault_ = std::move(fault); });
  }
  // The runtime destroyed the run before it ended.
  void drop() {
    end([] {});
  }

  // Completes with no error once the run ended; with operation_aborted when the waiter's own
  // wait is cancelled.
  template <class Token>
  auto ended(Token&& token) {
    auto initiate = [this](auto handler) { enter(std::move(handler)); };
    return asio::async_initiate<Token, void(std::error_code)>(initiate, token);
  }

  // The run's result once it ended; its fault is thrown again here.
  RunResult take() {
    std::lock_guard lock(mutex_);
    if (fault_) std::rethrow_exception(fault_);
    if (!result_) return RunResult(std::unexpected(Error(Error::Cancelled{})));
    return std::move(*result_);
  }

 private:
  struct Waiter {
    virtual ~Waiter() = default;
    virtual void resume(std::error_code error) = 0;
  };

  template <class Handler>
  class WaiterOf final : public Waiter {
   public:
    explicit WaiterOf(Handler handler) : handler_(std::move(handler)) {}

    void resume(std::error_code error) override {
      auto home = asio::get_associated_executor(handler_);
      auto deliver = [handler = std::move(handler_), error]() mutable {
        // The slot belongs to the waiter's side: it is only touched on the waiter's executor.
        asio::get_associated_cancellation_slot(handler).clear();
        std::move(handler)(error);
      };
      asio::post(home, std::move(deliver));
    }

   private:
    Handler handler_;
  };

  template <class Handler>
  void enter(Handler handler) {
    auto slot = asio::get_associated_cancellation_slot(handler);
    auto waiter = std::make_unique<WaiterOf<Handler>>(std::move(handler));
    std::unique_lock lock(mutex_);
    if (ended_) {
      lock.unlock();
      waiter->resume({});
      return;
    }
    if (slot.is_connected()) {
      std::weak_ptr<Task> weak = weak_from_this();
      slot.assign([weak](asio::cancellation_type) {
        if (auto task = weak.lock()) task->give_up();
      });
    }
    waiter_ = std::move(waiter);
  }

  // The waiter stopped waiting; the run goes on and keeps its result.
  void give_up() {
    std::unique_ptr<Waiter> waiter;
    {
      std::lock_guard lock(mutex_);
      waiter = std::move(waiter_);
    }
    if (waiter) waiter->resume(asio::error::operation_aborted);
  }

  template <class F>
  void end(F&& store) {
    std::unique_ptr<Waiter> waiter;
    {
      std::lock_guard lock(mutex_);
      if (ended_) return;
      store();
      ended_ = true;
      waiter = std::move(waiter_);
    }
    if (waiter) waiter->resume({});
  }

  std::mutex mutex_;
  bool ended_ = false;
  std::optional<RunResult> result_;  // none with no fault: the run was dropped
  std::exception_ptr fault_;
  std::unique_ptr<Waiter> waiter_;
};

namespace {

// Lives in the run task's frame: when the runtime destroys the frame before the run ended, the
// waiter learns it from here.
class Finisher {
 public:
  explicit Finisher(std::shared_ptr<Download::Task> task) : task_(std::move(task)) {}
  Finisher(Finisher&&) noexcept = default;
  Finisher& operator=(Finisher&&) = delete;
  ~Finisher() {
    if (task_) task_->drop();
  }

  void finish(RunResult result) { std::exchange(task_, nullptr)->finish(std::move(result)); }
  void fail(std::exception_ptr fault) { std::exchange(task_, nullptr)->fail(std::move(fault)); }

 private:
  std::shared_ptr<Download::Task> task_;
};

// A part file is worth keeping only beside the state file that tells what of it is written:
// a failed run that has none (it failed before its first save, or streamed without one) takes
// its part file away with it. Bytes that failed their checksum stay for the user to look at.
void drop_orphan_part(Shared& shared, const RunResult& result) {
  if (result || result.error().is<Error::Cancelled>() ||
      result.error().is<Error::ChecksumMismatch>()) {
    return;
  }
  const std::optional<std::filesystem::path> dest = shared.snapshot().path;
  if (!dest) return;
  std::error_code failed;
  if (std::filesystem::exists(state::state_path(*dest), failed) || failed) return;
  // Only a file the run made: never a link someone put in its place.
  const std::filesystem::path part = naming::part_path(*dest);
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(part, failed))) return;
  std::filesystem::remove(part, failed);
}

void record_end(Shared& shared, const RunResult& result) {
  if (result) {
    shared.event("Complete: " + result->path.string());
    shared.completed(result->path);
    return;
  }
  const Error& error = result.error();
  if (error.is<Error::Cancelled>()) {
    shared.event("Stopped");
    shared.set_state(RunState::Stopped);
    return;
  }
  std::string sentence = error.text();
  shared.event("Failed: " + sentence);
  shared.failed(error, std::move(sentence));
}

// What a run that threw ends with: the system's refusals (no descriptor, no thread, no memory)
// as the I/O failures they are, anything else as one too, so that the run and its waiter see
// a failure with its sentence rather than an exception.
Error thrown_error(const std::exception_ptr& fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const std::system_error& e) {
    return Error::from(jvr_platform::IoError::with(e.code(), e.what()));
  } catch (const std::bad_alloc&) {
    return Error::from(jvr_platform::IoError::from_errno(ENOMEM));
  } catch (const std::exception& e) {
    return Error::from(
        jvr_platform::IoError::with(std::make_error_code(std::errc::io_error), e.what()));
  } catch (...) {
    return Error::from(jvr_platform::IoError::from_errno(EIO));
  }
}

asio::awaitable<void> drive(Finisher finisher, std::shared_ptr<Shared> shared,
                            asio::awaitable<RunResult> run) {
  std::optional<RunResult> ended;
  try {
    // The run's frames go before its end is told: what they hold (its open files' lease among
    // it) is free by the time a waiter sees the end.
    asio::awaitable<RunResult> running = std::move(run);
    ended.emplace(co_await std::move(running));
  } catch (...) {
    // A run that throws ends Failed like any other, its fault logged.
    const std::exception_ptr thrown = std::current_exception();
    jvr_crash::logs::log_fault(
        {"download run", kiln_tasks::Fault::Kind::Threw, kiln_tasks::what_of(thrown)});
    ended.emplace(std::unexpected(thrown_error(thrown)));
  }
  // Also after a shortfall: a part file without its state file is of no use to a resume.
  drop_orphan_part(*shared, *ended);
  record_end(*shared, *ended);
  finisher.finish(std::move(*ended));
}

asio::awaitable<RunResult> await_end(std::shared_ptr<Download::Task> task) {
  if (!task) co_return RunResult(std::unexpected(Error(Error::Cancelled{})));
  co_await task->ended(asio::use_awaitable);
  co_return task->take();
}

}  // namespace

Download Download::spawn(asio::any_io_executor executor, std::shared_ptr<Shared> shared,
                         std::stop_source cancel, asio::awaitable<RunResult> run) {
  auto task = std::make_shared<Task>();
  // The handle's stop is the run's one thread edge: below it every wait answers to the slot.
  auto stoppable = until_stopped(cancel.get_token(), std::move(run));
  // drive catches what the run throws; the handler only hears what drive itself might throw.
  kiln_tasks::spawn(asio::make_strand(executor), "download run",
                    drive(Finisher(task), shared, std::move(stoppable)),
                    jvr_crash::logs::log_fault);
  return Download(std::move(shared), std::move(cancel), std::move(task));
}

Download::Download(std::shared_ptr<Shared> shared, std::stop_source cancel,
                   std::shared_ptr<Task> task)
    : shared_(std::move(shared)), cancel_(std::move(cancel)), task_(std::move(task)) {}

Download::Download(Download&&) noexcept = default;
Download& Download::operator=(Download&&) noexcept = default;
// The run holds its own references: dropping the handle lets it go on.
Download::~Download() = default;

asio::awaitable<RunResult> Download::wait() && {
  return await_end(std::move(task_));
}

asio::awaitable<void> Download::ended() const {
  const std::shared_ptr<Task> task = task_;
  if (!task) co_return;
  std::error_code given_up;  // the waiter's own cancellation: nothing to report
  co_await task->ended(asio::redirect_error(asio::use_awaitable, given_up));
}

}  // namespace jvr_engine::download
