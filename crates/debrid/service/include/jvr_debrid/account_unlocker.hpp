#pragma once
// The engine's unlocker for one signed-in account. Include only in asynchronous code: it brings
// Asio with it.

#include <memory>
#include <string>

#include "jvr_debrid/session.hpp"
#include "jvr_engine/unlock/unlocker.hpp"

namespace jvr_debrid {

class AccountUnlocker final : public jvr_engine::unlock::Unlocker {
 public:
  explicit AccountUnlocker(std::shared_ptr<Session> session) : session_(std::move(session)) {}

  std::string debug() const override;
  std::string name() const override;
  // The session's unlock; a cancelled one ends with Other("cancelled").
  asio::awaitable<jvr_engine::unlock::UnlockResult> unlock(
      jvr_engine::url::Url address, jvr_engine::unlock::Progress progress) const override;
  asio::awaitable<jvr_engine::unlock::UnlockResult> unlock_keeping(
      jvr_engine::url::Url address, jvr_engine::unlock::Progress progress,
      jvr_engine::unlock::Keep keep) const override;

  const std::shared_ptr<Session>& session() const { return session_; }

 private:
  std::shared_ptr<Session> session_;
};

}  // namespace jvr_debrid
