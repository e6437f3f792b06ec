#pragma once
// One sign-in worker: the thread of its own, its runtime, and the flows it runs.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "jvr_debrid/credential.hpp"
#include "jvr_debrid/http.hpp"
#include "skerrydownloadmanager/debrid/signin.hpp"

namespace skerrydownloadmanager::debrid::signing {

// What a worker writes through: its start's generation, the window's repaint.
struct Worker {
  std::shared_ptr<SignIn::Shared> shared;
  std::uint64_t generation = 0;
  tk::RepaintHandle repaint;
  jvr_debrid::ServiceKind service = jvr_debrid::ServiceKind::RealDebrid;

  // Replaces the state unless another start came since, then asks for a frame.
  void set(SignInState state) const;
  bool cancelled() const { return shared->cancel.load(); }
};

// The services' client and the new credential; or the text to show (empty: cancelled).
using FirstStep =
    std::expected<std::pair<std::shared_ptr<jvr_debrid::Http>, jvr_debrid::Credential>,
                  std::string>;
using Flow = std::function<asio::awaitable<FirstStep>(Worker)>;

// The browser sign-in's steps up to the credential.
asio::awaitable<FirstStep> by_code(Worker worker);
// The first step, checks the credential and makes Done.
asio::awaitable<std::expected<SignInState::Done, std::string>> finish(Worker worker, Flow first);
// Runs finish on a thread of its own and publishes what it ends with.
void start_worker(Worker worker, Flow first);

}  // namespace skerrydownloadmanager::debrid::signing
