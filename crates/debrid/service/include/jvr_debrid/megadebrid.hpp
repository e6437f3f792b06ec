#pragma once
// Mega-Debrid: one endpoint with the action in the query, a status record first (on success
// the data is the whole body), and its session token as a form field.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_debrid/answer.hpp"
#include "jvr_debrid/fault.hpp"
#include "jvr_debrid/http.hpp"

namespace jvr_debrid::megadebrid {

struct Status {
  std::string response_code;
  std::string response_text;
  static answer::Read<Status> read(const answer::Value& v);
};

// A whole number read leniently: a decimal text or an integer; anything else is 0.
std::int64_t number(const answer::Value& v);

// Its reader for number().
struct Number {
  std::int64_t value = 0;
  static answer::Read<Number> read(const answer::Value& v) { return Number{number(v)}; }
};

// connectUser's answer.
struct Connected {
  std::string token;
  Number vip_end;
  std::optional<std::string> email;
  static answer::Read<Connected> read(const answer::Value& v);
};

struct Hoster {
  std::vector<std::string> domains;
  static answer::Read<Hoster> read(const answer::Value& v);
};
struct Hosters {
  std::vector<Hoster> hosters;
  static answer::Read<Hosters> read(const answer::Value& v);
};

// The answer of "getLink".
struct Link {
  std::string debridLink;
  static answer::Read<Link> read(const answer::Value& v);
};

Fault fault_of(std::string_view code, std::string_view text);

template <class T>
std::expected<T, Fault> read(std::uint16_t status, std::string_view body,
                             std::optional<std::uint64_t> retry_after) {
  if (status == 401) return std::unexpected(Fault(ServiceFault::SignIn{}));
  if (status == 405) return std::unexpected(Fault(ServiceFault::IpRefused{}));
  if (status == 429) return std::unexpected(Fault(too_many(retry_after)));
  auto head = answer::read_body<Status>(body);
  if (!head) return std::unexpected(unreadable_at(status));
  if (head->response_code != "ok") {
    return std::unexpected(fault_of(head->response_code, head->response_text));
  }
  auto data = answer::read_body<T>(body);
  if (!data) return std::unexpected(unreadable());
  return std::move(*data);
}

// A POST of the action with the pairs as its form.
Request post(const Http& http, std::string_view action,
             const std::vector<std::pair<std::string, std::string>>& pairs);

// Whether the service still takes a session token.
asio::awaitable<std::expected<void, Fault>> token_works(const Http& http, std::string token);

asio::awaitable<std::expected<Link, Fault>> get_link(std::shared_ptr<Http> http, std::string token,
                                                     jvr_engine::url::Url address);
// The direct address of a "getLink" answer: white space and surrounding quotes cut.
std::string cleaned_link(std::string_view text);

}  // namespace jvr_debrid::megadebrid
