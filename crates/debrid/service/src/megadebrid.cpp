/*
 * Builds Mega-Debrid requests and turns the answers into values or faults. Calls share one
 * address: the action goes in the query and the arguments in a form body. A request made by post
 * still has to be sent with Http::send, and its answer then goes through read and heed.
 */
#include "jvr_debrid/megadebrid.hpp"
#include "heed.hpp"

#include <charconv>
#include <utility>

namespace jvr_debrid::megadebrid {

answer::Read<Status> Status::read(const answer::Value& v) {
  return answer::record<Status>(v, answer::may("response_code", &Status::response_code),
                                answer::may("response_text", &Status::response_text));
}

// Reads a whole number given as JSON number or as text, and gives 0 for whatever does not fit: 12
// and " +12 " give 12, while 1.5, "12abc" and null give 0. A caller cannot tell a real 0 from an
// unreadable value.
std::int64_t number(const answer::Value& v) {
  if (v.is_number_integer()) {
    // The JSON library counts unsigned values as integers too, so they are split off first; one
    // above INT64_MAX would turn negative in the cast.
    if (v.is_number_unsigned()) {
      const auto n = v.get<std::uint64_t>();
      return n > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(n);
    }
    return v.get<std::int64_t>();
  }
  if (!v.is_string()) return 0;
  std::string_view text = v.get_ref<const std::string&>();
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return 0;
  text = text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
  const bool plus = text.front() == '+';
  if (plus) text.remove_prefix(1);
  // from_chars takes a minus but no plus, so the plus was stripped by hand. Without this test
  // "+-5" would read as -5.
  if (text.empty() || (plus && text.front() == '-')) return 0;
  std::int64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return n;
}

answer::Read<Connected> Connected::read(const answer::Value& v) {
  return answer::record<Connected>(v, answer::must("token", &Connected::token),
                                   answer::may("vip_end", &Connected::vip_end),
                                   answer::may("email", &Connected::email));
}

answer::Read<Hoster> Hoster::read(const answer::Value& v) {
  return answer::record<Hoster>(v, answer::may("domains", &Hoster::domains));
}

answer::Read<Hosters> Hosters::read(const answer::Value& v) {
  return answer::record<Hosters>(v, answer::may("hosters", &Hosters::hosters));
}

// Codes other than the two sign-in ones keep the service's own text, or the code itself when the
// text is empty.
Fault fault_of(std::string_view code, std::string_view text) {
  if (code == "UNKNOWN_USER" || code == "TOKEN_ERROR") return ServiceFault::SignIn{};
  return ServiceFault::Other{std::string(text.empty() ? code : text)};
}

Request post(const Http& http, std::string_view action,
             const std::vector<std::pair<std::string, std::string>>& pairs) {
  const auto& base = http.services().megadebrid;
  const std::string query = "action=" + jvr_engine::url::percent_encode(action);
  return http.post_form(base.with_query(query), pairs);
}

// Asks for a single history entry just to learn whether the token is accepted; the entry itself is
// discarded.
asio::awaitable<std::expected<void, Fault>> token_works(const Http& http, std::string token) {
  Request request = post(http, "getUserHistory", {{"token", std::move(token)}, {"limit", "1"}});
  auto got = co_await http.send(ServiceKind::MegaDebrid, std::move(request));
  if (!got) co_return std::unexpected(std::move(got.error()));
  auto read = heed(http, ServiceKind::MegaDebrid,
                   megadebrid::read<answer::Value>(got->status, got->body, got->retry_after));
  if (!read) co_return std::unexpected(std::move(read.error()));
  co_return std::expected<void, Fault>();
}

}  // namespace jvr_debrid::megadebrid
