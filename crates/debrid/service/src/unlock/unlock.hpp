#pragma once
// Each service's way to unlock a link, and what they share.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_debrid/session.hpp"

namespace jvr_debrid::unlocking {

using jvr_engine::unlock::Progress;
using jvr_engine::unlock::Unlocked;
using jvr_engine::url::Url;
using Result = std::expected<std::optional<Unlocked>, Fault>;

inline constexpr const char* kNoFile = "the service gave no file for this link";

Fault no_file();
// A direct address the service gave: an absolute http or https address, else no file.
std::expected<Url, Fault> direct(std::string_view text);
// A text the service gave as a file name, when something is left of it trimmed.
std::optional<std::string> usable_name(std::optional<std::string> text);
// After the last "/".
std::string last_segment(std::string_view text);
// The first request's Unsupported means the service does not take the address.
Result untaken_or(Fault fault);

asio::awaitable<Result> real_debrid(Session& session, Url address);
asio::awaitable<Result> all_debrid(Session& session, Url address, Progress report);
asio::awaitable<Result> premiumize(Session& session, Url address);
asio::awaitable<Result> torbox(Session& session, Url address, Progress report,
                               jvr_engine::unlock::Keep keep);
asio::awaitable<Result> mega_debrid(Session& session, Url address);

}  // namespace jvr_debrid::unlocking
