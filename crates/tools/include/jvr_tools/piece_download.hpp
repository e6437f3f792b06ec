#pragma once
// Fetches a list of pieces with several connections: each piece stored as it arrives
// (decrypted when it is encrypted), retried, given way when the server asks for fewer
// connections, re-listed when its address stops working, then joined. Brings Asio with it.

#include <asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/limiter/limiter.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_tools/pieces.hpp"

namespace jvr_tools::pieces {

// Why one attempt at a piece failed; the class alone decides what happens next.
struct PieceError {
  // The address no longer serves it (401, 403, 404, 410), or it cannot be decrypted or saved.
  struct Dead {
    std::string message;
    bool operator==(const Dead&) const = default;
  };
  struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
  };
  // The server asks for fewer requests (429, 503), with the wait it asked for.
  struct Again {
    std::string message;
    std::optional<std::chrono::seconds> wait;
    bool operator==(const Again&) const = default;
  };
  struct Stopped {
    bool operator==(const Stopped&) const = default;
  };
  std::variant<Dead, Failed, Again, Stopped> value;
  bool operator==(const PieceError&) const = default;
};

// `what`: "the piece", "the file" or "the key".
PieceError dead_or_again(std::uint16_t status, std::string_view what,
                         std::optional<std::chrono::seconds> wait);
// Retry-After as whole seconds; the date form gives none.
std::optional<std::chrono::seconds> retry_after(const jvr_engine::http::Headers& headers);

// Asks for the stream's pieces again, on a blocking thread: a fresh list or a message.
using Relist = std::function<std::variant<std::vector<Piece>, std::string>()>;

struct Job {
  std::vector<Piece> pieces;
  Target target;
  // Sent with every piece and key request; Cookie, Authorization and Proxy-Authorization only
  // to `home`'s origin.
  jvr_engine::http::Headers headers;
  // The address of the playlist (or page) the pieces came from; none: the first piece's.
  std::optional<jvr_engine::url::Url> home;
  // Its network settings, connection count, retries, retry base, clock and limiter are used.
  jvr_engine::download::Options options;
  // The job's own limiter, asked for every chunk received; none: no limit of the job's.
  std::shared_ptr<jvr_engine::limiter::Limiter> limiter;
  std::stop_token cancel;
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  Relist relist;
};

// Runs the download on the caller's executor; the connections run beside it on strands of
// their own.
asio::awaitable<Ended> download(Job job);

}  // namespace jvr_tools::pieces
