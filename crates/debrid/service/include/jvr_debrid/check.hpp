#pragma once
// The account check after a sign-in: whether the credential works and what kind of account it
// is, asked on a session of its own. Include only in asynchronous code: it brings Asio with it.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "jvr_debrid/answer.hpp"
#include "jvr_debrid/credential.hpp"
#include "jvr_debrid/fault.hpp"
#include "jvr_debrid/http.hpp"
#include "jvr_debrid/service_kind.hpp"
#include "jvr_debrid/session.hpp"

namespace jvr_debrid {

struct AccountStatus {
  std::string user;  // may be empty
  // None: the service doesn't say.
  std::optional<bool> premium;
  std::optional<std::int64_t> left;  // premium seconds left from now
  bool operator==(const AccountStatus&) const = default;
};

// Asks the service about the account on a private session and client budgets of its own.
asio::awaitable<std::expected<AccountStatus, Fault>> check(const Http& http, Credential credential,
                                                           ServiceKind kind);

namespace realdebrid {

struct User {
  std::string username;
  std::string type;
  std::int64_t premium = 0;  // seconds left
  static answer::Read<User> read(const answer::Value& v);
};

}  // namespace realdebrid

// Real-Debrid's "user", with a fresh token once after a refusal.
asio::awaitable<std::expected<realdebrid::User, Fault>> account_info(Session& session);

}  // namespace jvr_debrid
