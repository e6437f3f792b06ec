/*
 * Asks a server what it can tell about a file before the download: its features, its size and its
 * modification time, in that order and over one control connection. A feature list that can't be
 * had is tolerated, a lost connection is not. The size and the time are optional, so a reply code
 * without a value leaves the field empty, while a value that cannot be parsed ends the whole query
 * with an error. A server that lists EPSV also changes the mode of this connection and of later
 * ones.
 */
#include "jvr_engine/ftp/facts.hpp"

#include <algorithm>
#include <charconv>

#include "client.hpp"
#include "failure.hpp"
#include "jvr_engine/ftp/site.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_engine::ftp {
namespace {

using kiln_text::same_ascii;

using failure::Error;
using failure::NetKind;

// Without a word, the feature's name alone is enough. With one, the parameter is split at spaces
// and tabs and a whole word must match, so "STREAM" is found in "SIZE STREAM" but not in
// "STREAMS".
bool has(const std::vector<client::Feature>& features, std::string_view name,
         std::string_view word = {}) {
  for (const auto& feature : features) {
    if (!same_ascii(feature.name, name)) continue;
    if (word.empty()) return true;
    std::string_view rest = feature.parameter;
    while (!rest.empty()) {
      auto start = rest.find_first_not_of(" \t");
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      auto end = rest.find_first_of(" \t");
      if (same_ascii(rest.substr(0, end), word)) return true;
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
  }
  return false;
}

// The reply's text after its code: "213 1234" gives "1234".
std::string_view argument(const client::Reply& reply) {
  std::string_view text = reply.text;
  text = text.substr(0, text.find('\n'));
  // Drops three digits and the separator; the min keeps a reply shorter than four characters from
  // being cut past its end.
  text.remove_prefix(std::min<std::size_t>(4, text.size()));
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

Error unreadable() {
  return failure::Error::Net{NetKind::Lost, "Response contains an invalid syntax"};
}

}  // namespace

std::expected<std::optional<std::chrono::sys_seconds>, BadTime> mdtm_time(std::string_view text) {
  auto digits = [](std::string_view part) {
    return !part.empty() && std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
  };
  // 14 digits, then nothing or a fraction of a second.
  if (text.size() < 14 || !digits(text.substr(0, 14))) return std::unexpected(BadTime{});
  if (text.size() > 14 && (text[14] != '.' || !digits(text.substr(15))))
    return std::unexpected(BadTime{});
  // Reads a fixed-width field; the digit check above has to come first, since nothing is checked
  // here.
  auto number = [text](std::size_t at, std::size_t width) {
    int value = 0;
    for (char c : text.substr(at, width))
      value = value * 10 + (c - '0');
    return value;
  };
  const int hour = number(8, 2);
  const int minute = number(10, 2);
  const int second = number(12, 2);
  const std::chrono::year_month_day day{std::chrono::year(number(0, 4)),
                                        std::chrono::month(static_cast<unsigned>(number(4, 2))),
                                        std::chrono::day(static_cast<unsigned>(number(6, 2)))};
  // Second 60 is let through for leap seconds and carries over in the sum: 23:59:60 becomes
  // 00:00:00 of the next day.
  if (!day.ok() || hour > 23 || minute > 59 || second > 60) return std::unexpected(BadTime{});
  auto time = std::chrono::sys_days(day) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
              std::chrono::seconds(second);
  // A valid time before 1970 counts as no time at all, not as an error.
  if (time.time_since_epoch().count() < 0) return std::optional<std::chrono::sys_seconds>{};
  return std::optional<std::chrono::sys_seconds>(std::chrono::sys_seconds(time));
}

asio::awaitable<std::expected<Facts, Error>> Site::facts(client::Control& control) {
  std::vector<client::Feature> features;
  auto listed = co_await control.features();
  if (listed) {
    features = std::move(*listed);
  } else if (listed.error().kind == client::ClientError::Kind::Io ||
             listed.error().kind == client::ClientError::Kind::Tls) {
    // A server without FEAT is served still; one that closed the connection answers nothing more.
    co_return std::unexpected(failure(listed.error(), NetKind::Lost));
  }

  if (has(features, "EPSV") && passive) {
    // Site::open reads this flag, so connections opened later start in extended mode at once.
    epsv.store(true);
    control.set_mode(client::DataMode::Extended, read_timeout);
  }
  Facts facts;
  facts.rest_stream = has(features, "REST", "STREAM");

  auto size = co_await control.command("SIZE " + path);
  if (!size) co_return std::unexpected(failure(size.error(), NetKind::Lost));
  // Only 550 ends the query here; other codes besides 213, such as 502, leave the size unknown and
  // the download possible.
  if (size->code == 550) co_return std::unexpected(reply(size->code, size->text));
  if (size->code == 213) {
    auto text = argument(*size);
    std::uint64_t value = 0;
    auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole argument: "12a" stops early and is refused, as are an empty
    // argument and a value too large for 64 bits.
    if (failed != std::errc{} || end != text.data() + text.size() || text.empty())
      co_return std::unexpected(unreadable());
    facts.size = value;
  }

  auto time = co_await control.command("MDTM " + path);
  if (!time) co_return std::unexpected(failure(time.error(), NetKind::Lost));
  if (time->code == 213) {
    auto modified = mdtm_time(argument(*time));
    if (!modified) co_return std::unexpected(unreadable());
    facts.modified = *modified;
  }
  co_return facts;
}

}  // namespace jvr_engine::ftp
