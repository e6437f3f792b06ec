#pragma once
// The sign-in of a new debrid account, run off the UI thread: by password, by a pasted token
// or in the browser with a code. The account window starts it and shows its state each frame.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "jvr_debrid/service_kind.hpp"
#include "jvr_toolkit/repaint.hpp"

namespace jvr_debrid {
struct AccountStatus;
}

namespace skerrydownloadmanager::debrid {

class SignInState {
 public:
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  struct Starting {
    bool operator==(const Starting&) const = default;
  };
  struct Code {
    std::string code;
    std::string page;
    std::chrono::steady_clock::time_point until;
    bool operator==(const Code&) const = default;
  };
  struct Checking {
    bool operator==(const Checking&) const = default;
  };
  struct Done {
    // The service signed in to: the window refuses a Done of another service than it shows.
    jvr_debrid::ServiceKind service = jvr_debrid::ServiceKind::RealDebrid;
    std::string user;
    std::string state;
    std::string secret;  // the credential's JSON
    bool operator==(const Done&) const = default;
  };
  struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
  };
  using Variant = std::variant<Idle, Starting, Code, Checking, Done, Failed>;

  template <class V>
  requires std::is_constructible_v<Variant, V&&> SignInState(V&& value)
      : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }
  bool operator==(const SignInState&) const = default;

 private:
  Variant value_;
};

// The state the window shows and the cancel flag of a browser sign-in; copies share both. A
// worker may outlive the window. Each start takes a new generation: a worker of an earlier
// start writes nothing once another started or the window reset the state.
class SignIn {
 public:
  struct Shared {
    mutable std::mutex lock;
    SignInState state = SignInState::Idle{};
    std::uint64_t generation = 0;  // under lock
    std::atomic<bool> cancel = false;
  };

  SignIn() : shared_(std::make_shared<Shared>()) {}

  // A copy of the state, as the window shows it.
  SignInState state() const;
  // The window's own change (another service was picked): the state, and no earlier worker's
  // from now.
  void set(SignInState state, const tk::RepaintHandle& repaint) const;
  // Asks a running browser sign-in to stop at its next turn.
  void cancel() const;

  // Each sets its first state and starts a worker thread.
  void by_password(jvr_debrid::ServiceKind service, std::string user, std::string password,
                   tk::RepaintHandle repaint) const;
  void by_token(jvr_debrid::ServiceKind service, std::string token,
                tk::RepaintHandle repaint) const;
  void by_code(jvr_debrid::ServiceKind service, tk::RepaintHandle repaint) const;

 private:
  std::shared_ptr<Shared> shared_;
};

// The short premium text of an account check.
std::string state_text(const jvr_debrid::AccountStatus& status);

}  // namespace skerrydownloadmanager::debrid
