#pragma once
// AllDebrid: every answer in an envelope of a status word, the data and an error code.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_debrid/answer.hpp"
#include "jvr_debrid/fault.hpp"
#include "jvr_debrid/http.hpp"

namespace jvr_debrid::alldebrid {

struct ErrorBody {
  std::string code;
  std::string message;
  static answer::Read<ErrorBody> read(const answer::Value& v);
};

template <class T>
struct Envelope {
  std::string status;
  std::optional<T> data;
  std::optional<ErrorBody> error;
  static answer::Read<Envelope> read(const answer::Value& v) {
    return answer::record<Envelope>(v, answer::must("status", &Envelope::status),
                                    answer::may("data", &Envelope::data),
                                    answer::may("error", &Envelope::error));
  }
};

// The host list's data.
struct Domains {
  std::vector<std::string> hosts;
  static answer::Read<Domains> read(const answer::Value& v);
};

// The data of "v4/link/unlock".
struct Unlock {
  std::string link;
  std::optional<std::string> filename;
  std::int64_t filesize = 0;
  std::optional<std::int64_t> delayed;  // a delayed link's id
  static answer::Read<Unlock> read(const answer::Value& v);
};

// The data of "v4/link/delayed": 2 ready, 3 failed, others still preparing.
struct Delayed {
  std::int64_t status = 0;
  std::int64_t time_left = 0;
  std::optional<std::string> link;
  static answer::Read<Delayed> read(const answer::Value& v);
};

Fault fault_of(std::string_view code, std::string_view message);

template <class T>
std::expected<T, Fault> read(std::uint16_t status, std::string_view body,
                             std::optional<std::uint64_t> retry_after) {
  if (status == 429 || status == 503) return std::unexpected(Fault(too_many(retry_after)));
  auto envelope = answer::read_body<Envelope<T>>(body);
  if (!envelope) return std::unexpected(unreadable_at(status));
  if (envelope->status == "success" && envelope->data) return std::move(*envelope->data);
  if (envelope->error)
    return std::unexpected(fault_of(envelope->error->code, envelope->error->message));
  return std::unexpected(Fault(ServiceFault::ServiceDown{}));
}

// One poll of a delayed link.
asio::awaitable<std::expected<Delayed, Fault>> delayed(const Http& http, std::string token,
                                                       std::int64_t id);

}  // namespace jvr_debrid::alldebrid
