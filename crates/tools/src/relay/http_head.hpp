#pragma once
// The relay's side of HTTP: request heads, the proxy login, the target and the rewritten heads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jvr_tools::relay {

inline constexpr std::size_t head_size_limit = 65536;

struct Request {
  std::string method;
  std::string target;
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct Target {
  std::string host;
  std::uint16_t port = 0;
  // The head to send upstream for a plain request; none for CONNECT.
  std::optional<std::string> forward;
};

std::optional<Request> parse_request(std::string_view head);
// Whether the Basic login carries the password (any user name).
bool authorized(const Request& request, std::string_view password);
std::optional<Target> target_of(const Request& request);
// The status of a response head; 0 when it does not read.
int response_status(std::string_view head);
// The response head without its connection headers, ending with "Connection: close".
std::string closing(std::string_view head);
std::string reply_text(int status, std::string_view text);

}  // namespace jvr_tools::relay
