// The update job: the verified download on the runtime, then the apply step on a blocking
// worker, its outcome left in the job's slot.
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <exception>
#include <functional>
#include <system_error>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_tools/update.hpp"
#include "kiln_tasks/spawn.hpp"
#include "skerrydownloadmanager/update/update.hpp"

namespace skerrydownloadmanager::update {

// Runs one update in the background and lets its owner poll for the result. Job::start creates the
// shared JobState and spawns run_job on the task's strand; that coroutine awaits the download,
// then the apply step on a blocking worker, and stores the outcome under the state's lock. The Job
// and the coroutine share ownership of the state, so either may end first. Destroying the Job asks
// the work to stop but does not wait for it.
struct Job::Task {
  explicit Task(asio::io_context& context) : strand(asio::make_strand(context)) {}
  asio::strand<asio::io_context::executor_type> strand;
  asio::cancellation_signal signal;
};

namespace {

spdlog::logger& job_log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::update");
}

asio::awaitable<Outcome> download_and_apply(JobRequest request, std::shared_ptr<JobState> state,
                                            tk::RepaintHandle repaint) {
  const auto updates = folder();
  if (!updates) co_return std::unexpected(std::string("no data folder"));
  auto file = co_await jvr_tools::update::fetch_feed_file(
      std::move(request.options), request.address, request.feed_host, request.name, request.sha256,
      *updates, state->progress);
  if (!file) co_return std::unexpected(file.error().text());
  // Set only once the download has succeeded, and not cleared afterwards, even when the apply step
  // fails.
  state->installing.store(true);
  repaint.request();
  job_log().info("update: {} is downloaded and checked; installing it", request.name);
  // A named function, not a temporary closure: GCC 12 destroys a coroutine's temporaries twice.
  std::function<Outcome()> step = [kind = request.kind, path = *file, state]() -> Outcome {
    try {
      // The captured state keeps the cancel flag alive here, even if the Job is destroyed while
      // this worker runs.
      return apply(kind, path, state->cancel);
    } catch (const std::exception& e) {
      return std::unexpected(std::string(e.what()));
    }
  };
  co_return co_await jvr_engine::rt::blocking(std::move(step));
}

asio::awaitable<void> run_job(JobRequest request, std::shared_ptr<JobState> state,
                              tk::RepaintHandle repaint) {
  Outcome outcome = co_await download_and_apply(std::move(request), state, repaint);
  // Logged before the outcome is moved into the shared slot, where take may empty it at once.
  if (!outcome) job_log().warn("update: {}", outcome.error());
  {
    // The lock is released before the repaint is requested, so a reader woken by it need not wait
    // here.
    std::lock_guard hold(state->lock);
    state->outcome = std::move(outcome);
  }
  repaint.request();
}

}  // namespace

std::optional<std::filesystem::path> folder() {
  const auto data = jvr_platform::data_dir();
  if (!data) return std::nullopt;
  return *data / "updates";
}

std::unique_ptr<Job> Job::start(JobRequest request, jvr_engine::rt::Runtime& runtime,
                                tk::RepaintHandle repaint) {
  auto state = std::make_shared<JobState>();
  state->progress = std::make_shared<jvr_tools::Progress>();
  std::unique_ptr<Job> job(new Job(state));
  job->task_ = std::make_shared<Task>(runtime.context());
  // A dropped job's task ends at its next wait. One that throws ends with the fault as its
  // outcome.
  auto failed = [state, repaint](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    {
      std::lock_guard hold(state->lock);
      // A fault fills the same slot as an ordinary failure, so an owner polling take_outcome still
      // gets an end to the job.
      state->outcome = std::unexpected(fault.text());
    }
    repaint.request();
  };
  kiln_tasks::spawn(job->task_->strand, "update job",
                    run_job(std::move(request), state, std::move(repaint)),
                    job->task_->signal.slot(), std::move(failed));
  return job;
}

Job::~Job() {
  // Set before the signal because the two reach different stages: the flag is read by the apply
  // step, the signal ends the coroutine's wait.
  state_->cancel.store(true);
  if (!task_) return;
  // A cancellation signal is not thread-safe, so it is emitted on the strand the coroutine runs
  // on. The handler holds its own reference to the task, since the Job is gone by the time it
  // runs.
  asio::post(task_->strand,
             [task = task_] { task->signal.emit(asio::cancellation_type::terminal); });
}

std::uint64_t Job::received() const {
  // start sets progress before the Job exists, so the pointer is valid for the Job's whole life.
  return state_->progress->received.load();
}
std::uint64_t Job::total() const {
  return state_->progress->total.load();
}

}  // namespace skerrydownloadmanager::update
