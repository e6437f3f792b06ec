// The sign-in's shared state and the worker threads that write it.
#include "skerrydownloadmanager/debrid/signin.hpp"

#include <asio/io_context.hpp>
#include <exception>
#include <optional>

#include "debrid/worker.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_debrid/check.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/debrid/fault_text.hpp"
#include "skerrydownloadmanager/debrid/http.hpp"

namespace skerrydownloadmanager::debrid {
namespace signing {

void Worker::set(SignInState state) const {
  {
    std::lock_guard guard(shared->lock);
    // Checked under the lock that also guards the raising of the number, so no start can slip in
    // between the test and the write. After a second start, a worker of generation 1 finds 2 here
    // and leaves without asking for a frame.
    if (shared->generation != generation) return;
    shared->state = std::move(state);
  }
  // Asked for once the lock is released: a waker that reads state() from inside the request would
  // otherwise wait on a mutex its own thread holds.
  repaint.request();
}

namespace {

asio::awaitable<FirstStep> with_credential(jvr_debrid::Credential credential) {
  auto http = co_await debrid::http();
  if (!http) co_return std::unexpected(std::move(http.error()));
  co_return std::make_pair(std::move(*http), std::move(credential));
}

}  // namespace

asio::awaitable<std::expected<SignInState::Done, std::string>> finish(Worker worker, Flow first) {
  auto step = co_await first(worker);
  // by_code's empty text for a cancel passes through unchanged; start_worker turns it into Idle.
  if (!step) co_return std::unexpected(std::move(step.error()));
  auto [http, credential] = std::move(*step);
  // A browser sign-in leaves its Code state here; a password or token one is in Checking already
  // and gets the same state again.
  worker.set(SignInState::Checking{});
  auto status = co_await jvr_debrid::check(*http, credential, worker.service);
  if (!status) co_return std::unexpected(fault_text(worker.service, status.error()));
  co_return SignInState::Done{worker.service, status->user, state_text(*status), credential.json()};
}

void start_worker(Worker worker, Flow first) {
  // A sign-in that throws, or gets no thread, has failed with what was thrown.
  auto failed = [worker](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    worker.set(SignInState::Failed{fault.what});
  };
  // Owns copies of all it uses, as the thread is detached and the caller returns at once.
  auto run = [worker, first = std::move(first), failed] {
    // Filled by the handler below through a reference and read after io.run() returns, which it
    // does when the coroutine and its handler have finished.
    std::optional<SignInState> outcome;
    asio::io_context io(1);
    kiln_tasks::spawn_to(
        io, finish(worker, first),
        [&](std::exception_ptr error, std::expected<SignInState::Done, std::string> done) {
          // Here failed writes the state itself and outcome stays empty, so nothing is written a
          // second time after the run.
          if (error) {
            failed({"sign-in", kiln_tasks::Fault::Kind::Threw, kiln_tasks::what_of(error)});
          } else if (done) {
            outcome = std::move(*done);
          } else if (done.error().empty()) {
            outcome = SignInState::Idle{};
          } else {
            outcome = SignInState::Failed{std::move(done.error())};
          }
        });
    io.run();
    if (outcome) worker.set(std::move(*outcome));
  };
  kiln_tasks::start_detached("sign-in", failed, std::move(run));
}

// The flow ignores its worker and hands over a copy of the credential, which the coroutine keeps
// in its own frame.
Flow fixed(jvr_debrid::Credential credential) {
  return [credential = std::move(credential)](Worker) { return with_credential(credential); };
}

}  // namespace signing

namespace {

// A new generation with its first state; the worker that writes for it.
signing::Worker begin(const std::shared_ptr<SignIn::Shared>& shared,
                      jvr_debrid::ServiceKind service, SignInState first,
                      const tk::RepaintHandle& repaint) {
  // The 0 is replaced under the lock; the first start gets generation 1.
  signing::Worker worker{shared, 0, repaint, service};
  {
    std::lock_guard guard(shared->lock);
    worker.generation = ++shared->generation;
    shared->state = std::move(first);
  }
  repaint.request();
  return worker;
}

}  // namespace

SignInState SignIn::state() const {
  std::lock_guard guard(shared_->lock);
  return shared_->state;
}

void SignIn::set(SignInState state, const tk::RepaintHandle& repaint) const {
  {
    std::lock_guard guard(shared_->lock);
    // Raised with no worker to own it: one still running goes on with its requests, but its writes
    // are dropped.
    ++shared_->generation;
    shared_->state = std::move(state);
  }
  repaint.request();
}

void SignIn::cancel() const {
  // Read by by_code at the head of each turn; password and token sign-ins don't look at it.
  shared_->cancel = true;
}

void SignIn::by_password(jvr_debrid::ServiceKind service, std::string user, std::string password,
                         tk::RepaintHandle repaint) const {
  auto worker = begin(shared_, service, SignInState::Checking{}, repaint);
  signing::start_worker(std::move(worker),
                        signing::fixed(jvr_debrid::Credential(
                            jvr_debrid::Credential::Login{std::move(user), std::move(password)})));
}

void SignIn::by_token(jvr_debrid::ServiceKind service, std::string token,
                      tk::RepaintHandle repaint) const {
  auto worker = begin(shared_, service, SignInState::Checking{}, repaint);
  signing::start_worker(std::move(worker),
                        signing::fixed(jvr_debrid::Credential(jvr_debrid::Credential::Token{
                            std::string(kiln_text::trim_unicode(token))})));
}

void SignIn::by_code(jvr_debrid::ServiceKind service, tk::RepaintHandle repaint) const {
  // Cleared before the worker exists, or a cancel left from an earlier sign-in would end this one
  // at its first turn.
  shared_->cancel = false;
  auto worker = begin(shared_, service, SignInState::Starting{}, repaint);
  signing::start_worker(std::move(worker), &signing::by_code);
}

}  // namespace skerrydownloadmanager::debrid
