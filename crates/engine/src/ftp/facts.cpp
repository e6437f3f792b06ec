#include "jvr_engine/ftp/facts.hpp"

#include <charconv>

#include "client.hpp"
#include "failure.hpp"
#include "jvr_engine/ftp/site.hpp"

namespace jvr_engine::ftp {
namespace {

using download::Error;
using download::NetKind;

bool same_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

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
  text.remove_prefix(std::min<std::size_t>(4, text.size()));
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

Error unreadable() {
  return download::Error::Net{NetKind::Lost, "Response contains an invalid syntax"};
}

}  // namespace

std::optional<std::chrono::sys_seconds> mdtm_time(std::string_view text) {
  if (text.size() < 14) return std::nullopt;
  int parts[6] = {};
  const int widths[6] = {4, 2, 2, 2, 2, 2};
  std::size_t at = 0;
  for (int i = 0; i < 6; ++i) {
    auto [end, failed] = std::from_chars(text.data() + at, text.data() + at + widths[i], parts[i]);
    if (failed != std::errc{} || end != text.data() + at + widths[i]) return std::nullopt;
    at += static_cast<std::size_t>(widths[i]);
  }
  if (text.size() > 14 && text[14] != '.') return std::nullopt;
  const std::chrono::year_month_day day{std::chrono::year(parts[0]),
                                        std::chrono::month(static_cast<unsigned>(parts[1])),
                                        std::chrono::day(static_cast<unsigned>(parts[2]))};
  if (!day.ok() || parts[3] > 23 || parts[4] > 59 || parts[5] > 60) return std::nullopt;
  auto time = std::chrono::sys_days(day) + std::chrono::hours(parts[3]) +
              std::chrono::minutes(parts[4]) + std::chrono::seconds(parts[5]);
  if (time.time_since_epoch().count() < 0) return std::nullopt;
  return std::chrono::sys_seconds(time);
}

asio::awaitable<std::expected<Facts, Error>> Site::facts(client::Control& control) {
  std::vector<client::Feature> features;
  auto listed = co_await control.features();
  if (listed) features = std::move(*listed);

  if (has(features, "EPSV") && passive) {
    epsv.store(true);
    control.set_mode(client::DataMode::Extended, read_timeout);
  }
  Facts facts;
  facts.rest_stream = has(features, "REST", "STREAM");

  auto size = co_await control.command("SIZE " + path);
  if (!size) co_return std::unexpected(failure(size.error(), NetKind::Lost));
  if (size->code == 550) co_return std::unexpected(reply(size->code, size->text));
  if (size->code == 213) {
    auto text = argument(*size);
    std::uint64_t value = 0;
    auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failed != std::errc{} || end != text.data() + text.size() || text.empty())
      co_return std::unexpected(unreadable());
    facts.size = value;
  }

  auto time = co_await control.command("MDTM " + path);
  if (!time) co_return std::unexpected(failure(time.error(), NetKind::Lost));
  if (time->code == 213) {
    auto text = argument(*time);
    if (text.size() < 14) co_return std::unexpected(unreadable());
    facts.modified = mdtm_time(text);
  }
  co_return facts;
}

}  // namespace jvr_engine::ftp
